#pragma once
// The modal "Select settings" dialog: up to two large option buttons; it ends only by a choice
// and answers the chosen option's index.
#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

namespace tesk {

class TDlgConfigSelect : public QDialog {
    Q_OBJECT
public:
    explicit TDlgConfigSelect(QWidget* parent = nullptr);

    // One line per option; the part after the first "|" is the button's caption.
    QStringList Options;
    void SetPrompt(const QString& prompt);

    // Fills the buttons and runs the dialog. Throws std::runtime_error without options.
    int ShowModal();
    // Fills the buttons as showing does (-1 selected); throws std::runtime_error without options.
    void Prepare();
    // The index of the chosen option, -1 while none.
    int GetSelectedOption() const { return FSelectedOption; }

    QLabel* LblSelectConfig() const { return FLblSelectConfig; }
    QPushButton* OptionButton(int i) const { return i == 0 ? FOption1 : i == 1 ? FOption2 : nullptr; }

public slots:
    void reject() override; // Esc: beep, stay

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Choose(QPushButton* button);

    QLabel* FLblSelectConfig;
    QPushButton* FOption1;
    QPushButton* FOption2;
    int FSelectedOption = -1;
};

} // namespace tesk

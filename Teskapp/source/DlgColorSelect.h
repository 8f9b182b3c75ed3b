#pragma once
// "Select color": the program's one colour picker. It edits an integer colour variable in place
// through a colour session: every colour tried reaches the variable at once, a cancelled choice
// puts the old colour back. It opens beside the control that asked for it, kept on the screen.
#include "Teskapp/core/ColorSession.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

namespace tesk {

class TDlgColorSelect : public QDialog {
    Q_OBJECT
public:
    // The picker, created on first use and kept to the end of the program.
    static TDlgColorSelect& Instance();
    // The picker while it is shown, else null.
    static TDlgColorSelect* Shown();
    // Edits the variable (may be null) modally; control places the picker (its point (20, 20))
    // and gives it its window's font. Returns whether the user confirmed.
    static bool ShowEditor(QWidget* control, TVariable* variable, TVariableChangeEvent onColorChange);

    uint32_t ColorOld() const { return FSession.ColorOld(); }
    uint32_t ColorNew() const { return FSession.ColorNew(); }
    void SetColorOld(uint32_t color);
    void SetColorNew(uint32_t color);
    bool Confirmed() const { return FSession.Confirmed(); }
    // Closes as cancelled: the old colour goes back.
    void CancelForm();

    QPushButton* ColorButton(int index) const { return FButtons.at(static_cast<size_t>(index)); }
    QLabel* PnlColorOld() const { return FPnlColorOld; }
    QLabel* PnlColorNew() const { return FPnlColorNew; }
    QPushButton* BtnOk() const { return FBtnOk; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDlgColorSelect();
    void PaintPanel(QLabel* panel, uint32_t color);
    void RetranslateUI();

    TColorSession FSession;
    std::array<QPushButton*, 12> FButtons{};
    QLabel* FPnlColorOld = nullptr;
    QLabel* FPnlColorNew = nullptr;
    QLabel* FLblOld = nullptr;
    QLabel* FLblNew = nullptr;
    QPushButton* FBtnOk = nullptr;
    QPushButton* FBtnCancel = nullptr;
};

} // namespace tesk

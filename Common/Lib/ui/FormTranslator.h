#pragma once
// Translation of forms at run time: the English texts of a registered form (labels, buttons,
// group titles, tool tips, window and tab titles, combo items, actions) are kept per widget and
// translated again from them whenever the language changes. A text the program set at run time
// (it no longer shows what the translator put there) is left alone from then on.
#include <QObject>
#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace tesk {

class TFormTranslator : public QObject {
    Q_OBJECT
public:
    static TFormTranslator& Instance();

    // Registers the form and translates it; a form already registered is left as it is.
    void Translate(QWidget* form);
    // Drops it from the register; its texts stay as they are.
    void UnTranslate(QWidget* form);
    bool IsRegistered(const QWidget* form) const;
    // Every registered form, in register order, in the current language.
    void Retranslate();

private:
    enum class TSlot { Text, ToolTip, WindowTitle, Title, ComboItem, TabText, BarTabText, ActionText, ActionToolTip };
    struct TText {
        QPointer<QObject> object;
        TSlot slot;
        int index;
        std::string original;
        QString shown;
    };
    struct TForm {
        QPointer<QWidget> form;
        std::vector<TText> texts;
    };
    static QString Read(const TText& t);
    static void Write(TText& t, const QString& value);
    static void Collect(QWidget* form, std::vector<TText>& texts);
    static void Apply(TForm& form);

    std::vector<TForm> FForms;
};

} // namespace tesk

#pragma once
// Translation of the user interface at run time. Every text a control shows (labels, buttons,
// group titles, tool tips, window and tab titles, combo items, actions, our own captioned
// controls) is remembered with the text it was made from, the first time it is translated, and
// translated again from that source whenever the language changes. A text the program puts in a
// control later becomes that control's new source. Once TranslateOnShow is on, a control shown
// while another language is in force is put into it as it appears, so forms and rows built at run
// time start translated.
#include <QObject>
#include <QPointer>
#include <QString>

#include <string>
#include <unordered_map>
#include <vector>

class QAction;
class QWidget;

namespace tesk {

class TFormTranslator : public QObject {
    Q_OBJECT
public:
    static TFormTranslator& Instance();

    // Registers the form and translates it with everything in it; registering twice is harmless.
    void Translate(QWidget* form);
    // Drops it from the register; its texts stay as they are.
    void UnTranslate(QWidget* form);
    bool IsRegistered(const QWidget* form) const;
    // The registered forms in register order, then every other window of the program, in the
    // current language. A form that fails throws std::runtime_error naming its position, its
    // class and the cause; the forms after it are left as they were.
    void Retranslate();
    // From now on each control is translated when it is shown (an event filter on the application).
    void TranslateOnShow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TSlot { Text, ToolTip, WindowTitle, Title, ComboItem, TabText, TabToolTip, BarTabText, ActionText, ActionToolTip, Caption };
    struct TText {
        TSlot slot;
        int index;
        std::string source;
        QString shown;
        unsigned generation;
    };
    void ApplyTree(QWidget* root);
    void ApplyWidget(QWidget* w);
    void ApplyAction(QAction* a);
    // One text of one object: translated from its source, which becomes the current text when the
    // program has changed it since.
    void ApplyText(QObject* o, TSlot slot, int index, const QString& current);
    static void Write(QObject* o, TSlot slot, int index, const QString& value);
    void Forget(QObject* o);

    std::vector<QPointer<QWidget>> FForms;
    std::unordered_map<const QObject*, std::vector<TText>> FTexts;
    // Raised by each retranslation: a text translated in an older generation is translated again.
    unsigned FGeneration = 1;
    bool FOnShow = false;
};

} // namespace tesk

#pragma once
// The long descriptions of settings on screen: the one rich hint window of the main window
// ("MainHTMLHint") and the switch of the option that shows them.
#include "Teskapp/core/ExtraHints.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QWidget;

namespace tesk {

class TBindingEngine;
class TConfig;
class TVariableList;

// Shows rich-text tool tips in a shaded box of bounded width: made, it becomes the application's
// hint-show handler (the extended hints), which short hints take away and give back. Given the
// configuration, it is installed through it, so that short hints chosen before stay short.
class THTMLHint : public QObject {
    Q_OBJECT
public:
    explicit THTMLHint(QWidget* owner, TConfig* config = nullptr);
    const THTMLHintSettings& Settings() const { return FSettings; }
    void SetSettings(const THTMLHintSettings& settings);
    // A rich hint wrapped to the settings' width and margins; a plain one is left as it is.
    void Format(std::string& hint) const;

private:
    THTMLHintSettings FSettings;
};

class TExtraHints {
public:
    static TExtraHints& Instance();

    // The owner's hint window, created and configured when it has none (no owner: the
    // application's main window); an existing one keeps its settings.
    THTMLHint* CreateHTMLHint(QWidget* owner = nullptr, TConfig* config = nullptr);
    bool Initialized() const { return FMainHTMLHint != nullptr; }
    // Sets VarExtra of the table's variables in the three modules' UI-side lists (any may be null).
    void PrepareHints(TVariableList* tesk, TVariableList* obd, TVariableList* aio);
    // Switching the option: rebinds the controls' hints, then the language change (given) runs
    // with the current language so the hints follow at once.
    void LogicUpdateExtraHints(TBindingEngine& bindings, const std::function<void()>& languageChange);

private:
    QPointer<THTMLHint> FMainHTMLHint;
};

} // namespace tesk

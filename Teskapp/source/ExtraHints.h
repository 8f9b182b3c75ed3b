#pragma once
// The long descriptions of settings on screen: the one rich hint window of the main window
// ("MainHTMLHint") and the switch of the option that shows them.
#include "Teskapp/core/ExtraHints.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace tesk {

class TBindingEngine;
class TVariableList;

// Shows the tool tips of the owner's widgets as rich text in a shaded box of bounded width, for
// the settings' hide pause.
class THTMLHint : public QObject {
    Q_OBJECT
public:
    explicit THTMLHint(QWidget* owner);
    bool eventFilter(QObject* watched, QEvent* event) override;
    const THTMLHintSettings& Settings() const { return FSettings; }
    void SetSettings(const THTMLHintSettings& settings);

private:
    THTMLHintSettings FSettings;
    QPointer<QWidget> FOwner;
};

class TExtraHints {
public:
    static TExtraHints& Instance();

    // The owner's hint window, created and configured when it has none (no owner: the
    // application's main window); an existing one keeps its settings.
    THTMLHint* CreateHTMLHint(QWidget* owner = nullptr);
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

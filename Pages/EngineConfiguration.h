#pragma once
// The configuration engine form: declares once the bindings of the installation and strategies
// settings; the basic, strategies and auto-setup pages carry controls of the same names and are
// wired to it by the event engine.
#include "Application/ui/EventEngineQt.h"
#include "Pages/core/ConfigRules.h"
#include "Pages/core/ConfigTables.h"

#include <functional>

class QComboBox;

namespace tesk {

class TUIStateTesk;
class TVariable;

// A control of the kind a plain binding drives, named after it; combo boxes hold its items.
QWidget* CreatePlainControl(const TPlainBinding& row, QWidget* parent);

class TEngineConfiguration : public TBaseEvents {
    Q_OBJECT
public:
    // What the engine asks of the program: the connected controller's release (compatible or
    // off-line), and the questions and warnings it shows.
    struct THost {
        std::function<TReleaseContext()> release;
        std::function<bool(const std::string&)> yesNo;
        std::function<void(const std::string&)> warning;
    };
    TEngineConfiguration(TEventEngine& events, TUIStateTesk& ui, THost host, QWidget* parent = nullptr);

    void UpdateGUIToHardware() override;

private:
    void DeclareCustomBindings(TUIStateTesk& ui);
    // The hot start temperature shows while its option is on, enabled from "K" on (or off-line).
    void ApplyHotStart(QComboBox* combo, bool optionOn);
    TEventEngine& FEvents;
    TUIStateTesk& FUI;
    THost FHost;
};

} // namespace tesk

#pragma once
// The configuration engine form: declares once the bindings of the installation and strategies
// settings; the basic, strategies and auto-setup pages carry controls of the same names and are
// wired to it by the event engine.
#include "Application/ui/EventEngineQt.h"
#include "Pages/core/ConfigRules.h"
#include "Pages/core/ConfigTables.h"
#include "Tesk/TeskCatalogues.h"

#include <QStringList>

#include <functional>
#include <string_view>

class QComboBox;

namespace tesk {

class TCustom;
class TUIStateTesk;
class TVariable;

// The catalogue combos of the configuration pages and the catalogue each one lists.
struct TCatalogueControl {
    const char* control;
    const char* variable;
    TTeskCatalogue catalogue;
};
inline constexpr TCatalogueControl kCatalogueControls[] = {
    {"CmBConfGasInjectors", "ConfigGasInjectors", TTeskCatalogue::GasInjector},
    {"CmBConfReducerTempSensor", "ConfigReducerTempSensor", TTeskCatalogue::ReducerTempSensor},
    {"CmBConfPressureSensor", "ConfigPressureSensor", TTeskCatalogue::PressureSensor},
};
// Refills a catalogue combo with the edition's entries (every known entry without an edition),
// each item carrying its type code; signals of the refill reach nobody.
void FillCatalogueCombo(QComboBox* combo, TTeskCatalogue catalogue, const TCustom* custom);
// The picture names of the combo's items, in item order.
QStringList CataloguePictureNames(const QComboBox* combo, TTeskCatalogue catalogue);

// A control of the kind a plain binding drives, named after it; combo boxes hold its items.
QWidget* CreatePlainControl(const TPlainBinding& row, QWidget* parent);
// The stem of the "-" and "+" buttons beside a track bar ("<stem>Less", "<stem>More"); null for
// a control without them.
const char* TrackBarStepButtons(std::string_view trackBar);
// The camshaft divider's field: a whole number of at most 3 digits whose Up and Down keys are
// taken by the field itself.
QWidget* CreateCamshaftDividerEdit(QWidget* parent);

class TEngineConfiguration : public TBaseEvents {
    Q_OBJECT
public:
    // What the engine asks of the program: the connected controller's release (compatible or
    // off-line), and the questions and warnings it shows.
    struct THost {
        std::function<TReleaseContext()> release;
        std::function<bool(const std::string&)> yesNo;
        std::function<void(const std::string&)> warning;
        // The edition whose catalogues fill the catalogue combos (none: every known entry).
        std::function<const TCustom*()> custom;
        // Runs a controller operation by name: "ShowPanelConfigDialog", "ShowBanksConfigDialog",
        // "DetermineCamshaftDivider", "ShowAutoConfigDriveGasInjFromRpmInfo".
        std::function<void(const std::string&)> command;
        // The controller's auto-setup offset hook, run after a fuel choice (nothing when the
        // auto-setup page has not installed it).
        std::function<void()> changeOffset;
        // The detected ignition sequence as text; error set when it is not a valid sequence.
        std::function<std::string(bool& error)> ignitionSequence;
        // Whether the connected controller has no petrol adding.
        std::function<bool()> noPetrolAdd;
    };
    TEngineConfiguration(TEventEngine& events, TUIStateTesk& ui, THost host, QWidget* parent = nullptr);

    void UpdateGUIToHardware() override;
    void RetranslateUI() override;
    void PrepareControls(TResizeHelper* helper) override;
    void UpdateCyclicValues() override;

    // The readings behind the status indicators: indicator name, variable name.
    static const std::vector<std::pair<const char*, const char*>>& IndicatorReadings();

private:
    void DeclareCustomBindings(TUIStateTesk& ui);
    void DeclareButtons();
    void DeclareInstallationExtras(TUIStateTesk& ui);
    // The two cut-off labels show the advanced cut-off values in their hints; a double click
    // offers to set them back to their defaults.
    void DeclareCutOffLabels(TUIStateTesk& ui);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ResetCutOffValues();
    void Command(const char* name) const {
        if (FHost.command) FHost.command(name);
    }
    // True while a catalogue combo is refilled: the refill never writes its variable.
    bool FCatalogueUpdating[std::size(kCatalogueControls)] = {};
    // The hot start temperature shows while its option is on, enabled from "K" on (or off-line).
    void ApplyHotStart(QComboBox* combo, bool optionOn);
    // Detecting the ignition sequence needs release "K" and a car on ignition or petrol.
    void ApplyIgnitionSequence(QWidget* group, int32_t systemState);
    void DeclareIgnitionSequence(TUIStateTesk& ui);
    TEventEngine& FEvents;
    TUIStateTesk& FUI;
    THost FHost;
};

} // namespace tesk

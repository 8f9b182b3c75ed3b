/*
 * Builds the readings side panel and wires it to the program's logic, controller, Qt actions,
 * device manager and data recorder. CreateReadingsPanel fills a host record of callbacks, creates
 * the panel hidden under the window, hands it to the controller and installs a wheel filter. It
 * then gives the status panel sources for its flags and context, routes its warning clicks and
 * switch presses to the controller, and sets the features panel's click rules. The lambdas hold
 * references to the logic, manager, controller, actions and window, so all must live as long as
 * the panel; it is embedded only after its parts are prepared.
 */
#include "ReadingsPanelWiring.h"

#include "MainWindow.h"

#include "Adapter/ModuleAdapter.h"
#include "Application/core/Controller.h"
#include "Application/core/Custom.h"
#include "Application/core/MainWindowLayout.h"
#include "Application/core/ProgramLogic.h"
#include "Application/ui/QtController.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/Manager.h"
#include "OBD/ModuleOBD.h"
#include "Recorder/DataRecorder.h"
#include "Services/Common.h"
#include "Teskapp/FeaturesPanel.h"
#include "Teskapp/core/DriverPanelRules.h"
#include "Teskapp/core/FeatureButtons.h"
#include "Teskapp/ReadingsPanel.h"
#include "Tesk/TeskModule.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QWheelEvent>

namespace tesk {

namespace {

// Returns false when the setup has no OBD module or that module is not a TModuleOBD; the connected
// flag is read under the variables lock, like the other variable reads here.
bool OBDSystemConnected(TProgramLogic& logic) {
    const auto* obd = dynamic_cast<const TModuleOBD*>(logic.Setup().OBD());
    if (!obd) return false;
    TVariablesLockGuard lock(VariablesLock());
    return obd->UIState().OBDSystemConnected();
}

// The window's mouse-wheel events go to the controller, which passes them to the readings panel:
// over the readings column the wheel scrolls it one line a notch.
class TWindowWheel : public QObject {
public:
    TWindowWheel(QWidget& window, TController& controller) : QObject(&window), FWindow(window), FController(controller) {
        // Filters application-wide, so wheel events sent to any child widget are seen; the filter
        // is a QObject child of the window and goes with it.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Wheel events for widgets in other top-level windows, such as dialogs, pass through
        // untouched.
        if (!widget || widget->window() != &FWindow) return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // A sideways wheel is not the vertical wheel the panel scrolls by.
        if (wheel->angleDelta().y() == 0) return false;
        const QPoint at = wheel->globalPosition().toPoint();
        bool handled = false;
        // The controller sets handled; returning true stops Qt delivering the wheel further, while
        // false lets the widget under the cursor scroll as usual.
        FController.AppMouseWheel(static_cast<unsigned>(wheel->modifiers().toInt()), wheel->angleDelta().y(), at.x(),
                                  at.y(), handled);
        return handled;
    }

private:
    QWidget& FWindow;
    TController& FController;
};

} // namespace

TCtlReadingsPanel2* CreateReadingsPanel(TFormMainTeskKova& window, TProgramLogic& logic, TController& controller,
                                        TQtController& actions, TManager& manager, TDataRecorder& recorder) {
    TModuleSetup& setup = logic.Setup();
    // In standalone mode the features panel is later prepared empty instead of with the standard
    // features.
    const bool standalone = logic.AdapterStandalone();
    TReadingsPanelHost host;
    host.DeviceCompatible = [&manager] { return manager.DeviceCompatible(); };
    host.SkipBecauseOfInjTestOrUpdate = [&logic] { return logic.SkipBecauseOfInjTestOrUpdate(); };
    host.SetGasValveState = [&controller](bool open) { controller.SetGasValveState(open); };
    host.SetGasEmulatorState = [&controller](int n) { controller.SetGasEmulatorState(n); };
    host.SetAllGasEmulatorState = [&controller](bool gas) { controller.SetAllGasEmulatorState(gas); };
    host.OfferContext = [&manager, &logic] {
        TRecOfferContext context;
        context.Recordable = [&manager](const TVariable& v) { return manager.IsVariableRecordable(v); };
        // OBD counts as unavailable only when online and the OBD system is not connected; offline
        // it is never marked unavailable.
        context.OBDUnavailable = !manager.OffLineMode() && !OBDSystemConnected(logic);
        return context;
    };
    host.AdapterStandalone = standalone;
    host.Logic = &logic;
    // The panel and banks dialogs are the controller's operations of these names.
    auto lookup = [&actions](const std::string& name) -> QAction* { return actions.Action(name); };
    // Parented to the window, so Qt deletes it with the window; kept hidden until
    // EmbedReadingsPanel places it.
    auto* panel = new TCtlReadingsPanel2(logic.Bindings(), *logic.UIState(), recorder, lookup, host, &window);
    panel->hide();
    controller.SetBrenmoReadingsPanel(panel);
    // Not stored: the window owns it as its QObject parent.
    new TWindowWheel(window, controller);

    TCtlStatusPanel& status = panel->StatusPanel();
    TStatusSources sources;
    sources.Manager = &manager;
    sources.Tesk = &setup.Tesk();
    sources.Adapter = &setup.Adapter();
    sources.Bootloader = &setup.Bootloader();
    sources.DeviceIsLocked = setup.Tesk().UIState().FindVariable("RealDeviceIsLocked");
    sources.ConnectionDialogOpen = [&logic] { return logic.SearchPortInProgress(); };
    // Read on every tick; the controller's actions stay where they are for the whole run.
    sources.UpdateAdvice = [&update = controller.Actions().Get("ActDeviceUpdate")] { return update.Hint; };
    // sources is copied into the lambda, so the status panel keeps its own copy after this
    // function returns.
    status.SetStatusSource([sources] { return ReadStatusFlags(sources); });
    status.SetContextSource([&manager, &logic, &setup] {
        TPanelContext c;
        c.OffLine = manager.OffLineMode();
        c.DeviceCompatible = manager.DeviceCompatible();
        c.ControllerCompatible = setup.Tesk().ModuleCompatible();
        c.OBDCompatible = setup.OBD() && setup.OBD()->ModuleCompatible();
        c.OBDSystemConnected = OBDSystemConnected(logic);
        // With no active page, PageActive and the caption keep TPanelContext's defaults.
        if (IBasePage* page = logic.ActivePage()) {
            c.PageActive = true;
            c.ActivePageCaption = page->PageName();
        }
        return c;
    });
    // A right-button press passes true; any other button passes false.
    status.SetSwitchHandler([&controller](const TSwitchPress& press) { controller.PanelSwitchMouseDown(press.Button == sbRight); });
    // Makes one click handler per warning: it does nothing while the features panel refuses clicks
    // or the given ribbon tab is hidden, and otherwise triggers the named action if it exists. For
    // example, a click on the diagnostic codes warning while the diagnostics tab is hidden is
    // dropped.
    auto warning = [panel, &window, &actions](int tab, const char* action) {
        return [panel, &window, &actions, tab, action] {
            if (!panel->FeaturesPanel().CheckFeaturesClickAllow() || !window.Ribbon()->IsTabVisible(tab)) return;
            if (QAction* a = actions.Action(action)) a->trigger();
        };
    };
    status.OnDiagnosticCodesWarningClick = warning(rtDiagnostics, "ActDiagnosticCodesWarning");
    status.OnOBDTroubleCodesWarningClick = warning(rtOBD, "ActOBDTroubleCodesWarning");
    // Without a custom object the panel keeps its own stylers.
    if (const TCustom* custom = logic.Custom()) {
        panel->SetPanelReadingsStyler(custom->PanelReadingsStyler());
        panel->SetPanelSwitchStyler(custom->PanelSwitchStyler());
    }

    TCtlFeaturesPanel& features = panel->FeaturesPanel();
    features.SetClickContext([&manager, &setup] {
        return TCtlFeaturesPanel::TClickContext{manager.OffLineMode(), setup.Tesk().WorkTypeGasInjsEfficiencyTestActive(),
                                                setup.Bootloader().UpdateInProgress()};
    });
    features.SetBeep([] { Common().PlayBeep(TMsgDlgType::mtCustom); });
    // For a corrections feature the click is refused when either the corrections tab widget or
    // that feature's tab cannot be found; the adaptation switch is allowed exactly when the OBD
    // ribbon tab is visible, whatever allow held before.
    features.OnCheckFeatureClick = [&window](TVariable& variable, bool& allow) {
        const std::string& name = variable.Name();
        if (const char* tabName = CorrectionsTabOfFeature(name)) {
            // The corrections page opens on the tab of the button's correction.
            auto* tabs = window.findChild<QTabWidget*>("PgCLinearCorrections");
            QWidget* tab = tabs ? tabs->findChild<QWidget*>(tabName) : nullptr;
            if (tab)
                tabs->setCurrentWidget(tab);
            else
                allow = false;
        }
        if (name == "OBDConfig_1_EE_isAdaptationEnabled") allow = window.Ribbon()->IsTabVisible(rtOBD);
    };
    if (standalone)
        features.PrepareFeaturesPanel({}, {});
    else
        features.PrepareStandardFeaturesPanel();
    // Readings and driver panels are prepared before embedding, so the window receives a finished
    // panel.
    panel->PrepareStandardReadingsPanel(true);
    panel->PrepareDriverPanel();
    window.EmbedReadingsPanel(panel);
    // Fires the bindings under the window's object name once, so the bound controls take their
    // variables' present values.
    logic.Bindings().ForceBindingEvents(window.objectName().toStdString());
    return panel;
}

} // namespace tesk

#pragma once
// What the application controller reaches around it: the main window, the readings side panel,
// the cyclic views, and the application logic beyond its base. Each is implemented elsewhere (the
// windows in the user interface, the logic in the core) and faked by tests.
#include "Application/core/BaseView.h"
#include "Application/core/SettingsFile.h"
#include "Services/CustomProductVersion.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace tesk {

class TBaseLogic;
class TCommon;
class TModuleSetup;

// Which parts of the window fit the connected device.
enum TUIActiveFlag {
    uiLambdaEmul,
    uiTabInOut,
    uiPnlAIOPlus,
    uiPnlAIOPro,
    uiTabOBD,
    uiOBDErrors,
    uiAutoSetup,
    uiInjsTest,
    uiDiagnosticCodes,
    uiRecorderTwinView,
    uiSettingsControls,
    uiOBDUegoCurrent,
    uiOBDUegoVoltage,
    uiOBDAdapt,
    uiDebugUI,
};
inline constexpr size_t kUIActiveFlagCount = 15;
using TUIActiveFlags = std::array<bool, kUIActiveFlagCount>;

enum TSetBaudRateAction { andClosePort, andReopenPort };
enum TSetBaudRateUsage { useStandardRate, useTestFastRate };
enum TBaudRateWarning { brwFastCommunication, brwFastUpdate };
enum TDeviceUpdateType { upDevice, upAdapter };
enum TRestoreConfigType { rctNone, rctDevice, rctAdapter };
enum TWindowViewType { wvDeviceStandard, wvDevicePlus, wvDevicePro_G, wvDevicePro_XDG };

class ICyclicTarget {
public:
    virtual ~ICyclicTarget() = default;
    virtual void ProcessCyclicValues() = 0;
};

// The main window as the controller sees it. The view operations every page shares come first
// (those the controller calls), then the window's own.
class IBrenmoMainForm {
public:
    virtual ~IBrenmoMainForm() = default;
    virtual void UpdateGUIToHardware() = 0;
    virtual void ProcessCyclicValues() = 0;
    virtual std::string Caption() const = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void Repaint() = 0;
    // The window's own controls with its resize helper, after every page's.
    virtual void PrepareControls(TResizeHelper* /*helper*/) {}

    virtual void ShowStatusLabel() = 0;
    virtual void WriteAllChangedSettingsToDevice() = 0;
    virtual void UpdateFormAfterRecorderBufferLoad() = 0;
    virtual void UpdateFormAfterShowWaitStatusPanel() = 0;
    virtual bool ApplicationCloseQuery() = 0;
    // action: the name of the command that asks ("ActDeviceStatus").
    virtual void ChangePage(const std::string& pageName, const std::string& action, bool doChange) = 0;
    virtual void DevicePortUpdatePerform() = 0;
    // paths "COM3", names as the port menu shows them; same length.
    virtual void DeviceListPorts(const std::vector<std::string>& commPaths, const std::vector<std::string>& commNames) = 0;
    virtual std::string GetStatusLabelDeviceSearching() = 0;
    virtual void UpdateUIReadingsPanel(const TUIActiveFlags& flags) = 0;
    // With pageActive, the readings come over from the device side first; then every page and
    // open view refreshes itself as hidden.
    virtual void UpdateUI(bool pageActive) = 0;
    // Ends the program (an unsupported device that the program must not work with).
    virtual void Terminate() = 0;
};

class IBrenmoReadingsPanel {
public:
    virtual ~IBrenmoReadingsPanel() = default;
    virtual void CheckErrorsWarning() = 0;
    // shift: the modifier keys as the user interface reports them.
    virtual void OnAppMouseWheel(unsigned shift, int wheelDelta, int x, int y, bool& handled) = 0;
    virtual void UpdateCyclicValues() = 0;
    virtual void RetranslateUI() = 0;
};

// What the controller needs of the application logic beyond the logic base: its modules, its
// pages and its translation.
class IControllerLogic {
public:
    virtual ~IControllerLogic() = default;
    virtual TBaseLogic& Base() = 0;
    virtual TModuleSetup& Modules() = 0;
    // The shown page refreshes itself (force: also what did not change).
    virtual void UpdateActivePage(bool force) = 0;
    // The active page, then the active view dialog, update their cyclic values.
    virtual void ProcessActiveCyclicValues() = 0;
    virtual bool ViewDialogOpen() const = 0;
    virtual bool AutoSetupDialogOpen() const = 0;
    // Every page and view updates from the hardware.
    virtual void UpdatePagesToHardware() = 0;
    // Updates the marked bound controls of the page (all pages for an empty name).
    virtual void ProcessBindingEvents(const std::string& pageName) = 0;
    // The marked bound controls of no page (TLogic::ProcessWindowBindingEvents).
    virtual void ProcessWindowBindingEvents() = 0;
    // Retranslates the user interface (variables, hints, pages, main window, readings panel).
    virtual void TranslateUI() = 0;
    // Applies the connected controller's edition (catalogues and minimum versions).
    virtual void CustomizeParams(TCustomProductVersion edition) = 0;
    // The settings files, read and written on the logic (its header and checks); the logic base's
    // procedures unless the logic adds to them.
    virtual bool LoadSettingsFile(TCommon& common, const std::string& fileName, const TLoadConfigRequest& request);
    virtual bool SaveSettingsFile(TCommon& common, const std::string& fileName, const TSectionNames& sections,
                                  const TConfigVersions& versions, std::string* error);
    // The settings actions of the open view dialog, else the shown page; a logic without pages
    // refuses them.
    virtual bool CheckSettingsAction(TSettingsButton) { return false; }
    virtual bool PerformSettingsAction(TSettingsButton) { return false; }
    virtual void SetAutoSaveChanges(bool /*value*/) {}
    virtual void SetAutoSaveState(TAutoSaveState /*value*/) {}
    // Every page's last words to the device before the program goes off-line.
    virtual void BeforeOffLine() {}
    // Whether the named page is the one shown.
    virtual bool PageActive(const std::string& /*pageName*/) const { return false; }
};

} // namespace tesk

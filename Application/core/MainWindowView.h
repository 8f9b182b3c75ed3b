#pragma once
// The main window's decisions, free of any toolkit: where the window goes, the splash screen's
// geometry, the wait status box, which tabs and tool bars the connected hardware shows, when a
// changed setting is queued for writing, and the texts of the port caption and the port menu.
#include "Application/core/ControllerInterfaces.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesk {

class TCustom;

struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TRect&) const = default;
};

// ---- Placement.
struct TWindowPlacementSettings {
    bool PosCenter = true;
    bool Maximized = false;
    int32_t PosTop = 0;
    int32_t PosLeft = 0;
};
struct TWindowPlacement {
    int Left = 0;
    int Top = 0;
    bool Maximized = false;
    bool operator==(const TWindowPlacement&) const = default;
};
// Centred: left = (screen width - window width) / 2; top 0 on screens below 601 pixels high, else
// centred. Otherwise the stored corner, moved back onto the screen where it would leave the
// window's title bar out of reach (an unplugged monitor must not lose the window).
TWindowPlacement PlaceWindow(const TWindowPlacementSettings& settings, const TRect& screen, int windowWidth,
                             int windowHeight);
// The window's size at start: the size it had when it was last closed, or on a first start nine
// tenths of the screen's available area but not below the designed size; never larger than the
// area (a smaller screen than last time shrinks it).
struct TWindowSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const TWindowSize&) const = default;
};
TWindowSize WindowSizeAtStart(int storedWidth, int storedHeight, const TRect& area, int designedWidth, int designedHeight);
// What closing stores: a maximised window comes back centred and maximised, a normal one at its
// corner.
TWindowPlacementSettings StorePlacement(bool maximized, int top, int left);

// ---- Splash screen: 90 pixels wider and 110 taller than the logo, the logo centred across and
// 50 pixels lower than centred down.
struct TSplashGeometry {
    int Width = 0;
    int Height = 0;
    int LogoLeft = 0;
    int LogoTop = 0;
    bool operator==(const TSplashGeometry&) const = default;
};
TSplashGeometry SplashGeometry(int logoWidth, int logoHeight);
// The main window's styler restyles the splash screen only for an edition that asks for a themed
// one: its box then takes the style's dialog colour. None: the splash keeps its own look.
std::optional<uint32_t> SplashStyleColor(const TCustom& custom);

// ---- Wait status box.
inline constexpr uint32_t kWaitPanelColor = 0xFFFF80;    // light cyan (0x00BBGGRR)
inline constexpr uint32_t kReadingPanelColor = 0x80FF80; // light green
struct TWaitStatusFlags {
    bool ResettingDeviceSettings = false;
    bool ReadingSettingsFromFile = false;
    bool WritingSettingsToFile = false;
    bool InitCommunicationInProgress = false;
    bool DeviceCompatible = false;
};
struct TWaitStatus {
    std::string Text; // translated; empty hides the box
    uint32_t Color = kWaitPanelColor;
};
// The later flag wins; "Reading settings..." (light green) only when no other text applies.
// A non-empty message given by the caller hides the box.
TWaitStatus WaitStatusText(bool showPanel, const std::string& waitMsg, const TWaitStatusFlags& flags,
                           uint32_t defaultColor = kWaitPanelColor);
// Shown only over the main window itself (never over a dialog).
bool WaitPanelVisible(bool showPanel, const std::string& text, bool mainWindowActive);
// The box grows to text + 128 x text + 64 and never shrinks, centred in the client area.
TRect WaitPanelRect(int textWidth, int textHeight, int currentWidth, int currentHeight, int clientWidth,
                    int clientHeight);

// ---- The plan the window follows for the hardware flags (TUIActiveFlags).

// Which page action runs after a hardware change, if any.
enum class TFollowUpPage { None, Status, InOutControl, AutoSetup, InjectorsTest, DiagnosticCodes };

struct THardwarePlan {
    bool SettingsToolBars = false; // the four "Settings" tool bars
    // The rest apply outside the adapter-alone program only (Apply* false there).
    bool ApplyTabs = false;
    bool RecorderTwinView = false;
    bool InOutEmulationToolBar = false;
    bool InOutTab = false;
    bool OBDTab = false;
    TFollowUpPage MoveAway = TFollowUpPage::None; // leaving a tab that has become empty
    TFollowUpPage Resume = TFollowUpPage::None;   // work found running on the device
    bool ClearModified = false;                   // resuming the auto-setup or the injector test
    bool PostAutoContinue = false;                // the auto-setup page continues its work
};
// Without lambda emulation the In/Out tab falls back to its control page only from an emulation
// page: re-showing the page already shown would ask the unsaved-changes question for nothing.
THardwarePlan PlanGUIToHardware(const TUIActiveFlags& flags, bool adapterStandalone, int activeTab,
                                const std::string& activePage);

// Tabs and tool bars the adapter-alone program hides at start.
struct TStandaloneHidden {
    std::vector<int> Tabs;
    std::vector<std::string> ToolBars;
};
TStandaloneHidden StandaloneHiddenAtStart();

// ---- Page changes.
// A page action shows its page only when its tab is visible, the action enabled, and the tool
// bar holding its ribbon button (if it has one) visible.
bool CanShowPageForAction(bool tabVisible, bool actionEnabled, bool hasRibbonButton, bool toolBarVisible);
// Refused during the injector test from its own page, and during a firmware update.
bool MainCanChangePage(bool injectorTestActive, const std::string& activePageCaption, bool updateInProgress);

// ---- Automatic write of a changed setting.
struct TUIStateChangeInput {
    bool InitCommunicationInProgress = false;
    bool OffLine = false;
    bool ViewOpen = false;            // a view dialog is the logic's active view
    bool AutoSetupDialogOpen = false;
    bool Authorized = false;          // compatible and not locked
    bool Modified = false;
    bool AutoSave = false;
    bool CanWrite = false;            // the active view or page accepts sbWrite
};
struct TUIStateChangeDecision {
    bool Ignore = false;       // connecting or off-line: nothing at all
    bool HandToView = false;   // the open dialog gets the change
    bool SetWriteCheck = false; // the Write check mark follows the modified flag
    bool QueueWrite = false;   // queue the view or page as a pending write
};
TUIStateChangeDecision DecideUIStateChange(const TUIStateChangeInput& in);

// ---- Texts.
// "OBD", or "OBD  [Adapter]" while the adapter answers on-line (both words translated).
std::string OBDTabCaption(bool adapterCompatible, bool offLine);
// "Port: None" after a search found no port; else "Port: COM<n>", with " (?)" while no device is
// connected and no port of that name exists.
std::string PortText(bool noComPorts, int portNumber, bool deviceCompatible, bool portNameExists);
std::string PortCaption(bool noComPorts, int portNumber, bool deviceCompatible, bool portNameExists);
// Whether the caption needs to know that the port exists: only while there are ports and no
// compatible device answers on it.
bool PortExistenceShown(bool noComPorts, bool deviceCompatible);
// "Device connected (COM3)" and "Device locked (COM3) - Double-click to unlock".
std::string DeviceConnectedText(int portNumber);
std::string DeviceLockedHint(int portNumber);
// The port caption as the tick shows it, built again only when what it tells changed (the port,
// its state, or the language): the tick asks 20 times a second.
struct TPortTextsInput {
    bool noComPorts = false;
    int portNumber = 0;
    bool deviceCompatible = false;
    bool portNameExists = false;
    bool operator==(const TPortTextsInput&) const = default;
};
class TPortTexts {
public:
    // True when the caption differs from that of the last call (always on the first).
    bool Update(const TPortTextsInput& in);
    const std::string& Caption() const { return FCaption; }

private:
    std::optional<TPortTextsInput> FInput;
    std::optional<unsigned> FLanguage;
    std::string FCaption;
};
// "EBindingError : 2 (+1)  Raise : 0"; empty while both counters are 0 (the button stays hidden).
std::string BindingErrorsCaption(int errors, int exceptions, bool raise);

struct TPortMenuItem {
    std::string Caption;
    int PortNumber = 0; // 0: the "No COM ports found" item, without an action
    bool Checked = false;
};
// One item per port in list order, "<port> - <name>" while names match ports one to one (a name
// that already starts with its port, as the port table's display texts do, stands alone), the
// stored port checked; a single "No COM ports found" item when there are none.
std::vector<TPortMenuItem> PortMenuItems(const std::vector<std::string>& paths,
                                         const std::vector<std::string>& names, int storedPort);
// The number of "COM<n>" (case-insensitive), 0 for anything else.
int PortNumberOf(const std::string& portName);

} // namespace tesk

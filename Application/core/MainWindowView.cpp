/*
 * Turns the main window's state into plain decisions and texts with no toolkit involved: where the
 * window goes and how big it is, the splash box, the wait status box, what a hardware change shows
 * or resumes, whether a page may change, whether a changed setting is written, and the port
 * captions and menu. Every function here is a pure function of its arguments, plus the translation
 * lookups. The one exception is TPortTexts, which keeps its last input and language so that the
 * frequent tick rebuilds the caption only when something changed.
 */
#include "Application/core/MainWindowView.h"

#include "Application/core/Custom.h"
#include "Application/core/MainWindowLayout.h"
#include "Services/Format.h"
#include "Services/Translation.h"

#include <algorithm>
#include <cctype>

namespace tesk {

// ---- Placement

namespace {

// The window's near edge inside [start, start + extent - size]; a window larger than the screen
// keeps its near edge on the screen's.
int ClampEdge(int edge, int start, int extent, int size) {
    // Example: start 0, extent 1920, size 800 gives last 1120, so edge 1500 becomes 1120. With
    // size 2500 the max() keeps last at start, so the window pins to the screen's edge.
    const int last = start + std::max(0, extent - size);
    return std::clamp(edge, start, last);
}

} // namespace

TWindowPlacement PlaceWindow(const TWindowPlacementSettings& settings, const TRect& screen, int windowWidth,
                             int windowHeight) {
    TWindowPlacement placement;
    // Centring sets the position first. A maximised window keeps that position, or keeps 0,0 when
    // it was not centred.
    if (settings.PosCenter) {
        placement.Left = screen.Left + (screen.Width - windowWidth) / 2;
        // Example: a 1920-wide screen and a 1000-wide window give Left = screen.Left + 460. A
        // screen 600 pixels high puts the top at screen.Top.
        placement.Top = screen.Height < 601 ? screen.Top : screen.Top + (screen.Height - windowHeight) / 2;
    }
    if (settings.Maximized) {
        placement.Maximized = true;
    } else if (!settings.PosCenter) {
        // The stored corner is used only when the window is neither centred nor maximised.
        placement.Left = ClampEdge(settings.PosLeft, screen.Left, screen.Width, windowWidth);
        placement.Top = ClampEdge(settings.PosTop, screen.Top, screen.Height, windowHeight);
    }
    return placement;
}

TWindowSize WindowSizeAtStart(int storedWidth, int storedHeight, const TRect& area, int designedWidth, int designedHeight) {
    // A zero or negative stored side counts as no stored size, so both designed defaults apply.
    const bool stored = storedWidth > 0 && storedHeight > 0;
    // Example: area 1366x768 and design 1000x700 give max(1000, 1229) = 1229 and max(700, 691) =
    // 700.
    TWindowSize size{stored ? storedWidth : std::max(designedWidth, area.Width * 9 / 10),
                     stored ? storedHeight : std::max(designedHeight, area.Height * 9 / 10)};
    // An area side of 0 is treated as unknown and does not clamp.
    if (area.Width > 0) size.Width = std::min(size.Width, area.Width);
    if (area.Height > 0) size.Height = std::min(size.Height, area.Height);
    return size;
}

TWindowPlacementSettings StorePlacement(bool maximized, int top, int left) {
    // A maximised window is stored as centred, so PlaceWindow centres it before maximising, and
    // the old corner is dropped.
    if (maximized) return {true, true, 0, 0};
    return {false, false, top, left};
}

TSplashGeometry SplashGeometry(int logoWidth, int logoHeight) {
    TSplashGeometry g;
    // Example: a 300x200 logo gives a 390x310 box, LogoLeft 45 and LogoTop (310 - 200 - 50) / 2 +
    // 50 = 80.
    g.Width = logoWidth + 90;
    g.Height = logoHeight + 110;
    g.LogoLeft = (g.Width - logoWidth) / 2;
    g.LogoTop = (g.Height - logoHeight - 50) / 2 + 50;
    return g;
}

std::optional<uint32_t> SplashStyleColor(const TCustom& custom) {
    if (!custom.ThemedSplashScreen()) return std::nullopt;
    return custom.CustomDialogColor();
}

// ---- Wait status box

TWaitStatus WaitStatusText(bool showPanel, const std::string& waitMsg, const TWaitStatusFlags& flags,
                           uint32_t defaultColor) {
    TWaitStatus status;
    status.Color = defaultColor;
    // Either condition returns an empty text, which keeps the box hidden, in the default colour.
    if (!showPanel || !waitMsg.empty()) return status;
    // These three are assigned in turn, so when several flags are set, writing beats reading and
    // reading beats resetting.
    if (flags.ResettingDeviceSettings) status.Text = _("Factory settings...");
    if (flags.ReadingSettingsFromFile) status.Text = _("Reading settings from file...");
    if (flags.WritingSettingsToFile) status.Text = _("Writing settings to file...");
    // The green colour is used only for this text. The file and reset texts keep defaultColor.
    if (status.Text.empty() && flags.DeviceCompatible && flags.InitCommunicationInProgress) {
        status.Text = _("Reading settings...");
        status.Color = kReadingPanelColor;
    }
    return status;
}

bool WaitPanelVisible(bool showPanel, const std::string& text, bool mainWindowActive) {
    return showPanel && !text.empty() && mainWindowActive;
}

TRect WaitPanelRect(int textWidth, int textHeight, int currentWidth, int currentHeight, int clientWidth,
                    int clientHeight) {
    TRect r;
    // Example: text 200x20 on a fresh 0x0 box gives 328x84. Because of max(), later shorter texts
    // never shrink it.
    r.Width = std::max(currentWidth, textWidth + 128);
    r.Height = std::max(currentHeight, textHeight + 64);
    r.Left = (clientWidth - r.Width) / 2;
    r.Top = (clientHeight - r.Height) / 2;
    return r;
}

// ---- Hardware plan

THardwarePlan PlanGUIToHardware(const TUIActiveFlags& flags, bool adapterStandalone, int activeTab,
                                const std::string& activePage) {
    THardwarePlan plan;
    // This is decided for both programs. The early return leaves ApplyTabs false and no follow-up
    // page in the adapter-alone program.
    plan.SettingsToolBars = flags[uiSettingsControls];
    if (adapterStandalone) return plan;
    plan.ApplyTabs = true;
    plan.RecorderTwinView = flags[uiRecorderTwinView];
    plan.InOutEmulationToolBar = flags[uiLambdaEmul];
    plan.InOutTab = flags[uiTabInOut];
    plan.OBDTab = flags[uiTabOBD];
    // Later checks win, as each one runs its page action in turn.
    if (!flags[uiTabInOut] && activeTab == rtInOut) plan.MoveAway = TFollowUpPage::Status;
    const bool onEmulationPage = activePage == "PageInOutEmulation1" || activePage == "PageInOutEmulation2";
    if (!flags[uiLambdaEmul] && activeTab == rtInOut && flags[uiTabInOut] && onEmulationPage)
        plan.MoveAway = TFollowUpPage::InOutControl;
    // This check comes last, so an OBD move wins over the In/Out ones. Only one active tab can
    // match, though.
    if (!flags[uiTabOBD] && activeTab == rtOBD) plan.MoveAway = TFollowUpPage::Status;
    // Work found running on the device is resumed in this priority: auto-setup, then the injector
    // test, then diagnostic codes.
    if (flags[uiAutoSetup]) {
        plan.Resume = TFollowUpPage::AutoSetup;
        plan.PostAutoContinue = true;
        plan.ClearModified = true;
    } else if (flags[uiInjsTest]) {
        plan.Resume = TFollowUpPage::InjectorsTest;
        plan.ClearModified = true;
    } else if (flags[uiDiagnosticCodes]) {
        plan.Resume = TFollowUpPage::DiagnosticCodes;
    }
    return plan;
}

TStandaloneHidden StandaloneHiddenAtStart() {
    // The tab list and the tool bar name must match the ribbon's tab indexes and tool bar names.
    return {{rtDiagnostics, rtInstallation, rtInOut}, {"AdvTbOBDAdaptation"}};
}

bool CanShowPageForAction(bool tabVisible, bool actionEnabled, bool hasRibbonButton, bool toolBarVisible) {
    return tabVisible && actionEnabled && (!hasRibbonButton || toolBarVisible);
}

bool MainCanChangePage(bool injectorTestActive, const std::string& activePageCaption, bool updateInProgress) {
    if (updateInProgress) return false;
    // The page is locked only while the injector test runs and its own page is in front.
    return !(injectorTestActive && activePageCaption == "PageDiagnosticInjsTest");
}

TUIStateChangeDecision DecideUIStateChange(const TUIStateChangeInput& in) {
    TUIStateChangeDecision d;
    // While connecting or off-line the decision stays all false apart from Ignore.
    if (in.InitCommunicationInProgress || in.OffLine) {
        d.Ignore = true;
        return d;
    }
    d.HandToView = in.ViewOpen && !in.AutoSetupDialogOpen;
    // The Write check mark follows the change only when no dialog takes it.
    d.SetWriteCheck = !d.HandToView;
    // Queueing does not depend on HandToView, so a dialog can get the change and still have it
    // queued.
    d.QueueWrite = in.Authorized && in.Modified && in.AutoSave && in.CanWrite;
    return d;
}

// ---- Texts

std::string OBDTabCaption(bool adapterCompatible, bool offLine) {
    if (!adapterCompatible || offLine) return _("OBD");
    return Format("%s  [%s]", {_("OBD"), _("Adapter")});
}

std::string PortText(bool noComPorts, int portNumber, bool deviceCompatible, bool portNameExists) {
    if (noComPorts) return _("None");
    std::string text = Format("COM%d", {portNumber});
    // The marker is added only when no device answers and no port of that name is known.
    if (!deviceCompatible && !portNameExists) text += " (?)";
    return text;
}

std::string PortCaption(bool noComPorts, int portNumber, bool deviceCompatible, bool portNameExists) {
    return _("Port:") + " " + PortText(noComPorts, portNumber, deviceCompatible, portNameExists);
}

bool PortExistenceShown(bool noComPorts, bool deviceCompatible) { return !noComPorts && !deviceCompatible; }

std::string DeviceConnectedText(int portNumber) {
    return Format("%s (COM%d)", {_("Device connected"), portNumber});
}

std::string DeviceLockedHint(int portNumber) {
    return Format("%s (COM%d) - %s", {_("Device locked"), portNumber, _("Double-click to unlock")});
}

bool TPortTexts::Update(const TPortTextsInput& in) {
    const unsigned language = TranslationGeneration();
    // On the first call both optionals are empty, so the comparison fails and the caption is
    // built.
    if (FInput == in && FLanguage == language) return false;
    FInput = in;
    FLanguage = language;
    std::string caption = PortCaption(in.noComPorts, in.portNumber, in.deviceCompatible, in.portNameExists);
    // A language switch that yields the same text still updates the cache but reports no change.
    const bool changed = caption != FCaption;
    FCaption = std::move(caption);
    return changed;
}

std::string BindingErrorsCaption(int errors, int exceptions, bool raise) {
    // The caption is empty when the sum is 0 or below, which keeps the button hidden.
    if (errors + exceptions <= 0) return {};
    return Format("EBindingError : %d (+%d)  Raise : %d", {errors, exceptions, raise ? 1 : 0});
}

int PortNumberOf(const std::string& portName) {
    // Example: "COM" alone is too short and gives 0. "COM0" also gives 0, which no caller can tell
    // apart from a non-COM name.
    if (portName.size() < 4) return 0;
    std::string prefix = portName.substr(0, 3);
    std::transform(prefix.begin(), prefix.end(), prefix.begin(), [](unsigned char c) { return std::toupper(c); });
    if (prefix != "COM") return 0;
    int number = 0;
    for (size_t i = 3; i < portName.size(); ++i) {
        // Any non-digit after the prefix rejects the whole name, e.g. "COM3:" gives 0.
        if (!std::isdigit(static_cast<unsigned char>(portName[i]))) return 0;
        number = number * 10 + (portName[i] - '0');
        // The limit stops int overflow: "COM10000" gives 0.
        if (number > 9999) return 0;
    }
    return number;
}

std::vector<TPortMenuItem> PortMenuItems(const std::vector<std::string>& paths,
                                         const std::vector<std::string>& names, int storedPort) {
    std::vector<TPortMenuItem> items;
    if (paths.empty()) {
        // This placeholder carries PortNumber 0 and is never checked.
        items.push_back({_("No COM ports found"), 0, false});
        return items;
    }
    // If the counts differ, all names are ignored rather than paired by position.
    const bool useNames = names.size() == paths.size();
    for (size_t i = 0; i < paths.size(); ++i) {
        TPortMenuItem item;
        item.PortNumber = PortNumberOf(paths[i]);
        if (!useNames) item.Caption = paths[i];
        else if (names[i].rfind(paths[i] + " - ", 0) == 0) item.Caption = names[i];
        else item.Caption = Format("%s - %s", {paths[i], names[i]});
        // Requiring a non-zero number keeps a stored 0 from checking paths that are not COM ports.
        item.Checked = item.PortNumber != 0 && item.PortNumber == storedPort;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace tesk

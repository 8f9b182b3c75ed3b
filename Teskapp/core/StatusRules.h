#pragma once
// The status panel's decisions: which connection label shows and with which text, the controller's
// system-state line, the warning buttons and their blinking, and the connection menu. The widget
// only paints what these return.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tesk {

class TManager;
class TModuleTesk;
class TModuleAdapter;
class TModuleBootloader;
class TVariable;

// Colours are 0x00BBGGRR; the tables are written as #RRGGBB for the reader.
constexpr uint32_t Rgb(uint32_t rrggbb) {
    return ((rrggbb & 0xFF) << 16) | (rrggbb & 0xFF00) | ((rrggbb >> 16) & 0xFF);
}

enum class TFontColor { Fixed, Inherited, WindowText };

// One label of the status or system-state line.
struct TLabelStyle {
    const char* Name;    // the widget's object name
    const char* Caption; // untranslated
    uint32_t Background;
    TFontColor FontKind;
    uint32_t Font; // for Fixed only
    bool Bold;
    const char* Hint; // untranslated; empty: none
    // The controller's actions a click and a double-click run (empty: none).
    const char* ClickAction;
    const char* DoubleClickAction;
    bool HandCursor;
};

inline constexpr uint32_t kStatusPanelColor = Rgb(0xE9F1FA);
inline constexpr uint32_t kStatusPanelFont = Rgb(0x083772);
inline constexpr uint32_t kStatusPanelTopLine = Rgb(0x8DB2E3);
inline constexpr uint32_t kStatusLineColor = Rgb(0xD8E8F5);

// ---- Status line.
enum TStatusLabelId {
    slInitializing,
    slSending,
    slBootloader,
    slSearching,
    slLocked,
    slReconnecting,
    slService,
    slUpdate,
    slConnected,
    slDisconnected,
    slPrepareBootloader,
    slPrepareApplication,
    slUpdating,
    slBaudRateFast,
    slBaudRateSafe,
    slOffLine,
};
inline constexpr int kStatusLabelCount = 16;
// What a double-click on the status line runs where no label covers it.
inline constexpr const char* kStatusLineDoubleClickAction = "ActDeviceConnect";
std::span<const TLabelStyle> StatusLabelStyles();

struct TStatusFlags {
    bool OffLineMode = false;
    bool ChangingBaudRateFast = false;
    bool ChangingBaudRateSafe = false;
    bool ConnectionDialogOpen = false; // the port search's dialog exists
    bool DeviceCompatible = false;
    bool InitCommunicationInProgress = false;
    bool BootloaderMode = false;
    bool PrepareBootloaderInProgress = false;
    bool PrepareApplicationInProgress = false;
    bool UpdateInProgress = false;
    bool DeviceLocked = false;
    bool WritingSettingsToDevice = false;
    bool ServiceModeActive = false; // the controller or the adapter
    bool PollingEnabled = false;    // the polling thread keeps trying to reach the device
    std::string UpdateAdvice;       // the hint of the controller's "Update device" action
    int PortNumber = 0;
    int InitCommunicationErrorCount = 0;
    bool operator==(const TStatusFlags&) const = default;
};

// The first rule that holds.
TStatusLabelId ChooseStatusLabel(const TStatusFlags& flags);

// What is written into the chosen label before it shows; a label whose text others write (the
// port search writes its progress into "Searching for device...") keeps it.
struct TStatusLabelText {
    bool SetText = false;
    std::string Text;
    bool SetHint = false;
    std::string Hint;
    bool operator==(const TStatusLabelText&) const = default;
};
TStatusLabelText StatusLabelText(TStatusLabelId label, const TStatusFlags& flags);

// Where the flags come from in the running program. The lock state is a UI-side variable the
// worker writes, so it is read under the variables' lock.
struct TStatusSources {
    TManager* Manager = nullptr;
    TModuleTesk* Tesk = nullptr;
    TModuleAdapter* Adapter = nullptr;
    TModuleBootloader* Bootloader = nullptr;
    TVariable* DeviceIsLocked = nullptr; // AppReadings:RealDeviceIsLocked
    std::function<bool()> ConnectionDialogOpen;
    std::function<std::string()> UpdateAdvice;
};
TStatusFlags ReadStatusFlags(const TStatusSources& sources);

// ---- System-state line.
enum TSystemStateId { ssUnknown, ssIgnition, ssMalfunction, ssRunPetrol, ssRunWait, ssRunGas, ssOff };
inline constexpr int kSystemStateCount = 7;
std::span<const TLabelStyle> SystemStateStyles();

struct TSystemStateInputs {
    bool DeviceCompatible = false;
    bool Malfunction = false;      // AppReadings:RealMalfunction
    int32_t SystemState = 0;       // AppReadings:RealSystemState
    bool AutoVerifyEnabled = false; // AppCalibrModel:OptionAutoVerifyEnabled
    double IdlePointIsReady = 0;   // AppCalibrModel:IdlePointIsReady
    int32_t PanelOutputs = 0;      // AppReadings:RealPanelOutputs
};
TSystemStateId ChooseSystemState(const TSystemStateInputs& in);
// The translated caption; "UNKNOWN : 9" for a state outside the table.
std::string SystemStateText(TSystemStateId id, int32_t systemState);

// ---- Warning buttons.
struct TWarningInputs {
    bool OffLine = false;
    bool ControllerCompatible = false;
    bool OBDCompatible = false;
    bool OBDSystemConnected = false;
    int32_t StoredErrors = 0;     // AppReadings:RealEepromErrorsCount
    int32_t ActiveErrors = 0;     // AppReadings:RealActualErrorsCount
    int32_t OBDTroubleCodes = 0;  // OBDReadings:OBDnumberOfTroubleCodes
};
struct TWarningState {
    bool DiagnosticVisible = false;
    bool FlashingErrors = false;
    bool OBDVisible = false;
    bool FlashingOBD = false;
    bool operator==(const TWarningState&) const = default;
};
TWarningState WarningButtons(const TWarningInputs& in);

// Glyph indices of the large action images.
inline constexpr int kImageOBDTroubleCodes = 51;
inline constexpr int kImageOBDTroubleCodesWarning = 52;
inline constexpr int kImageDiagnosticCodes = 63;
inline constexpr int kImageDiagnosticCodesWarning = 64;
inline constexpr std::chrono::milliseconds kWarningBlinkPeriod{700};

enum TWarningButton { wbOBD, wbDiagnostic };
struct TGlyphInputs {
    int32_t Count = 0;
    bool Flashing = false;
    bool OffLine = false;
    bool PageActive = false;       // a page is active
    std::string ActivePageCaption; // its caption
};
// The glyph a button shows next, from the one it shows (tag). Nothing changes while its count is
// 0 or below; it stays on its plain glyph on its own page and on its warning glyph when it does not
// blink; elsewhere it alternates.
int NextGlyph(TWarningButton button, int tag, const TGlyphInputs& in);

// Lets the warning glyphs change at most every 700 ms on a monotonic clock, so a long uptime never
// wraps the deadline.
class TWarningBlinker {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    explicit TWarningBlinker(TClock clock = std::chrono::steady_clock::now);
    // Whether the next Check may advance the glyphs: until then their inputs need not be gathered.
    bool Due() const { return FClock() > FNext; }
    // Advances the glyphs when due; true when a glyph changed.
    bool Check(const TGlyphInputs& obd, const TGlyphInputs& diagnostic);
    int Tag(TWarningButton button) const { return FTag[button]; }

private:
    TClock FClock;
    std::chrono::steady_clock::time_point FNext{};
    int FTag[2] = {0, 0};
};

// ---- Connection menu, before it opens.
struct TConnectionMenuState {
    bool DeviceUpdateVisible = false;
    bool DeviceResetVisible = false;
    bool BootloaderEnabled = false;
    bool operator==(const TConnectionMenuState&) const = default;
};
TConnectionMenuState ConnectionMenu(bool bootloaderMode, bool deviceCompatible, const std::string& updateAdvice);

// The switch picture sits centred across its column.
inline int CentredLeft(int containerWidth, int childWidth) { return (containerWidth - childWidth) / 2; }

} // namespace tesk

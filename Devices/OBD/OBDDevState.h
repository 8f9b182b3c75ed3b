#pragma once
// The OBD variable list: the allow map and the settings of the OBD function, its live readings
// (command 0xB1) and extended readings (0xB6) with their conversions, the trouble codes and the
// freeze frame (0xB2), the debug state (0xB7), display gating by the supported and allowed PIDs,
// the state texts, and the connection predicates. The device-side
// list is written by the worker; the UI-side twin runs the same creation first, so twins pair
// by position.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Model/DevState.h"
#include "Model/SectionNames.h"
#include "Model/Variables.h"
#include "OBD/OBDTypes.h"

namespace tesk {

// A live value whose display is gated by one PID's bit in the allow and the supported map.
class TDoubleOBDVariable : public TDoubleVariable {
public:
    const char* ClassName() const override { return "TDoubleOBDVariable"; }
    using TDoubleVariable::TDoubleVariable;

    void Init(TBoolByteVariable* allowsVar, TBoolByteVariable* pidsVar, uint8_t mask)
    {
        FAllowsVar = allowsVar;
        FPIDsVar = pidsVar;
        FMask = mask;
    }
    TBoolByteVariable* AllowsVar() const { return FAllowsVar; }
    TBoolByteVariable* PIDsVar() const { return FPIDsVar; }
    uint8_t Mask() const { return FMask; }

private:
    TBoolByteVariable* FAllowsVar = nullptr;
    TBoolByteVariable* FPIDsVar = nullptr;
    uint8_t FMask = 0;
};

// How a readings field's raw bytes become its value.
enum class TOBDConv : uint8_t {
    None,         // integer kinds: the raw value itself
    Raw,          // A (or 256A + B)
    Trim,         // (A - 128) * 100 / 128
    Percent255,   // raw * 100 / 255
    Minus40,      // A - 40
    Div100,       // raw / 100
    Timing,       // A / 2 - 64
    Rpm,          // (256A + B) div 4, integer
    LambdaV,      // A * 0.005
    UegoRatio,    // raw * 0.0000305
    UegoCurrent,  // raw / 256 - 128
    UegoVoltage,  // raw * 0.000122
    DelayCounter, // raw * 2 / 1000
    FuelPressure, // A * 3 / 100
    RailPressure, // raw * 0.079 / 100
    RailDiesel,   // (2560A + 10B) / 100
    EgrError,     // A * 0.78125 - 100
    Evap,         // raw / 4 - 8192, rounded half to even
    Catalyst,     // raw / 10 - 40
    Div1000,      // raw / 1000
};

enum class TOBDKind : uint8_t { Bits, Byte, Word, Double, OBDDouble };

// One field of a readings answer, in answer order; fields follow each other without gaps.
struct TOBDField {
    const char* name;
    TOBDKind kind;
    uint8_t size;
    TOBDRelease since; // kOBDAny: in every answer
    int pid;           // the PID that gates the display; 0 none
    TOBDConv conv;
    const char* unit;
    const char* format; // display format; null: the type's default
};

// The layouts of the readings (0xB1) and extended readings (0xB6) answers' payloads.
std::span<const TOBDField> OBDReadingsFields();
std::span<const TOBDField> OBDExtdReadingsFields();
// The trouble-code answer (0xB2): recorded and pending codes and the freeze frame.
std::span<const TOBDField> OBDErrorsFields();
// The value of a field from its raw bytes (also what the simulated car encodes against).
double OBDConvert(TOBDConv conv, uint32_t raw);
// Payload bytes of the fields a device of that release sends (the gates as the decoder reads
// them: J/D fields of the extended readings are in every layout, zero below "J"/"D").
size_t OBDPayloadLength(std::span<const TOBDField> fields, const std::function<bool(const TOBDRelease&)>& has,
                        bool gatedSkipped);

class TDevStateOBD;

// The one freeze frame of the trouble-code answer: the code that stored it and the engine's
// state at that moment, as typed views of the list's "OBDFreezeFrame_<n>_..." variables.
class TOBDFreezeFrame {
public:
    TOBDFreezeFrame(const TDevStateOBD& owner, const std::string& varName);
    TWordVariable& ErrorCode() const { return *FErrorCode; }
    TByteVariable& FuelSysStatB1() const { return *FFuelSysStatB1; }
    TByteVariable& FuelSysStatB2() const { return *FFuelSysStatB2; }
    TDoubleVariable& Load() const { return *FLoad; }
    TDoubleVariable& CoolantTemp() const { return *FCoolantTemp; }
    TDoubleVariable& StFtB1() const { return *FStFtB1; }
    TDoubleVariable& LtFtB1() const { return *FLtFtB1; }
    TDoubleVariable& StFtB2() const { return *FStFtB2; }
    TDoubleVariable& LtFtB2() const { return *FLtFtB2; }
    TDoubleVariable& MAP() const { return *FMAP; }
    TWordVariable& RPM() const { return *FRPM; }
    TDoubleVariable& Speed() const { return *FSpeed; }

private:
    TWordVariable* FErrorCode;
    TByteVariable* FFuelSysStatB1;
    TByteVariable* FFuelSysStatB2;
    TDoubleVariable* FLoad;
    TDoubleVariable* FCoolantTemp;
    TDoubleVariable* FStFtB1;
    TDoubleVariable* FLtFtB1;
    TDoubleVariable* FStFtB2;
    TDoubleVariable* FLtFtB2;
    TDoubleVariable* FMAP;
    TWordVariable* FRPM;
    TDoubleVariable* FSpeed;
};

// The debug-state answer (0xB7): the variable each payload byte goes to, in answer order.
const std::vector<std::string>& OBDDebugAnswerNames();

class TDevStateOBD : public TBaseDevState {
public:
    explicit TDevStateOBD(TGlobalDevState* parent);

    TVariable& Var(std::string_view name) const;
    template <class T>
    T& As(std::string_view name) const;

    // What the list asks of its module: compatibility (false: every predicate is false) and the
    // trouble-code flags that gate the state texts. Unset means not compatible / not set.
    std::function<bool()> ModuleCompatible;
    std::function<bool()> ClearErrorsShown;
    std::function<bool()> ReadErrorsShown;

    // ---- connection predicates
    bool OBDSystemConnectingWait() const;
    bool OBDSystemConnecting() const;
    bool OBDSystemConnected() const;
    bool OBDSystemDisconnecting() const;
    bool OBDSystemDisconnected() const;
    bool OBDSystemDetectingWait() const;
    bool OBDSystemDetecting() const;
    bool OBDSystemDelayConnect() const;
    bool OBDSystemConnectingErrors() const;
    bool OBDSystemClearingErrors() const;
    bool OBDSystemReadingTroubleCodes() const;
    bool OBDSystemReadingPendingTroubleCodes() const;
    bool OBDSystemReadingFreezeFrame() const;
    TOBDConnectionStatus OBDSystemConnectionStatus() const;

    // ---- PID maps (PID 0x01 .. 0x60)
    bool PidSupported(int pid) const;
    bool PidAllowed(int pid) const;
    // Entry n (1-32) of the flag table in this list's flag bytes.
    bool FlagSet(int n) const;

    // Decodes a whole answer frame's payload (from offset 3) by a layout; fields of releases the
    // device lacks are skipped (zeroed where zeroGated says so), and a field that does not lie
    // wholly inside the answer is left as it is. has tells which release gates pass.
    // Returns the number of payload bytes decoded.
    int DecodeFields(std::span<const TOBDField> fields, std::span<const uint8_t> answer,
                     const std::function<bool(const TOBDRelease&)>& has, bool zeroGated);
    // The settings block of the OBD function (payload of 0xB4, answers of 0xB3 and 0xB4): always
    // 46 bytes; the parts of releases the device lacks are 0.
    static constexpr size_t kConfigBlockLength = 46;
    TBytes EncodeConfig(const std::function<bool(const TOBDRelease&)>& has) const;
    // From a whole answer frame; fields outside the answer stay as they are. Returns the number
    // of payload bytes decoded.
    int DecodeConfig(std::span<const uint8_t> answer, const std::function<bool(const TOBDRelease&)>& has);

    // The debug state from a whole answer frame; bytes outside the answer stay as they are.
    // Returns the number of payload bytes decoded.
    int DecodeDebugState(std::span<const uint8_t> answer);

    // ---- trouble codes (index 0-6) and the freeze frame (index 0); other indices throw
    TWordVariable& GetOBDRecordedErrors(int index) const;
    TWordVariable& GetOBDPendingErrors(int index) const;
    const TOBDFreezeFrame& GetOBDFreezeFrameTable(int index) const;

    // Rebuilds the texts that depend on the connection and the PID maps (they change without the
    // value changing). A value's own change rebuilds its text at once, so they are rebuilt only
    // when something else they show changed since the last rebuild: the module's compatibility,
    // the main state, an allow or PID byte, the trouble-code flags, the protocol, the delay
    // counter or the language. Returns whether they were rebuilt.
    bool RefreshGatedTexts();
    // Whether RefreshGatedTexts rebuilds the variable's text.
    bool Gated(const TVariable* variable) const { return FPidOf.contains(variable); }
    void CopyExtraFromDevState() override { RefreshGatedTexts(); }

    // The variables the texts that RefreshGatedTexts rebuilds belong to, in list order.
    const std::vector<TVariable*>& GatedTextVariables() const { return FGatedTexts; }

    // Section change flags, raised by the module around its copies.
    bool FsnOBDReadingsChanged = false;
    bool FsnOBDErrorsChanged = false;
    bool FsnOBDAllowsChanged = false;
    bool FsnOBDSettingsChanged = false;
    bool FsnOBDExtdReadingsChanged = false;
    bool FsnOBDDebugChanged = false;
    // Raised by a page that wants a section's bindings redrawn on the next copy.
    std::atomic<bool> FsnOBDReadingsRefresh{false};
    std::atomic<bool> FsnOBDErrorsRefresh{false};
    std::atomic<bool> FsnOBDAllowsRefresh{false};
    std::atomic<bool> FsnOBDSettingsRefresh{false};
    std::atomic<bool> FsnOBDExtdReadingsRefresh{false};
    std::atomic<bool> FsnOBDDebugRefresh{false};

protected:
    // Whether something a gated text shows besides its own value changed since the last rebuild.
    bool TextGateMoved() const { return !FShownGateValid || TextGate() != FShownGate; }

    TVariable* FActionMain = nullptr;
    TVariable* FActionDetect = nullptr;
    TVariable* FActualProtocol = nullptr;

private:
    // Everything besides a variable's own value that the gated texts show.
    struct TTextGate {
        bool compatible = false;
        bool clearShown = false;
        bool readShown = false;
        int main = 0;
        int protocol = 0;
        int delay = 0;
        unsigned language = 0;
        std::array<uint8_t, 12> allows{};
        std::array<uint8_t, 12> pids{};
        bool operator==(const TTextGate&) const = default;
    };
    TTextGate TextGate() const;
    // The variables of a known layout, resolved once (the list never loses a variable).
    const std::vector<TVariable*>* ResolvedFields(std::span<const TOBDField> fields) const;

    void CreateAllows();
    void CreateReadings(std::span<const TOBDField> fields, TSectionName section);
    void CreateSettings();
    void CreateDebug();
    void InstallTexts();
    bool Compatible() const { return ModuleCompatible && ModuleCompatible(); }
    int Main() const;
    int Byte(const TVariable* v) const { return v ? v->IntValue() : 0; }
    // The display of a PID-gated value.
    void GatedText(TVariable& sender, std::string& text);
    void FuelStatusText(TVariable& sender, std::string& text);
    void FuelStatusColor(TVariable& sender, TColor& color);
    void ActionMainText(TVariable& sender, std::string& text);
    void ProtocolText(TVariable& sender, std::string& text);
    void ClearErrorsText(TVariable& sender, std::string& text);
    void ReadErrorsText(TVariable& sender, std::string& text);
    void AutoClearStateText(TVariable& sender, std::string& text);
    bool PidShown(const TVariable& sender) const;

    std::vector<TBoolByteVariable*> FAllows;   // 12 bytes
    std::vector<TBoolByteVariable*> FPIDs;     // 12 bytes
    std::vector<TBoolByteVariable*> FFlags;    // 4 bytes
    std::unordered_map<const TVariable*, int> FPidOf;
    std::vector<TVariable*> FGated;
    std::vector<TVariable*> FGatedTexts; // FGated and the state texts
    TTextGate FShownGate;
    bool FShownGateValid = false;
    std::vector<TVariable*> FReadingsVars;
    std::vector<TVariable*> FExtdReadingsVars;
    std::vector<TVariable*> FErrorsVars;
    TVariable* FActionConnecting = nullptr;
    TVariable* FDelayCounter = nullptr;
    TVariable* FStateClear = nullptr;
    TVariable* FStateRead[3] = {};
    TVariable* FInitErrors = nullptr;
    TVariable* FSendErrors = nullptr;
    TVariable* FRecvErrors = nullptr;
    TVariable* FAutoClearState = nullptr;
    std::vector<TWordVariable*> FRecorded;
    std::vector<TWordVariable*> FPending;
    std::vector<TOBDFreezeFrame> FFreezeFrames;
    std::vector<TVariable*> FDebugAnswer; // by payload offset
};

template <class T>
T& TDevStateOBD::As(std::string_view name) const
{
    TVariable& v = Var(name);
    if (auto* typed = dynamic_cast<T*>(&v)) return *typed;
    throw std::logic_error("Variable \"" + std::string(name) + "\" is a " + v.ClassName());
}

// Fuel system status texts of a status byte (also the freeze frame's).
std::string OBDFuelSystemStatusText(int value);

} // namespace tesk

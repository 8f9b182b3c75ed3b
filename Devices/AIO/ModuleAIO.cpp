/*
 * Runs the module's exchanges with the extension. Each command builds a frame with NewRequest,
 * sends it through Run, decodes the answer into the device-side variables through the block's
 * BoundBlock, and copies the affected sections to the UI side. A write first copies the UI
 * sections to the device side and encodes them into the frame; it then decodes the returned block
 * and copies it back. Copy goes through the logic services if there are any, else through the
 * global UI state, else between the module's own pair. The UI-side handlers reset the model points
 * on a user's input-type change and mirror the panel lambda input into a local flag.
 */
#include "AIO/ModuleAIO.h"
#include "Model/UserWrite.h"

#include <utility>

#include "Link/AnswerReader.h"
#include "Services/ComputerCode.h"
#include "Services/Conversions.h"
#include "Services/Format.h"
#include "Services/TranslationMark.h"
#include "Device/LogicServices.h"
#include "Device/Manager.h"
#include "Tesk/TeskModule.h"

namespace tesk {

namespace {

// The one set of copy options every section copy in this module passes, in both directions.
const TVariableCopyOptions kBlockCopy{vcopyReadOnly, vcopyWriteOnly};

// Truncated to 32 bits, so the value wraps after about 49.7 days. Unsigned differences of two
// ticks stay correct across the wrap.
uint32_t TickMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string PrepareCaseLine(int action) { return Format("[AIO] Prepare_DoAction {case}: Param = %d", {action}); }
std::string DecodeCaseLine(int action) { return Format("[AIO] Decode_DoAction {case}: Param = %d", {action}); }

// Actions are numbered from 1 to kAIOActionCount; zero and negative values are unknown.
bool KnownAction(int action) { return action >= 1 && action <= kAIOActionCount; }

// Any emulator other than 1 maps to the second map's section.
TSectionNames RectSection(int emulator) {
    return TSectionNames{emulator == 1 ? snAIOLam1EmuRect : snAIOLam2EmuRect};
}

} // namespace

// A function-local static, built once on the first call.
const TSectionNames& TModuleAIO::ConfigSections() {
    static const TSectionNames sections{snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation};
    return sections;
}

TModuleAIO::TModuleAIO(TManager& manager, TBaseProtocol* protocol, TGlobalDevState* parentDevState,
                       TGlobalUIState* parentUIState)
    : TBaseModule(manager, protocol),
      ComputerCode([] { return GetSystemVolumeSerialNumber(); }),
      Now([] { return std::chrono::system_clock::now(); }),
      FParentUIState(parentUIState) {
    // The device list is created first because the UI list keeps a reference to it.
    FDevState = std::make_unique<TDevStateAIO>(parentDevState);
    FUIState = std::make_unique<TUIStateAIO>(parentUIState, *FDevState);
    FInternalUIStates = {FUIState.get()};

    // Pushes the variables in the order of block.fields, so a field's index in the block is also
    // its index in bound.variables; Decode and Encode rely on this through a pointer difference.
    auto bind = [this](BoundBlock& bound, const TAIOBlock& block) {
        bound.block = &block;
        for (const TAIOField& f : block.fields) bound.variables.push_back(&FDevState->Var(f.name));
    };
    bind(FReadings, AIOReadingsBlock());
    bind(FConfig, AIOConfigBlock());
    bind(FRect[0], AIORectBlock(1));
    bind(FRect[1], AIORectBlock(2));

    // Hooks every input type, although InputTypeChanged resets model points only for inputs 1 and
    // 2; the other inputs only refresh the readings.
    for (int i = 1; i <= kAIOInputs; ++i)
        FUIState->Var("AnalogInputType" + std::to_string(i))
            .SetOnAfterChange(BindHandler<&TModuleAIO::InputTypeChanged>(this));
    FUIState->Var("PanelLambdaInput").SetOnAfterChange(BindHandler<&TModuleAIO::PanelLambdaInputChanged>(this));
}

TModuleAIO::~TModuleAIO() { Manager().RemoveModule(this); }

// ---- exchange

TCommandArray TModuleAIO::NewRequest(uint8_t code, int frameLength) const {
    // Zero-filled frame: byte 0 is the protocol's preamble (0 without a protocol), byte 1 the
    // frame length, byte 2 the command code. Callers write their data from byte 3 on.
    TCommandArray request(static_cast<size_t>(frameLength), 0);
    request[0] = Protocol() ? Protocol()->PreambPC() : 0;
    request[1] = static_cast<uint8_t>(frameLength);
    request[2] = code;
    return request;
}

TModuleAIO::Exchange TModuleAIO::Run(TCommandArray& request) {
    Exchange ex;
    TBaseProtocol* protocol = Protocol();
    // Without a protocol, ok stays false and the answer stays empty, so every command fails
    // without sending.
    if (!protocol) return ex;
    bool isErrorFrame = false;
    uint32_t written = 0;
    ex.ok = protocol->SendAndReceive(request, static_cast<uint32_t>(request.size()), written, ex.answer, isErrorFrame);
    // An error frame counts as a failure even when the transfer itself succeeded.
    if (SkipBecauseOfError(ex.ok, isErrorFrame)) ex.ok = false;
    return ex;
}

bool TModuleAIO::Decode(const BoundBlock& bound, const TAnswerArray& answer) {
    const TAIOBlock& block = *bound.block;
    const int size = static_cast<int>(answer.size());
    // A short answer is refused before any field is written, so the device side keeps its previous
    // values.
    if (size < block.frameLength) {
        Manager().RegisterSessionCommandError(AIODecodeErrorLine(block.decoderName, size, block.frameLength));
        return false;
    }
    const TAIOField* first = block.fields.data();
    DecodeAIOBlock(block, answer, [&](const TAIOField& f, std::span<const uint8_t> image) {
        // &f - first gives the field's index. For example, the third field of the block writes
        // bound.variables[2].
        bound.variables[static_cast<size_t>(&f - first)]->SetRawData(image, true);
    });
    CheckDecodedLength("Decode_" + block.decoderName, answer, "", "", block.frameLength - 1);
    return true;
}

void TModuleAIO::Encode(const BoundBlock& bound, TCommandArray& request) const {
    const TAIOField* first = bound.block->fields.data();
    EncodeAIOBlock(*bound.block, request,
                   [&](const TAIOField& f) { return bound.variables[static_cast<size_t>(&f - first)]->RawData(); });
}

void TModuleAIO::Copy(TSectionName section, bool toUI) {
    if (ILogicServices* logic = Manager().Logic()) {
        if (toUI) logic->CopyFromDevState(section, kBlockCopy);
        else logic->CopyToDevState(section, kBlockCopy);
        return;
    }
    const std::string& word = GetSectionName(section);
    if (FParentUIState && FParentUIState->DevState()) {
        if (toUI) FParentUIState->CopyFromDevState(word, kBlockCopy);
        else FParentUIState->CopyToDevState(word, kBlockCopy);
        return;
    }
    // Not merged into global states: the module's own pair.
    if (toUI) {
        TUIStateAIO::TDeviceCopyScope copying(*FUIState);
        FUIState->CopyValues(*FDevState, word, kBlockCopy);
    } else {
        FDevState->CopyValues(*FUIState, word, kBlockCopy);
    }
}

void TModuleAIO::CopySections(const TSectionNames& sections, bool toUI) {
    for (TSectionName s : sections) Copy(s, toUI);
}

// The UI side is copied only after a successful decode, so a failed read leaves it untouched.
bool TModuleAIO::ReadBlock(uint8_t code, const BoundBlock& bound, const TSectionNames& sections) {
    if (!ModuleCompatible()) return false;
    TCommandArray request = NewRequest(code, kAIOPlainRequestLength);
    const Exchange ex = Run(request);
    if (!ex.ok || !Decode(bound, ex.answer)) return false;
    CopySections(sections, true);
    return true;
}

bool TModuleAIO::WriteBlock(uint8_t code, const BoundBlock& bound, const TSectionNames& sections) {
    // The device side takes the user's values whether or not they can be sent now; a failed write
    // leaves them there, and the UI side keeps them either way.
    CopySections(sections, false);
    if (!ModuleCompatible()) return false;
    // A write frame has the block's full length because it carries the encoded fields, unlike the
    // plain read request.
    TCommandArray request = NewRequest(code, bound.block->frameLength);
    Encode(bound, request);
    const Exchange ex = Run(request);
    if (!ex.ok || !Decode(bound, ex.answer)) return false;
    CopySections(sections, true);
    return true;
}

// ---- commands

bool TModuleAIO::DoAction(int action) {
    if (!ModuleCompatible()) return false;
    // An unknown action is reported but still sent; its answer is judged below.
    if (!KnownAction(action)) Manager().RegisterSessionCommandError(PrepareCaseLine(action));
    // The PWM start frame is longer and carries the two duty bytes at 4 and 5; every other action
    // carries only its number at byte 3.
    const bool pwm = action == doACT_AIO_START_XGATE_PWM_DUTY;
    TCommandArray request = NewRequest(cmdAIODoAction, pwm ? kAIOPwmActionRequestLength : kAIOActionRequestLength);
    request[3] = static_cast<uint8_t>(action);
    if (pwm) {
        request[4] = FXgatePwm1Duty.load();
        request[5] = FXgatePwm2Duty.load();
    }
    const Exchange ex = Run(request);
    if (!ex.ok) return false;
    const TAnswerReader answer(ex.answer);
    const int size = static_cast<int>(answer.Size());
    // Without data the answer's byte 3 is its check byte, not an echo: judged as the action sent.
    const int echoed = answer.Has(4) ? answer.Byte(3) : action;
    // The checks run in order: an unknown echo, then a short answer, then an echo that differs
    // from the request. For example, action 3 answered with a full-length frame whose byte 3 is a
    // known 5 fails on the last check, with "(requested 3)" appended.
    if (!KnownAction(echoed)) {
        Manager().RegisterSessionCommandError(DecodeCaseLine(echoed));
        return false;
    }
    if (size < kAIOActionAnswerLength) {
        Manager().RegisterSessionCommandError(
            Format("[AIO] Decode_DoAction {0B}: Param = %d, [Answer] = %d, Offset = %d, Len = %d, Expected = %d",
                   {echoed, size, 4, size, kAIOActionAnswerLength}));
        return false;
    }
    // An echo of another action answers some other request.
    if (echoed != action) {
        Manager().RegisterSessionCommandError(DecodeCaseLine(echoed) + Format(" (requested %d)", {action}));
        return false;
    }
    return true;
}

bool TModuleAIO::GetReadings() {
    if (!ModuleCompatible()) return false;
    TCommandArray request = NewRequest(cmdAIOGetReadings, kAIOReadingsRequestLength);
    // Bytes 3 to 6 carry the computer code and bytes 7 to 10 the encoded time, both big-endian. An
    // emptied ComputerCode sends 0, and an emptied Now falls back to the system clock.
    PutBigEndian(request, 3, 4, ComputerCode ? ComputerCode() : 0);
    PutBigEndian(request, 7, 4, EncodeTimeAndDate(Now ? Now() : std::chrono::system_clock::now()));
    const Exchange ex = Run(request);
    if (!ex.ok || !Decode(FReadings, ex.answer)) return false;
    Copy(snAIOReadings, true);
    return true;
}

bool TModuleAIO::ReadConfig(const TSectionNames& sections) { return ReadBlock(cmdAIOReadConfig, FConfig, sections); }

bool TModuleAIO::WriteConfig(const TSectionNames& sections) { return WriteBlock(cmdAIOWriteConfig, FConfig, sections); }

bool TModuleAIO::ReadRect(int emulator) {
    if (!CheckMinReleaseTesk("F")) return false;
    // emulator must be 1 or 2: it selects both the command and FRect[emulator - 1]. The release
    // check comes first, so below release "F" nothing is sent.
    return ReadBlock(emulator == 1 ? cmdAIOReadLam1EmuRect : cmdAIOReadLam2EmuRect, FRect[emulator - 1],
                     RectSection(emulator));
}

bool TModuleAIO::WriteRect(int emulator) {
    if (!CheckMinReleaseTesk("F")) return false;
    return WriteBlock(emulator == 1 ? cmdAIOWriteLam1EmuRect : cmdAIOWriteLam2EmuRect, FRect[emulator - 1],
                      RectSection(emulator));
}

bool TModuleAIO::CheckMinReleaseTesk(std::string_view relTesk) const {
    // The first controller module found decides the result; with none, the answer is false.
    for (TBaseModule* m : Manager().Modules())
        if (auto* tesk = dynamic_cast<TModuleTesk*>(m))
            return tesk->ModuleCompatible() && tesk->CheckMinReleaseVersion(relTesk);
    return false;
}

// ---- UI-side rules

void TModuleAIO::SetDefaultModelPoints(int emulator) {
    int type = FUIState->Var(emulator == 1 ? "AnalogInputType1" : "AnalogInputType2").IntValue();
    // A type past AIO_TYPE_IN1_Lambda_0_8_1_6V is treated as unknown before its range is looked
    // up.
    if (type > AIO_TYPE_IN1_Lambda_0_8_1_6V) type = AIO_TYPE_IN1_UNKNOWN;
    const TAIOVoltageRange range = AIOInputTypeRange(type);
    // Points are tenths of a volt, as the device stores and reads them.
    const double middle = static_cast<double>(RoundHalfEven((range.min + (range.max - range.min) / 2) * 10)) / 10;
    // Without this scope, moving from points 0.8, 1.2 and 1.6 to the range 0 to 5 would clamp the
    // new middle 2.5 to min(2.5, 1.6) = 1.6, because point 2 still holds its old value.
    TUIStateAIO::TRangeChangingScope replacing(*FUIState, emulator);
    const double values[kAIOModelPoints] = {range.min, middle, range.max};
    for (int p = 0; p < kAIOModelPoints; ++p) {
        const TLamEmuModelPoint& point = FUIState->GetLamEmuModelPoints(emulator, p);
        UserSetDoubleValue(point.X(), values[p]);
        UserSetDoubleValue(point.Y(), values[p]);
    }
}

// A copy from the device shows what the device holds: only the user's change of a type resets
// that emulator's points and type. The readings' texts follow the type either way.
void TModuleAIO::InputTypeChanged(TVariable* sender) {
    for (int emulator = 1; emulator <= 2; ++emulator) {
        if (sender != &FUIState->Var("AnalogInputType" + std::to_string(emulator))) continue;
        // A copy from the device ends the loop, but the readings are still refreshed below.
        if (FUIState->CopyingFromDevice()) break;
        SetDefaultModelPoints(emulator);
        if (sender->IntValue() == AIO_TYPE_IN1_Disabled)
            UserSetIntValue(FUIState->Var("Lam" + std::to_string(emulator) + "EmulationType"), 0);
    }
    RefreshReadings();
}

void TModuleAIO::PanelLambdaInputChanged(TVariable* sender) {
    // A panel value above 1 sets the flag to 1, and 0, 1 or a null sender set it to 0.
    UserSetIntValue(FUIState->Var("LocalPanelLambdaInputActive"), sender && sender->IntValue() > 1 ? 1 : 0);
}

void TModuleAIO::RefreshReadings() {
    if (ILogicServices* logic = Manager().Logic()) {
        logic->RefreshVariables(*FUIState, true, snAIOReadings);
        return;
    }
    // Without logic services, each UI variable of the readings section is refreshed directly.
    for (TVariable* v : FUIState->Variables())
        if (v->Section() == GetSectionName(snAIOReadings)) v->Refresh(false);
}

// ---- module life cycle

void TModuleAIO::InitCommunication() {
    // Clears the poll timing, so the first poll after a reconnect has no previous start.
    FTick1 = FTick2 = FTick3 = FTick4 = 0;
    if (Manager().BootloaderMode()) {
        StoreModuleCompatible(false);
        return;
    }
    // The extension has no identity request: it answers through its parent.
    if (TBaseModule* parent = Parent(); parent && parent->ModuleCompatible()) {
        StoreModuleCompatible(true);
        SetPresentInSession(true);
    }
    if (ModuleCompatible()) ReadInitParameters();
}

void TModuleAIO::ReadInitParameters() {
    // When the manager skips execution, nothing is read, not even the readings.
    if (Manager().TesterSkipExecute()) return;
    GetReadings();
    ReadConfig(ConfigSections());
    if (CheckMinReleaseTesk("F")) {
        ReadLam1EmuRect();
        ReadLam2EmuRect();
    }
}

void TModuleAIO::TimerThreadWorkStep() {
    if (Manager().BootloaderMode()) {
        StoreModuleCompatible(false);
        return;
    }
    if (!ModuleCompatible() || !Manager().ThreadOptions().Contains(optAIORealVariables)) return;
    // Keeps the previous start before overwriting it. FTick3 is an unsigned difference, so a start
    // of 4294967290 and an end of 10 give 16.
    FTick4 = FTick1.load();
    FTick1 = TickMs();
    GetReadings();
    FTick2 = TickMs();
    FTick3 = FTick2 - FTick1;
}

void TModuleAIO::WriteAllParameters(TDataTransferOptions dataOptions) {
    // Settings are written only if dtoSettings or dtoAllOptions is requested.
    if (!dataOptions.Contains(dtoSettings) && !dataOptions.Contains(dtoAllOptions)) return;
    WriteConfig(ConfigSections());
    if (CheckMinReleaseTesk("F")) {
        WriteLam1EmuRect();
        WriteLam2EmuRect();
    }
}

// Sends the current UI values of the configuration and the maps; no value is reset here.
void TModuleAIO::SetFactorySettings() { WriteAllParameters(TDataTransferOptions{dtoSettings}); }

void TModuleAIO::SetStandardSettings(const TSectionNames& sections) {
    // The user's action writes the UI side beside the polling thread: under the variables' lock.
    TVariablesLockGuard lock(VariablesLock());
    // An empty set of sections resets both emulators.
    if (sections.Empty() || sections.Contains(snAIOLam1Emulation)) SetDefaultModelPoints(1);
    if (sections.Empty() || sections.Contains(snAIOLam2Emulation)) SetDefaultModelPoints(2);
}

void TModuleAIO::PrepareFileSections(TSectionNames& sections) {
    for (TSectionName s : {snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation, snAIOLam1EmuRect, snAIOLam2EmuRect})
        sections.Include(s);
}

void TModuleAIO::AddRecorderVariables(TVariableRecList& recList) {
    // When the adapter runs standalone, no channel is added.
    if (ILogicServices* logic = Manager().Logic(); logic && logic->AdapterStandalone()) return;
    recList.SetCategory(N_("In/Out"));
    struct Channel {
        const char* name;
        double max;
        TColor color;
        bool visible;
        bool permanent;
    };
    static constexpr Channel kChannels[] = {
        {"RealAnalogInput1", 5, 0x1080FF, true, false},  {"RealAnalogInput2", 5, 0x2080FF, true, false},
        {"RealAnalogInput3", 5, 0x3080FF, true, false},  {"RealAnalogInput4", 5, 0x4080FF, true, false},
        {"RealAnalogOutput1", 5, 0x20C0FF, true, false}, {"RealAnalogOutput2", 5, 0x40C0FF, true, false},
        {"Out12vPin", 1, 0x80C0FF, false, true},
    };
    // Each channel ranges from 0 to its max: the analog channels from 0 to 5, Out12vPin from 0 to
    // 1.
    for (const Channel& c : kChannels) recList.Add(&FDevState->Var(c.name), 0, c.max, c.color, true, c.visible, c.permanent);
}

void TModuleAIO::IsVariableRecordable(const TVariable& variable, bool& available) {
    // Only clears availability for the two output channels; for any other variable the caller's
    // value stays as it is.
    if (variable.Name() == "RealAnalogOutput1" || variable.Name() == "RealAnalogOutput2") available = false;
}

} // namespace tesk

/*
 * Runs the controller's commands and keeps device state and UI state in step around them. Run
 * looks the command up in the command table, builds the request, lets the registered block encoder
 * fill a write, applies an optional byte-patching hook, and exchanges the frame through the
 * protocol. Command then hands the answer to the decoder registered for the read code, at the data
 * offset that fits a plain answer or a block answer. Reads copy named sections to the UI after a
 * successful exchange. Writes copy the UI into the device state first, then send, then copy back.
 * Multi-block operations go through Sequence, which stops at the first failed block, and
 * release-letter checks decide which commands and fields apply. Decode errors go to the session
 * error sink when the protocol provides one, otherwise to the history log.
 */
#include "Tesk/TeskCommandSet.h"

#include "Link/AnswerReader.h"
#include "Services/ComputerCode.h"
#include "Services/Conversions.h"
#include "Services/History.h"
#include "Tesk/TeskIdentity.h"

#include <stdexcept>

namespace tesk {

namespace {

// A code missing from the command table is a programming error, so this throws instead of
// reporting a device fault.
const TeskCommandInfo& Entry(uint8_t code) {
    const TeskCommandInfo* entry = FindTeskCommand(code);
    if (!entry) throw std::logic_error("Unknown controller command " + std::to_string(code));
    return *entry;
}

// The decoder names of the answers, where they differ from the read command's name.
std::string DecoderName(uint8_t readCode) {
    switch (readCode) {
    case cmdTeskReadMapPetrolBlock: return "ReadMapPetrol";
    case cmdTeskGetMapGasBlock: return "GetMapGas";
    case cmdTeskReadCorrectionBlock: return "ReadCorrection";
    case cmdTeskReadMapCorrsValuesB1Block: return "ReadMapCorrsValuesB1";
    case cmdTeskReadMapCorrsValuesB2Block: return "ReadMapCorrsValuesB2";
    case cmdTeskReadRpmMapPetrolBlock: return "ReadRpmMapPetrol";
    case cmdTeskGetRpmMapGasBlock: return "GetRpmMapGas";
    default: return Entry(readCode).name;
    }
}


} // namespace

// The computer code and the clock are replaceable function objects. GetReadings falls back to 0 or
// the system clock if either one is empty.
TTeskCommandSet::TTeskCommandSet(TTeskProtocol& protocol)
    : ComputerCode([] { return GetSystemVolumeSerialNumber(); }),
      Now([] { return std::chrono::system_clock::now(); }),
      FProtocol(protocol) {}

// Registering a decoder for a code that already has one replaces the earlier decoder.
void TTeskCommandSet::SetBlockDecoder(uint8_t readCode, BlockDecoder decoder) { FDecoders[readCode] = std::move(decoder); }
void TTeskCommandSet::SetBlockEncoder(uint8_t writeCode, BlockEncoder encoder) { FEncoders[writeCode] = std::move(encoder); }

void TTeskCommandSet::RegisterSessionCommandError(const std::string& line) {
    if (ISessionErrorSink* sink = FProtocol.SessionErrors()) sink->RegisterSessionCommandError(line);
    else LogHistoryFrom("Tesk", line);
}

// ---- release tests

bool TTeskCommandSet::CheckTestMinReleaseVersion(std::string_view letter) const {
    // The test check uses the release from the test answer; the other checks use the release from
    // the info answer.
    return ReleaseAtLeast(ReleaseText(HostTestRelease()), letter);
}
bool TTeskCommandSet::CheckMinReleaseVersion(std::string_view letter) const {
    return ReleaseAtLeast(ReleaseText(HostInfoRelease()), letter);
}
bool TTeskCommandSet::CheckMaxReleaseVersion(std::string_view letter) const {
    return ReleaseAtMost(ReleaseText(HostInfoRelease()), letter);
}
bool TTeskCommandSet::CheckFastCommunicationAvailable() const {
    // Fast communication needs a compatible module and a release of "F" or later; ChangeBaudRate
    // refuses otherwise.
    return HostModuleCompatible() && CheckMinReleaseVersion("F");
}

// ---- exchange

TTeskCommandSet::Exchange TTeskCommandSet::Run(uint8_t code, int block, const std::function<bool(TCommandArray&)>& prepare) {
    const TeskCommandInfo& entry = Entry(code);
    Exchange ex;
    // Read commands are sent as the table builds them; only writes pass through an encoder.
    TCommandArray request = NewTeskRequest(FProtocol.PreambPC(), entry, block);
    if (entry.isWrite) {
        auto enc = FEncoders.find(code);
        // A block whose layout is not known cannot be written: sending a bare header would ask
        // the controller to store nothing meaningful.
        if (enc == FEncoders.end() || !enc->second) {
            LogHistoryFrom("Tesk", std::string("Command_") + entry.name + ": no encoder, not sent");
            return ex;
        }
        enc->second(request, block);
        // The encoder decides the final request size, so byte 1 is set to the size after encoding.
        // For example, the calibration write sets it to 20.
        request[1] = static_cast<uint8_t>(request.size());
    }
    // The hook patches bytes after the length byte is set and must keep the size. If the hook
    // returns false, nothing is sent.
    if (prepare && !prepare(request)) return ex;
    bool isErrorFrame = false;
    uint32_t written = 0;
    ex.ok = FProtocol.SendAndReceive(request, static_cast<uint32_t>(request.size()), written, ex.answer, isErrorFrame);
    // An error frame counts only for an exchange that succeeded; a failed exchange is never an
    // error frame.
    ex.errorFrame = ex.ok && isErrorFrame;
    ex.skipped = HostSkipBecauseOfError(ex.ok, isErrorFrame);
    return ex;
}

TDeviceReply TTeskCommandSet::Exchange::Reply() const { return DeviceReplyOf(skipped, errorFrame); }

// Block answers carry the block echo at byte 3, so their data starts at 4, while plain answers
// start at 3. With no decoder registered, the answer is silently dropped.
void TTeskCommandSet::Decode(uint8_t readCode, const TAnswerArray& answer, int block) {
    auto dec = FDecoders.find(readCode);
    if (dec == FDecoders.end() || !dec->second) return;
    dec->second(answer, static_cast<int>(answer.size()), block < 0 ? 3 : 4, block);
}

bool TTeskCommandSet::Command(uint8_t code, int block) {
    const TeskCommandInfo& entry = Entry(code);
    Exchange ex = Run(code, block);
    if (ex.skipped) return false;
    const int len = static_cast<int>(ex.answer.size());
    if (entry.block == TeskBlockKind::None) {
        // Plain answers are decoded without a block check, and the result is the exchange's
        // success flag even if decoding found a problem.
        Decode(entry.decodesAs, ex.answer, -1);
        return ex.ok;
    }
    // Block answers are stored by the block the device echoes, which must be one it has.
    const int echoed = len > 3 ? ex.answer[3] : -1;
    // For example, if a block kind has 5 blocks and the device echoes 5, the answer is reported
    // and nothing is decoded.
    if (echoed < 0 || echoed >= BlockCount(entry.block)) {
        RegisterSessionCommandError(
            TeskDecodeErrorLine(DecoderName(entry.decodesAs), len, 4, len, BlockCount(entry.block), echoed));
        return false;
    }
    Decode(entry.decodesAs, ex.answer, echoed);
    return ex.ok;
}

void TTeskCommandSet::CopyToUI(const TeskSections& sections) {
    for (const auto& s : sections) HostCopyToUI(s);
}
void TTeskCommandSet::CopyToDevice(const TeskSections& sections) {
    for (const auto& s : sections) HostCopyToDevice(s);
}

// The UI is copied only after a successful command, so a failed read leaves the UI showing its
// previous values.
bool TTeskCommandSet::ReadSections(uint8_t code, const TeskSections& sections) {
    if (!HostModuleCompatible()) return false;
    if (!Command(code)) return false;
    CopyToUI(sections);
    return true;
}

bool TTeskCommandSet::ReadBlock(uint8_t code, int block, const std::string& section) {
    if (!HostModuleCompatible() || !Command(code, block)) return false;
    HostCopyToUI(section);
    return true;
}

bool TTeskCommandSet::WriteSections(uint8_t code, const TeskSections& sections, int block) {
    // The device state takes the UI values even when the module is incompatible or the command
    // fails, because the copy comes before both checks.
    CopyToDevice(sections);
    if (!HostModuleCompatible()) return false;
    if (!Command(code, block)) return false;
    CopyToUI(sections);
    return true;
}

template <class Op>
bool TTeskCommandSet::Sequence(int count, Op op) {
    bool result = false;
    for (int i = 0; i < count; ++i)
        if (!(result = op(i))) break;
    return result;
}

// ---- identity

bool TTeskCommandSet::GetTest(bool repeatCommandIfError) {
    // Only a real answer marks the host as answered; skipped or error-frame replies return false.
    if (ReadTestAnswer(repeatCommandIfError) != TDeviceReply::Answer) return false;
    HostAnswered();
    return true;
}

TDeviceReply TTeskCommandSet::ReadTestAnswer(bool repeatCommandIfError) {
    Exchange ex;
    {
        // The repeat setting covers only this exchange; it is out of scope before the answer is
        // decoded.
        TRepeatCommandScope repeat(FProtocol, repeatCommandIfError);
        ex = Run(cmdTeskGetTest);
    }
    if (ex.skipped) return ex.Reply();
    // Byte 4 is the release only when the check byte comes after it.
    const uint8_t release = ex.answer.size() > 5 ? ex.answer[4] : 0;
    // The UI copy below still runs when this decode fails its length check.
    DecodeFields("GetTest", TestAnswerFields(), ex.answer, release);
    // The re-planning reads the identity from the UI side, so it must already be there.
    HostCopyToUI("AppTest");
    return ex.Reply();
}

bool TTeskCommandSet::GetInfo() {
    if (!HostModuleCompatible()) return false;
    return ReadInfoAnswer() == TDeviceReply::Answer;
}

TDeviceReply TTeskCommandSet::ReadInfoAnswer() {
    Exchange ex = Run(cmdTeskGetInfo);
    if (ex.skipped) return ex.Reply();
    // The info answer carries its own release, so it is decoded without checking any earlier
    // release.
    DecodeGetInfo(ex.answer);
    HostCopyToUI("DevInfo");
    HostCopyToUI("AppInfo");
    return ex.Reply();
}

bool TTeskCommandSet::DecodeFields(const std::string& decoder, const std::vector<TeskAnswerField>& fields,
                                   const TAnswerArray& answer, uint8_t release) {
    const int len = static_cast<int>(answer.size());
    // The expected length counts only the fields present at this answer's release. A shorter
    // answer is reported and none of its fields are applied.
    const int expected = RequiredAnswerLength(fields, [text = ReleaseText(release)](char r) { return ReleaseHasField(text, r); });
    if (len < expected) {
        RegisterSessionCommandError(TeskDecodeErrorLine(decoder, len, 3, len, expected));
        return false;
    }
    ApplyFields(fields, answer, release, TeskFieldTarget::DeviceState);
    HostCheckDecodedLength("Decode_" + decoder, answer, expected - 1);
    return true;
}

void TTeskCommandSet::ApplyFields(const std::vector<TeskAnswerField>& fields, const TAnswerArray& answer,
                                  uint8_t release, TeskFieldTarget target) {
    const std::string text = ReleaseText(release);
    for (const auto& f : fields) {
        if (!ReleaseHasField(text, f.minRelease)) continue;
        // For example, in a 20-byte answer a 2-byte field at offset 18 is skipped (20 >= 20),
        // while one at offset 17 is applied.
        if (static_cast<size_t>(f.offset) + f.length >= answer.size()) continue; // never the check byte
        HostSetRaw(target, f.name, std::span<const uint8_t>(answer).subspan(f.offset, f.length));
    }
}

void TTeskCommandSet::DecodeGetInfo(const TAnswerArray& answer) {
    const int len = static_cast<int>(answer.size());
    // The release that decides the tail is the one this answer carries.
    const uint8_t release = len > 6 ? answer[6] : 0;
    const int expected = InfoAnswerLength(release);
    if (len < expected) {
        // Too short for the oldest layout is reported against it; a release tail the answer lacks,
        // against the release's own length.
        const int reported = len < kInfoAnswerLengthA ? kInfoAnswerLengthA : expected;
        RegisterSessionCommandError(TeskDecodeErrorLine("GetInfo", len, 3, len, reported));
        return;
    }
    ApplyFields(IdentityRecordFields(), answer, release, TeskFieldTarget::DeviceInfo);
    const auto& tail = InfoAnswerTailFields();
    // The first four tail fields go to the device state and the remaining ones go to the device
    // info, written after HardwareType and the two tester flags.
    ApplyFields({tail.begin(), tail.begin() + 4}, answer, release, TeskFieldTarget::DeviceState);
    HostSetRaw(TeskFieldTarget::DeviceInfo, "HardwareType", std::span<const uint8_t>(answer).subspan(66, 1));
    // The span points at this local byte, so it is valid only during each HostSetRaw call.
    const uint8_t zero = 0;
    HostSetRaw(TeskFieldTarget::DeviceInfo, "TesterServiceMode", {&zero, 1});
    HostSetRaw(TeskFieldTarget::DeviceInfo, "TesterNoPetrolAdd", {&zero, 1});
    ApplyFields({tail.begin() + 4, tail.end()}, answer, release, TeskFieldTarget::DeviceInfo);
    HostCheckDecodedLength("Decode_GetInfo", answer, expected - 1);
}

bool TTeskCommandSet::GoToBootloader() {
    if (!HostModuleCompatible()) return false;
    Exchange ex = Run(cmdTeskGoToBootloader);
    // Success needs a real answer of at least 5 bytes whose byte 3 is the acceptance code; any
    // other byte there means refused.
    return !ex.skipped && ex.ok && ex.answer.size() > 4 && ex.answer[3] == kTeskAccepted;
}

bool TTeskCommandSet::ChangeBaudRate(TBaudRateType baudRate) {
    if (!HostModuleCompatible() || !CheckFastCommunicationAvailable()) return false;
    Exchange ex = Run(cmdTeskChangeBaudRate, -1, [baudRate](TCommandArray& r) {
        // The baud-rate code replaces byte 3 of the table-built request; the size is unchanged.
        r[3] = baudRate;
        return true;
    });
    return !ex.skipped && ex.ok && ex.answer.size() > 4 && ex.answer[3] == kTeskAccepted;
}

// ---- actions

bool TTeskCommandSet::DoAction(int action) {
    if (!HostModuleCompatible()) return false;
    if (!FindTeskAction(action)) {
        // Unknown actions are refused before anything is sent.
        RegisterSessionCommandError(TeskPrepareDoActionCaseLine(action));
        return false;
    }
    Exchange ex = Run(cmdTeskDoAction, -1, [&](TCommandArray& r) { return PrepareDoAction(action, r); });
    if (ex.skipped) return false;
    // Set for any exchange that was not skipped, even when the answer then fails to decode or
    // reports failure.
    WriteSettingsPerformed = true;
    return DecodeDoAction(action, ex.answer) && ex.ok;
}

bool TTeskCommandSet::PrepareDoAction(int action, TCommandArray& request) {
    // Dereferenced without a check because DoAction has already confirmed that the action exists.
    const TeskActionInfo& entry = *FindTeskAction(action);
    request[3] = static_cast<uint8_t>(action);
    TeskActionInputs in;
    auto rawByte = [&](const char* section, const char* name) {
        // The section is copied to the device state first, so the byte read is the UI's current
        // value. A missing value reads as 0.
        HostCopyToDevice(section);
        auto raw = HostGetRaw(name);
        return raw.empty() ? uint8_t{0} : raw[0];
    };
    switch (entry.payload) {
    case TeskActionPayload::None: break;
    case TeskActionPayload::AutoCalibration:
        in.initialOffsetMs = AutoCalibrationParams.InitialOffset;
        in.minInjTimeMs = AutoCalibrationParams.MinInjTime;
        in.allCylinders = AutoCalibrationParams.OptionAllCylinders;
        in.mazdaCar = AutoCalibrationParams.OptionMazdaCar;
        break;
    case TeskActionPayload::CylindersMask: in.payloadByte = GasInjsTestSelectedCylindersMask; break;
    case TeskActionPayload::EmulatorsMask: in.payloadByte = rawByte("AppReadings", "RealEmulatorsOnOffMask"); break;
    case TeskActionPayload::ValvePin: in.payloadByte = rawByte("AppReadings", "RealValvePin"); break;
    case TeskActionPayload::TransistorEmulator:
        in.payloadByte = rawByte("AppReadings", "RealTransistorEmulatorOnOffMask");
        break;
    case TeskActionPayload::SoftwareMarkers: in.payloadByte = rawByte("SoftMarkers", "SoftwareMarkers"); break;
    case TeskActionPayload::RelayEmulatorMask: in.payloadByte = RelayEmulatorOnOffMask; break;
    case TeskActionPayload::LockCode: in.payloadWord = DeviceLockCode; break;
    case TeskActionPayload::CamshaftRpm: in.payloadWord = SetRpmFromCamshaft; break;
    case TeskActionPayload::NextInspection: {
        HostCopyToDevice("AppChanges");
        auto ratio = HostGetRaw("InspectionTimeDistRatio");
        auto distance = HostGetRaw("NextInspectionDistance");
        in.inspectionRatio = ratio.empty() ? 0 : ratio[0];
        // A distance shorter than 2 bytes leaves the input's default in place.
        if (distance.size() >= 2) in.nextInspectionDistance = {distance[0], distance[1]};
        break;
    }
    }
    // A non-empty text means the payload was refused; it is reported with the action name and the
    // exchange is cancelled.
    std::string refused = PrepareDoActionPayload(entry, in, request);
    if (!refused.empty()) {
        RegisterSessionCommandError(std::string("[Tesk] Prepare_DoAction {") + entry.name + "}: " + refused);
        return false;
    }
    return true;
}

bool TTeskCommandSet::DecodeDoAction(int action, const TAnswerArray& answer) {
    TeskActionVerdict v = JudgeActionAnswer(action, answer);
    // The error line and the lock refresh are handled even when the answer was not decoded.
    if (!v.errorLine.empty()) RegisterSessionCommandError(v.errorLine);
    if (v.lockRefresh) HostRefreshHardwareLock();
    if (!v.decoded) return false;
    const auto bytes = std::span<const uint8_t>(answer);
    switch (v.entry->answer) {
    case TeskActionAnswer::SoftwareMarkers:
        HostSetRaw(TeskFieldTarget::DeviceState, "SoftwareMarkers", bytes.subspan(4, 1));
        HostCopyToUI("SoftMarkers");
        break;
    case TeskActionAnswer::GetState: {
        const uint8_t global = answer[7];
        // Bits 0..3 and 7 of byte 7 carry the flags; for example, 0x89 sets request,
        // test-mode-active and normal-mode-active.
        IsTestModeRequest = global & 0x01;
        IsTestModeInit = global & 0x02;
        IsTestModeInitCanErr = global & 0x04;
        IsTestModeActive = global & 0x08;
        IsNormalModeActive = global & 0x80;
        ApplyFields(GetStateAnswerFields(), answer, 'A', TeskFieldTarget::DeviceState);
        HostCopyToUI("TestMode");
        break;
    }
    case TeskActionAnswer::TestMode: TestModeInitResult = answer[4]; break;
    case TeskActionAnswer::GetRelayEmulator: RelayEmulatorOnOffMask = answer[4]; break;
    // Big-endian word from bytes 4 and 5; for example, 0x03 0xE8 gives 1000.
    case TeskActionAnswer::GetRpm: RpmWithoutAverage = static_cast<uint16_t>(answer[4] << 8 | answer[5]); break;
    case TeskActionAnswer::PanelInfo:
        // The next readings copy carries these to the UI side.
        ApplyFields(PanelInfoAnswerFields(), answer, 'A', TeskFieldTarget::DeviceState);
        break;
    default: break;
    }
    // The verdict's result can be false even for an answer that was decoded.
    return v.result;
}

// ---- plain reads and writes

bool TTeskCommandSet::GetSessionVariables() { return ReadSections(cmdTeskGetSessionVariables, {"AppSession"}); }

bool TTeskCommandSet::GetReadings() {
    if (!HostModuleCompatible()) return false;
    const uint32_t code = ComputerCode ? ComputerCode() : 0;
    const uint32_t when = EncodeTimeAndDate(Now ? Now() : std::chrono::system_clock::now());
    Exchange ex = Run(cmdTeskGetReadings, -1, [&](TCommandArray& r) {
        // The computer code fills bytes 3..6 and the encoded time fills bytes 7..10, both
        // big-endian.
        PutBigEndian(r, 3, 4, code);
        PutBigEndian(r, 7, 4, when);
        return true;
    });
    if (ex.skipped) return false;
    Decode(cmdTeskGetReadings, ex.answer, -1);
    HostCopyToUI("AppReadings");
    return ex.ok;
}

bool TTeskCommandSet::ReadConfiguration(const TeskSections& sections) {
    if (!HostModuleCompatible()) return false;
    if (!Command(cmdTeskReadConfiguration)) return false;
    // The RGB-panel configuration exists from release "J". A failure of either command leaves the
    // UI uncopied.
    if (CheckMinReleaseVersion("J") && !Command(cmdTeskReadConfigRGBPanel)) return false;
    CopyToUI(sections);
    return true;
}

bool TTeskCommandSet::WriteConfiguration(const TeskSections& sections) {
    // Writing the second command also depends on the first one succeeding, and the UI is copied
    // back only after both succeed.
    CopyToDevice(sections);
    if (!HostModuleCompatible()) return false;
    if (!Command(cmdTeskWriteConfiguration)) return false;
    if (CheckMinReleaseVersion("J") && !Command(cmdTeskWriteConfigRGBPanel)) return false;
    CopyToUI(sections);
    return true;
}

bool TTeskCommandSet::ReadCalibrationParams(const TeskSections& s) { return ReadSections(cmdTeskReadCalibrationParams, s); }
bool TTeskCommandSet::WriteCalibrationParams(const TeskSections& s) { return WriteSections(cmdTeskWriteCalibrationParams, s); }
bool TTeskCommandSet::ReadModel() { return ReadSections(cmdTeskReadModel, {"AppModel"}); }
bool TTeskCommandSet::WriteModel() { return WriteSections(cmdTeskWriteModel, {"AppModel"}); }

bool TTeskCommandSet::ReadMapPetrolBlock(TMapBlockTesk b) { return ReadBlock(cmdTeskReadMapPetrolBlock, b, "AppMapPetrol"); }
bool TTeskCommandSet::WriteMapPetrolBlock(TMapBlockTesk b) { return WriteSections(cmdTeskWriteMapPetrolBlock, {"AppMapPetrol"}, b); }
bool TTeskCommandSet::WriteMapPetrol() {
    return Sequence(kMapBlockCount, [this](int b) { return WriteMapPetrolBlock(static_cast<TMapBlockTesk>(b)); });
}
bool TTeskCommandSet::GetMapGasBlock(TMapBlockTesk b) { return ReadBlock(cmdTeskGetMapGasBlock, b, "AppMapGas"); }
bool TTeskCommandSet::TestWriteMapGasBlock(TMapBlockTesk b) { return WriteSections(cmdTeskTestWriteMapGasBlock, {"AppMapGas"}, b); }
bool TTeskCommandSet::TestWriteMapGas() {
    return Sequence(kMapBlockCount, [this](int b) { return TestWriteMapGasBlock(static_cast<TMapBlockTesk>(b)); });
}

std::string TTeskCommandSet::CorrectionSection(TCorrectionBlockTesk block) {
    static constexpr const char* kSections[] = {"AppCorrPsys", "AppCorrTgas", "AppCorrRpm", "AppCorrPcol", "AppCorrTred"};
    // For example, block 2 maps to "AppCorrRpm".
    return kSections[block];
}
// Each block adds 1000 to the name; for example, block 0 is "AppMapPetrol2000" and block 1 is
// "AppMapPetrol3000".
std::string TTeskCommandSet::RpmMapPetrolSection(TRpmMapBlockTesk block) { return "AppMapPetrol" + std::to_string(2000 + 1000 * block); }
std::string TTeskCommandSet::RpmMapGasSection(TRpmMapBlockTesk block) { return "AppMapGas" + std::to_string(2000 + 1000 * block); }

bool TTeskCommandSet::ReadCorrectionBlock(TCorrectionBlockTesk b) { return ReadBlock(cmdTeskReadCorrectionBlock, b, CorrectionSection(b)); }
bool TTeskCommandSet::WriteCorrectionBlock(TCorrectionBlockTesk b) {
    return WriteSections(cmdTeskWriteCorrectionBlock, {CorrectionSection(b)}, b);
}
bool TTeskCommandSet::ReadCorrections() {
    // Before release "C" the last correction block is left out, both here and in WriteCorrections.
    const int count = CheckMinReleaseVersion("C") ? kCorrectionBlockCount : kCorrectionBlockCount - 1;
    return Sequence(count, [this](int b) { return ReadCorrectionBlock(static_cast<TCorrectionBlockTesk>(b)); });
}
bool TTeskCommandSet::WriteCorrections() {
    const int count = CheckMinReleaseVersion("C") ? kCorrectionBlockCount : kCorrectionBlockCount - 1;
    return Sequence(count, [this](int b) { return WriteCorrectionBlock(static_cast<TCorrectionBlockTesk>(b)); });
}

bool TTeskCommandSet::ReadMapCorrsRanges() { return ReadSections(cmdTeskReadMapCorrsRanges, {"AppMapCorrsRanges"}); }
bool TTeskCommandSet::WriteMapCorrsRanges() { return WriteSections(cmdTeskWriteMapCorrsRanges, {"AppMapCorrsRanges"}); }

bool TTeskCommandSet::ReadMapCorrsValuesB1Block(TCorrsMapBlockTesk b) { return ReadBlock(cmdTeskReadMapCorrsValuesB1Block, b, "AppMapCorrsValuesB1"); }
bool TTeskCommandSet::ReadMapCorrsValuesB2Block(TCorrsMapBlockTesk b) { return ReadBlock(cmdTeskReadMapCorrsValuesB2Block, b, "AppMapCorrsValuesB2"); }
bool TTeskCommandSet::WriteMapCorrsValuesB1Block(TCorrsMapBlockTesk b) {
    return WriteSections(cmdTeskWriteMapCorrsValuesB1Block, {"AppMapCorrsValuesB1"}, b);
}
bool TTeskCommandSet::WriteMapCorrsValuesB2Block(TCorrsMapBlockTesk b) {
    return WriteSections(cmdTeskWriteMapCorrsValuesB2Block, {"AppMapCorrsValuesB2"}, b);
}
bool TTeskCommandSet::ReadMapCorrsValuesB1() {
    return Sequence(kCorrsMapBlockCount, [this](int b) { return ReadMapCorrsValuesB1Block(static_cast<TCorrsMapBlockTesk>(b)); });
}
bool TTeskCommandSet::ReadMapCorrsValuesB2() {
    return Sequence(kCorrsMapBlockCount, [this](int b) { return ReadMapCorrsValuesB2Block(static_cast<TCorrsMapBlockTesk>(b)); });
}
bool TTeskCommandSet::WriteMapCorrsValuesB1() {
    return Sequence(kCorrsMapBlockCount, [this](int b) { return WriteMapCorrsValuesB1Block(static_cast<TCorrsMapBlockTesk>(b)); });
}
bool TTeskCommandSet::WriteMapCorrsValuesB2() {
    return Sequence(kCorrsMapBlockCount, [this](int b) { return WriteMapCorrsValuesB2Block(static_cast<TCorrsMapBlockTesk>(b)); });
}

bool TTeskCommandSet::ReadDiagnosticParams(const TeskSections& s) { return ReadSections(cmdTeskReadDiagnosticParams, s); }
bool TTeskCommandSet::WriteDiagnosticParams(const TeskSections& s) { return WriteSections(cmdTeskWriteDiagnosticParams, s); }
bool TTeskCommandSet::ReadActualEepromErrors() { return ReadSections(cmdTeskReadActualEepromErrors, {"AppErrors"}); }
bool TTeskCommandSet::WriteEepromErrors() { return WriteSections(cmdTeskWriteEepromErrors, {"AppErrors"}); }
bool TTeskCommandSet::GetFreezeFrames() { return ReadSections(cmdTeskGetFreezeFrames, {"AppFreezeFrame"}); }

bool TTeskCommandSet::ReadRpmMapPetrolBlock(TRpmMapBlockTesk b) { return ReadBlock(cmdTeskReadRpmMapPetrolBlock, b, RpmMapPetrolSection(b)); }
bool TTeskCommandSet::ReadRpmMapPetrol() {
    return Sequence(kRpmMapBlockCount, [this](int b) { return ReadRpmMapPetrolBlock(static_cast<TRpmMapBlockTesk>(b)); });
}
bool TTeskCommandSet::WriteRpmMapPetrolBlock(TRpmMapBlockTesk b) {
    return WriteSections(cmdTeskWriteRpmMapPetrolBlock, {RpmMapPetrolSection(b)}, b);
}
bool TTeskCommandSet::WriteRpmMapPetrol() {
    return Sequence(kRpmMapBlockCount, [this](int b) { return WriteRpmMapPetrolBlock(static_cast<TRpmMapBlockTesk>(b)); });
}
bool TTeskCommandSet::GetRpmMapGasBlock(TRpmMapBlockTesk b) { return ReadBlock(cmdTeskGetRpmMapGasBlock, b, RpmMapGasSection(b)); }
bool TTeskCommandSet::GetRpmMapGas() {
    return Sequence(kRpmMapBlockCount, [this](int b) { return GetRpmMapGasBlock(static_cast<TRpmMapBlockTesk>(b)); });
}
bool TTeskCommandSet::TestWriteRpmMapGasBlock(TRpmMapBlockTesk b) {
    return WriteSections(cmdTeskTestWriteRpmMapGasBlock, {RpmMapGasSection(b)}, b);
}
bool TTeskCommandSet::TestWriteRpmMapGas() {
    return Sequence(kRpmMapBlockCount, [this](int b) { return TestWriteRpmMapGasBlock(static_cast<TRpmMapBlockTesk>(b)); });
}

bool TTeskCommandSet::GetATDreadings() {
    if (!HostModuleCompatible()) return false;
    Exchange ex = Run(cmdTeskGetATDreadings);
    if (ex.skipped) return false;
    // Field presence follows the info release, unlike GetTest, which uses the release in its own
    // answer.
    DecodeFields("GetATDreadings", AtdAnswerFields(), ex.answer, HostInfoRelease());
    HostCopyToUI("AppATDvalues");
    return ex.ok;
}

bool TTeskCommandSet::ReadAdaptCorrsB1() { return ReadSections(cmdTeskReadAdaptCorrsB1, {"AppAdaptCorrsB1"}); }
bool TTeskCommandSet::WriteAdaptCorrsB1() { return WriteSections(cmdTeskWriteAdaptCorrsB1, {"AppAdaptCorrsB1"}); }
bool TTeskCommandSet::GetChangesList() { return ReadSections(cmdTeskGetChangesList, {"AppChanges"}); }

bool TTeskCommandSet::GetGasInjEffTestReadings() {
    if (!HostModuleCompatible()) return false;
    Exchange ex = Run(cmdTeskGetGasInjEffTestReadings);
    if (ex.skipped) return false;
    // Every field of this answer is taken as present from release "A".
    DecodeFields("GetGasInjEffTestReadings", GasInjTestAnswerFields(), ex.answer, 'A');
    HostCopyToUI("AppReadings");
    HostCopyToUI("AppGasInjTest");
    return ex.ok;
}

bool TTeskCommandSet::ReadOBDAdaptTableB1() {
    // Before release "C" nothing is sent and the UI is not touched; the result is false.
    return CheckMinReleaseVersion("C") && ReadSections(cmdTeskReadOBDAdaptTableB1, {"AppOBDAdaptTableB1"});
}
bool TTeskCommandSet::ReadOBDAdaptTableB2() {
    return CheckMinReleaseVersion("C") && ReadSections(cmdTeskReadOBDAdaptTableB2, {"AppOBDAdaptTableB2"});
}
bool TTeskCommandSet::WriteOBDAdaptTableB1() {
    // Before release "C" the UI values still reach the device state, but nothing is sent and the
    // result is false.
    if (!CheckMinReleaseVersion("C")) {
        HostCopyToDevice("AppOBDAdaptTableB1");
        return false;
    }
    return WriteSections(cmdTeskWriteOBDAdaptTableB1, {"AppOBDAdaptTableB1"});
}
bool TTeskCommandSet::WriteOBDAdaptTableB2() {
    if (!CheckMinReleaseVersion("C")) {
        HostCopyToDevice("AppOBDAdaptTableB2");
        return false;
    }
    return WriteSections(cmdTeskWriteOBDAdaptTableB2, {"AppOBDAdaptTableB2"});
}

} // namespace tesk

/*
 * Implements the command and action tables declared in the header. The tables are checked at
 * compile time, and the lookups index or scan them. Requests are built from a table row. A
 * command's request comes from its row through NewTeskRequest. An action's row from FindTeskAction
 * then drives PrepareDoActionPayload, which resizes that request and writes the payload. The
 * payload uses CalibrationTicks for the two auto-calibration times. None of these functions keep
 * state between calls; everything they read comes from the constant tables or the caller's
 * arguments.
 */
#include "Tesk/TeskCommands.h"

#include "Services/Format.h"

#include <cmath>
#include <stdexcept>

namespace tesk {

namespace {

using P = TeskActionPayload;
using A = TeskActionAnswer;

// Error tag of the auto-calibration, auto-setup, auto-verification, map-adaptation and
// injector-test start and stop rows; rows with their own decoder word carry that word instead.
constexpr const char* kTagStartStop = "1B";
// Error tag of the plain actions, whose answer is only checked for length.
constexpr const char* kTagOther = "0B";

// Answer lengths: the last data byte an answer check reads, plus the check byte. The engine
// speed is two bytes (4-5), so its answer needs 7 bytes: with 6 the check byte would be read
// as the low byte.
constexpr std::array<TeskActionInfo, kTeskActionCount> kActions{{
    {doACT_APP_autoCalibration_START, "doACT_APP_autoCalibration_START", 10, P::AutoCalibration, 6, A::Accepted, kTagStartStop},
    {doACT_APP_autoCalibration_STOP, "doACT_APP_autoCalibration_STOP", 5, P::None, 6, A::Accepted, kTagStartStop},
    {doACT_APP_autoSetup_START, "doACT_APP_autoSetup_START", 5, P::None, 6, A::Accepted, kTagStartStop},
    {doACT_APP_autoSetup_STOP, "doACT_APP_autoSetup_STOP", 5, P::None, 6, A::Accepted, kTagStartStop},
    {doACT_APP_autoVerification_START, "doACT_APP_autoVerification_START", 5, P::None, 6, A::Accepted, kTagStartStop},
    {doACT_APP_autoVerification_STOP, "doACT_APP_autoVerification_STOP", 5, P::None, 6, A::Accepted, kTagStartStop},
    {doACT_APP_toGasWithConditions, "doACT_APP_toGasWithConditions", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_toPetrolImmediately, "doACT_APP_toPetrolImmediately", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_toGasImmediately, "doACT_APP_toGasImmediately", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_toPetrolSequentially, "doACT_APP_toPetrolSequentially", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_clearMapPetrol, "doACT_APP_clearMapPetrol", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_clearMapGas, "doACT_APP_clearMapGas", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_clearAllErrors, "doACT_APP_clearAllErrors", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_resetEepromFirmware, "doACT_APP_resetEepromFirmware", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_clearAllPetrolRpmMaps, "doACT_APP_clearAllPetrolRpmMaps", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_clearAllGasRpmMaps, "doACT_APP_clearAllGasRpmMaps", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_mapAdaptation_START, "doACT_APP_mapAdaptation_START", 5, P::None, 6, A::Accepted, kTagStartStop},
    {doACT_APP_mapAdaptation_STOP, "doACT_APP_mapAdaptation_STOP", 5, P::None, 6, A::Accepted, kTagStartStop},
    {doACT_APP_clearMapAdaptationB1, "doACT_APP_clearMapAdaptationB1", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_clearMapAdaptationB2, "doACT_APP_clearMapAdaptationB2", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_gasInjectorsTest_START, "doACT_APP_gasInjectorsTest_START", 6, P::CylindersMask, 6, A::Accepted, kTagStartStop},
    {doACT_APP_gasInjectorsTest_STOP, "doACT_APP_gasInjectorsTest_STOP", 5, P::None, 6, A::Accepted, kTagStartStop},
    {doACT_APP_setGasEmulatorState, "doACT_APP_setGasEmulatorState", 6, P::EmulatorsMask, 5, A::Plain, kTagOther},
    {doACT_APP_setGasValveState, "doACT_APP_setGasValveState", 6, P::ValvePin, 5, A::Plain, kTagOther},
    {doACT_APP_clearNumberOfEmergencyStarts, "doACT_APP_clearNumberOfEmergencyStarts", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_clearNumberOfResets, "doACT_APP_clearNumberOfResets", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_clearRealHighestTempPCBerature, "doACT_APP_clearRealHighestTempPCBerature", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_lockDevice, "doACT_APP_lockDevice", 7, P::LockCode, 5, A::Lock, "doACT_APP_LockDevice"},
    {doACT_APP_unLockDevice, "doACT_APP_unLockDevice", 7, P::LockCode, 6, A::Unlock, "doACT_APP_unLockDevice"},
    {doACT_APP_recalculatePsysCorrs, "doACT_APP_recalculatePsysCorrs", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_readSoftwareMarkers, "doACT_APP_readSoftwareMarkers", 5, P::None, 6, A::SoftwareMarkers, "doACT_APP_xSoftwareMarkers"},
    {doACT_APP_writeSoftwareMarkers, "doACT_APP_writeSoftwareMarkers", 6, P::SoftwareMarkers, 6, A::SoftwareMarkers, "doACT_APP_xSoftwareMarkers"},
    {doACT_APP_autoSetupWithAutoCalibration_START, "doACT_APP_autoSetupWithAutoCalibration_START", 10, P::AutoCalibration, 6, A::Accepted, kTagStartStop},
    {doACT_APP_setGasTransistorEmulatorState, "doACT_APP_setGasTransistorEmulatorState", 6, P::TransistorEmulator, 5, A::Plain, kTagOther},
    {doACT_APP_buzzerBeep, "doACT_APP_buzzerBeep", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_setNextInspection, "doACT_APP_setNextInspection", 8, P::NextInspection, 5, A::Plain, kTagOther},
    {doACT_APP_clearOBDAdaptTableB1, "doACT_APP_clearOBDAdaptTableB1", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_clearOBDAdaptTableB2, "doACT_APP_clearOBDAdaptTableB2", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_GET_STATE, "doACT_APP_GET_STATE", 5, P::None, 15, A::GetState, "doACT_APP_GET_STATE"},
    {doACT_APP_TEST_MODE_INIT_1, "doACT_APP_TEST_MODE_INIT_1", 5, P::None, 6, A::TestMode, "TEST_MODE"},
    {doACT_APP_TEST_MODE_INIT_2, "doACT_APP_TEST_MODE_INIT_2", 5, P::None, 6, A::TestMode, "TEST_MODE"},
    {doACT_APP_TEST_MODE_INIT_3, "doACT_APP_TEST_MODE_INIT_3", 5, P::None, 6, A::TestMode, "TEST_MODE"},
    {doACT_APP_TEST_MODE_REQUEST, "doACT_APP_TEST_MODE_REQUEST", 5, P::None, 6, A::TestMode, "TEST_MODE"},
    {doACT_APP_TEST_MODE_EXIT, "doACT_APP_TEST_MODE_EXIT", 5, P::None, 6, A::TestMode, "TEST_MODE"},
    {doACT_APP_setGasRelayEmulatorState, "doACT_APP_setGasRelayEmulatorState", 6, P::RelayEmulatorMask, 5, A::Plain, kTagOther},
    {doACT_APP_getGasRelayEmulatorState, "doACT_APP_getGasRelayEmulatorState", 5, P::None, 6, A::GetRelayEmulator, "doACT_APP_getGasRelayEmulatorState"},
    {doACT_APP_determineCamshaftRpmDivider, "doACT_APP_determineCamshaftRpmDivider", 7, P::CamshaftRpm, 5, A::Plain, kTagOther},
    {doACT_APP_getRpmWithoutAverage, "doACT_APP_getRpmWithoutAverage", 5, P::None, 7, A::GetRpm, "doACT_APP_getRpmWithoutAverage"},
    {doACT_APP_enableGasLevelSensCalibrMode, "doACT_APP_enableGasLevelSensCalibrMode", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_blockReturnUartTo9600, "doACT_APP_blockReturnUartTo9600", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_allowReturnUartTo9600, "doACT_APP_allowReturnUartTo9600", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_clearDebugCounters1, "doACT_APP_clearDebugCounters1", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_clearDebugCounters2, "doACT_APP_clearDebugCounters2", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_panelRGB_testLedBright, "doACT_APP_panelRGB_testLedBright", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_panelRGB_testLedDark, "doACT_APP_panelRGB_testLedDark", 5, P::None, 5, A::Plain, kTagOther},
    {doACT_APP_panelRGB_getInfo, "doACT_APP_panelRGB_getInfo", 5, P::None, 16, A::PanelInfo, "doACT_APP_panelRGB_getInfo"},
    {doACT_APP_detectIgnitionSequence, "doACT_APP_detectIgnitionSequence", 5, P::None, 5, A::Plain, kTagOther},
}};

// Row i must hold action i + 1, so that FindTeskAction can index the array directly. For example,
// doACT_APP_autoCalibration_START (1) sits at index 0. A row inserted or moved out of place fails
// the build instead of giving an action the wrong length or payload.
constexpr bool ActionsInOrdinalOrder() {
    for (int i = 0; i < kTeskActionCount; ++i)
        if (kActions[static_cast<size_t>(i)].action != i + 1) return false;
    return true;
}
static_assert(ActionsInOrdinalOrder(), "the action table is indexed by ordinal - 1");

// Strictly ascending codes also reject a duplicate code, which would otherwise hide its second row
// from FindTeskCommand's first-match scan.
constexpr bool CommandsAscending() {
    for (size_t i = 1; i < kTeskCommands.size(); ++i)
        if (kTeskCommands[i].code <= kTeskCommands[i - 1].code) return false;
    return true;
}
static_assert(CommandsAscending(), "the command table is sorted by code");

// Big-endian, high byte first. For example, 0x1234 written at 4 puts 0x12 in byte 4 and 0x34 in
// byte 5. operator[] does no bounds check, so the caller must already have sized the vector to at
// least at + 2.
void PutWord(std::vector<uint8_t>& r, size_t at, uint16_t v) {
    r[at] = static_cast<uint8_t>(v >> 8);
    r[at + 1] = static_cast<uint8_t>(v & 0xFF);
}

} // namespace

// Linear first-match scan over the 45 rows. Codes 0, 34, 36, 45 and anything above 48 give
// nullptr.
const TeskCommandInfo* FindTeskCommand(uint8_t code) {
    for (const auto& c : kTeskCommands)
        if (c.code == code) return &c;
    return nullptr;
}

const TeskActionInfo* FindTeskAction(int action) {
    // Rejects 0 (doACT_UNKNOWN) and codes above 57 before indexing; the static_assert guarantees
    // that the row at action - 1 is that action.
    if (action < 1 || action > kTeskActionCount) return nullptr;
    return &kActions[static_cast<size_t>(action - 1)];
}

// The whole action table, in ordinal order.
const std::array<TeskActionInfo, kTeskActionCount>& TeskActions() { return kActions; }

// A table length of 0 marks a command whose encoder sizes the request. Such a command starts as a
// 5-byte header when it carries a block and 4 bytes otherwise. For example, WriteMapPetrolBlock
// (14, Map) starts as 5 bytes and ReadModel (11) as its table length 4. Byte 1 always holds the
// length chosen here, so a later resize must update it.
std::vector<uint8_t> NewTeskRequest(uint8_t startByte, const TeskCommandInfo& entry, int block) {
    const bool hasBlock = entry.block != TeskBlockKind::None;
    size_t length = entry.requestLength != 0 ? entry.requestLength : (hasBlock ? 5u : 4u);
    std::vector<uint8_t> r(length, 0);
    r[0] = startByte;
    r[1] = static_cast<uint8_t>(length);
    r[2] = entry.code;
    if (hasBlock) {
        // For a block command, the block must lie in [0, BlockCount). Map block 4, or the default
        // -1, throws std::logic_error rather than sending an unknown block. Plain commands ignore
        // the argument.
        if (block < 0 || block >= BlockCount(entry.block))
            throw std::logic_error("Block " + std::to_string(block) + " out of range for command " + entry.name);
        r[3] = static_cast<uint8_t>(block);
    }
    return r;
}

// NaN and infinities are rejected before scaling, since the range test below cannot catch NaN.
std::optional<uint16_t> CalibrationTicks(double milliseconds) {
    if (!std::isfinite(milliseconds)) return std::nullopt;
    // One millisecond is 187 ticks. For example, 1.5 ms gives 280.5, which becomes 280. Scaling in
    // long double keeps the product exact enough for the truncation.
    const long double ticks = TruncScaled(static_cast<long double>(milliseconds) * 187.0L);
    // Negative times and times above about 350.45 ms (65535 / 187) do not fit the 16-bit field and
    // give nullopt.
    if (ticks < 0 || ticks > 65535) return std::nullopt;
    return static_cast<uint16_t>(ticks);
}

std::string PrepareDoActionPayload(const TeskActionInfo& entry, const TeskActionInputs& in,
                                   std::vector<uint8_t>& request) {
    std::optional<uint16_t> offset, minTime;
    // Both times are validated before the request is touched, so a failure leaves the request
    // unchanged. The offset is checked first, so when both are out of range only the offset is
    // reported.
    if (entry.payload == P::AutoCalibration) {
        offset = CalibrationTicks(in.initialOffsetMs);
        minTime = CalibrationTicks(in.minInjTimeMs);
        if (!offset) return "InitialOffset out of range";
        if (!minTime) return "MinInjTime out of range";
    }
    // Grows the request with zero bytes to the action's length, which is 5 to 10 in the table, and
    // rewrites byte 1 to match. A 5-byte action with no payload therefore only keeps its header
    // bytes.
    request.resize(entry.requestLength, 0);
    request[1] = entry.requestLength;
    switch (entry.payload) {
    case P::None: break;
    // Layout for a 10-byte request: the offset ticks go in bytes 4-5 and the options in byte 6,
    // with bit 0 for all cylinders and bit 1 for the Mazda option. The minimum-time ticks go in
    // bytes 7-8.
    case P::AutoCalibration:
        PutWord(request, 4, *offset);
        request[6] = static_cast<uint8_t>((in.allCylinders ? 1 : 0) | (in.mazdaCar ? 2 : 0));
        PutWord(request, 7, *minTime);
        break;
    case P::CylindersMask:
    case P::EmulatorsMask:
    case P::ValvePin:
    case P::SoftwareMarkers:
    case P::TransistorEmulator:
    // The one-byte payloads all go in byte 4 of a 6-byte request; the caller puts the right value
    // in payloadByte for the action.
    case P::RelayEmulatorMask: request[4] = in.payloadByte; break;
    case P::LockCode:
    // The lock code and the camshaft speed go big-endian in bytes 4-5 of a 7-byte request.
    case P::CamshaftRpm: PutWord(request, 4, in.payloadWord); break;
    // Byte 4 carries the ratio, and bytes 5-6 carry the distance's raw bytes in the caller's
    // order, in an 8-byte request.
    case P::NextInspection:
        request[4] = in.inspectionRatio;
        request[5] = in.nextInspectionDistance[0];
        request[6] = in.nextInspectionDistance[1];
        break;
    }
    // An empty text means the request is ready to be sent.
    return {};
}

} // namespace tesk

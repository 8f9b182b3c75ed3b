#pragma once
// The controller's command set as data: every command code with its request length, block
// enumeration and release gate, and the 57 actions of command 4 with their request lengths and
// the answer length each decoder needs. The module, the simulator and the wire tests share
// these tables, so a code or a length lives in exactly one place.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesk {

// Command codes of the controller (34, 36 and 45 are not used).
enum TTeskCommand : uint8_t {
    cmdTeskGetTest = 1,
    cmdTeskGetInfo = 2,
    cmdTeskGoToBootloader = 3,
    cmdTeskDoAction = 4,
    cmdTeskGetSessionVariables = 5,
    cmdTeskGetReadings = 6,
    cmdTeskReadConfiguration = 7,
    cmdTeskWriteConfiguration = 8,
    cmdTeskReadCalibrationParams = 9,
    cmdTeskWriteCalibrationParams = 10,
    cmdTeskReadModel = 11,
    cmdTeskWriteModel = 12,
    cmdTeskReadMapPetrolBlock = 13,
    cmdTeskWriteMapPetrolBlock = 14,
    cmdTeskGetMapGasBlock = 15,
    cmdTeskReadCorrectionBlock = 16,
    cmdTeskWriteCorrectionBlock = 17,
    cmdTeskReadMapCorrsRanges = 18,
    cmdTeskWriteMapCorrsRanges = 19,
    cmdTeskReadMapCorrsValuesB1Block = 20,
    cmdTeskReadMapCorrsValuesB2Block = 21,
    cmdTeskWriteMapCorrsValuesB1Block = 22,
    cmdTeskWriteMapCorrsValuesB2Block = 23,
    cmdTeskReadDiagnosticParams = 24,
    cmdTeskWriteDiagnosticParams = 25,
    cmdTeskReadActualEepromErrors = 26,
    cmdTeskWriteEepromErrors = 27,
    cmdTeskGetFreezeFrames = 28,
    cmdTeskReadRpmMapPetrolBlock = 29,
    cmdTeskWriteRpmMapPetrolBlock = 30,
    cmdTeskGetRpmMapGasBlock = 31,
    cmdTeskGetATDreadings = 32,
    cmdTeskReadAdaptCorrsB1 = 33,
    cmdTeskWriteAdaptCorrsB1 = 35,
    cmdTeskGetChangesList = 37,
    cmdTeskTestWriteMapGasBlock = 38,
    cmdTeskTestWriteRpmMapGasBlock = 39,
    cmdTeskGetGasInjEffTestReadings = 40,
    cmdTeskReadOBDAdaptTableB1 = 41,
    cmdTeskReadOBDAdaptTableB2 = 42,
    cmdTeskWriteOBDAdaptTableB1 = 43,
    cmdTeskWriteOBDAdaptTableB2 = 44,
    cmdTeskChangeBaudRate = 46,
    cmdTeskReadConfigRGBPanel = 47,
    cmdTeskWriteConfigRGBPanel = 48,
};

// Block enumerations of the block commands (the number travels in request and answer byte 3).
enum TMapBlockTesk : uint8_t { MAP_BLOCK_0, MAP_BLOCK_1, MAP_BLOCK_2, MAP_BLOCK_3 };
enum TCorrectionBlockTesk : uint8_t {
    CORRECTION_BLOCK_Psys,
    CORRECTION_BLOCK_Tgas,
    CORRECTION_BLOCK_Rpm,
    CORRECTION_BLOCK_Pcol,
    CORRECTION_BLOCK_Tred,
};
enum TCorrsMapBlockTesk : uint8_t { CORRS_MAP_BLOCK_0, CORRS_MAP_BLOCK_1 };
enum TRpmMapBlockTesk : uint8_t {
    RPM_MAP_BLOCK_2000,
    RPM_MAP_BLOCK_3000,
    RPM_MAP_BLOCK_4000,
    RPM_MAP_BLOCK_5000,
    RPM_MAP_BLOCK_6000,
};
inline constexpr int kMapBlockCount = 4;
inline constexpr int kMapPointsPerBlock = 20;
inline constexpr int kCorrectionBlockCount = 5;
inline constexpr int kCorrsMapBlockCount = 2;
inline constexpr int kRpmMapBlockCount = 5;

// Which block enumeration a command carries in byte 3 (none for plain commands).
enum class TeskBlockKind : uint8_t { None, Map, Correction, CorrsMap, RpmMap };
constexpr int BlockCount(TeskBlockKind kind) {
    switch (kind) {
    case TeskBlockKind::Map: return kMapBlockCount;
    case TeskBlockKind::Correction: return kCorrectionBlockCount;
    case TeskBlockKind::CorrsMap: return kCorrsMapBlockCount;
    case TeskBlockKind::RpmMap: return kRpmMapBlockCount;
    case TeskBlockKind::None: break;
    }
    return 0;
}

// One row of the command table.
struct TeskCommandInfo {
    uint8_t code;
    const char* name;        // the routine is "Command_" + name, its decoder "Decode_" + name
    uint8_t requestLength;   // 0: the block encoder decides the length
    TeskBlockKind block;
    bool isWrite;            // the request carries a block encoded from the device-side variables
    uint8_t decodesAs;       // the code whose answer layout this command's answer has
    char minRelease;         // the command exists from this firmware release on
};

inline constexpr std::array<TeskCommandInfo, 45> kTeskCommands{{
    {1, "GetTest", 4, TeskBlockKind::None, false, 1, 'A'},
    {2, "GetInfo", 4, TeskBlockKind::None, false, 2, 'A'},
    {3, "GoToBootloader", 4, TeskBlockKind::None, false, 3, 'A'},
    {4, "DoAction", 5, TeskBlockKind::None, false, 4, 'A'},
    {5, "GetSessionVariables", 4, TeskBlockKind::None, false, 5, 'A'},
    {6, "GetReadings", 12, TeskBlockKind::None, false, 6, 'A'},
    {7, "ReadConfiguration", 4, TeskBlockKind::None, false, 7, 'A'},
    {8, "WriteConfiguration", 0, TeskBlockKind::None, true, 7, 'A'},
    {9, "ReadCalibrationParams", 4, TeskBlockKind::None, false, 9, 'A'},
    {10, "WriteCalibrationParams", 0, TeskBlockKind::None, true, 9, 'A'},
    {11, "ReadModel", 4, TeskBlockKind::None, false, 11, 'A'},
    {12, "WriteModel", 0, TeskBlockKind::None, true, 11, 'A'},
    {13, "ReadMapPetrolBlock", 5, TeskBlockKind::Map, false, 13, 'A'},
    {14, "WriteMapPetrolBlock", 0, TeskBlockKind::Map, true, 13, 'A'},
    {15, "GetMapGasBlock", 5, TeskBlockKind::Map, false, 15, 'A'},
    {16, "ReadCorrectionBlock", 5, TeskBlockKind::Correction, false, 16, 'A'},
    {17, "WriteCorrectionBlock", 0, TeskBlockKind::Correction, true, 16, 'A'},
    {18, "ReadMapCorrsRanges", 4, TeskBlockKind::None, false, 18, 'B'},
    {19, "WriteMapCorrsRanges", 0, TeskBlockKind::None, true, 18, 'B'},
    {20, "ReadMapCorrsValuesB1Block", 5, TeskBlockKind::CorrsMap, false, 20, 'B'},
    {21, "ReadMapCorrsValuesB2Block", 5, TeskBlockKind::CorrsMap, false, 21, 'B'},
    {22, "WriteMapCorrsValuesB1Block", 0, TeskBlockKind::CorrsMap, true, 20, 'B'},
    {23, "WriteMapCorrsValuesB2Block", 0, TeskBlockKind::CorrsMap, true, 21, 'B'},
    {24, "ReadDiagnosticParams", 4, TeskBlockKind::None, false, 24, 'A'},
    {25, "WriteDiagnosticParams", 0, TeskBlockKind::None, true, 24, 'A'},
    {26, "ReadActualEepromErrors", 4, TeskBlockKind::None, false, 26, 'A'},
    {27, "WriteEepromErrors", 0, TeskBlockKind::None, true, 26, 'A'},
    {28, "GetFreezeFrames", 4, TeskBlockKind::None, false, 28, 'A'},
    {29, "ReadRpmMapPetrolBlock", 5, TeskBlockKind::RpmMap, false, 29, 'A'},
    {30, "WriteRpmMapPetrolBlock", 0, TeskBlockKind::RpmMap, true, 29, 'A'},
    {31, "GetRpmMapGasBlock", 5, TeskBlockKind::RpmMap, false, 31, 'A'},
    {32, "GetATDreadings", 4, TeskBlockKind::None, false, 32, 'A'},
    {33, "ReadAdaptCorrsB1", 4, TeskBlockKind::None, false, 33, 'A'},
    {35, "WriteAdaptCorrsB1", 0, TeskBlockKind::None, true, 33, 'A'},
    {37, "GetChangesList", 4, TeskBlockKind::None, false, 37, 'A'},
    {38, "TestWriteMapGasBlock", 0, TeskBlockKind::Map, true, 15, 'A'},
    {39, "TestWriteRpmMapGasBlock", 0, TeskBlockKind::RpmMap, true, 31, 'A'},
    {40, "GetGasInjEffTestReadings", 4, TeskBlockKind::None, false, 40, 'B'},
    {41, "ReadOBDAdaptTableB1", 4, TeskBlockKind::None, false, 41, 'C'},
    {42, "ReadOBDAdaptTableB2", 4, TeskBlockKind::None, false, 42, 'C'},
    {43, "WriteOBDAdaptTableB1", 0, TeskBlockKind::None, true, 41, 'C'},
    {44, "WriteOBDAdaptTableB2", 0, TeskBlockKind::None, true, 42, 'C'},
    {46, "ChangeBaudRate", 5, TeskBlockKind::None, false, 46, 'F'},
    {47, "ReadConfigRGBPanel", 4, TeskBlockKind::None, false, 47, 'J'},
    {48, "WriteConfigRGBPanel", 0, TeskBlockKind::None, true, 47, 'J'},
}};

// The table row of a code, or nullptr for an unused code.
const TeskCommandInfo* FindTeskCommand(uint8_t code);

// The answer byte by which the device accepts a bootloader jump or a baud-rate change.
inline constexpr uint8_t kTeskAccepted = 0xA5;

// ---- actions (command 4) ----------------------------------------------------------------

enum TDoActionTesk : uint8_t {
    doACT_UNKNOWN = 0,
    doACT_APP_autoCalibration_START,
    doACT_APP_autoCalibration_STOP,
    doACT_APP_autoSetup_START,
    doACT_APP_autoSetup_STOP,
    doACT_APP_autoVerification_START,
    doACT_APP_autoVerification_STOP,
    doACT_APP_toGasWithConditions,
    doACT_APP_toPetrolImmediately,
    doACT_APP_toGasImmediately,
    doACT_APP_toPetrolSequentially,
    doACT_APP_clearMapPetrol,
    doACT_APP_clearMapGas,
    doACT_APP_clearAllErrors,
    doACT_APP_resetEepromFirmware,
    doACT_APP_clearAllPetrolRpmMaps,
    doACT_APP_clearAllGasRpmMaps,
    doACT_APP_mapAdaptation_START,
    doACT_APP_mapAdaptation_STOP,
    doACT_APP_clearMapAdaptationB1,
    doACT_APP_clearMapAdaptationB2,
    doACT_APP_gasInjectorsTest_START,
    doACT_APP_gasInjectorsTest_STOP,
    doACT_APP_setGasEmulatorState,
    doACT_APP_setGasValveState,
    doACT_APP_clearNumberOfEmergencyStarts,
    doACT_APP_clearNumberOfResets,
    doACT_APP_clearRealHighestTempPCBerature,
    doACT_APP_lockDevice,
    doACT_APP_unLockDevice,
    doACT_APP_recalculatePsysCorrs,
    doACT_APP_readSoftwareMarkers,
    doACT_APP_writeSoftwareMarkers,
    doACT_APP_autoSetupWithAutoCalibration_START,
    doACT_APP_setGasTransistorEmulatorState,
    doACT_APP_buzzerBeep,
    doACT_APP_setNextInspection,
    doACT_APP_clearOBDAdaptTableB1,
    doACT_APP_clearOBDAdaptTableB2,
    doACT_APP_GET_STATE,
    doACT_APP_TEST_MODE_INIT_1,
    doACT_APP_TEST_MODE_INIT_2,
    doACT_APP_TEST_MODE_INIT_3,
    doACT_APP_TEST_MODE_REQUEST,
    doACT_APP_TEST_MODE_EXIT,
    doACT_APP_setGasRelayEmulatorState,
    doACT_APP_getGasRelayEmulatorState,
    doACT_APP_determineCamshaftRpmDivider,
    doACT_APP_getRpmWithoutAverage,
    doACT_APP_enableGasLevelSensCalibrMode,
    doACT_APP_blockReturnUartTo9600,
    doACT_APP_allowReturnUartTo9600,
    doACT_APP_clearDebugCounters1,
    doACT_APP_clearDebugCounters2,
    doACT_APP_panelRGB_testLedBright,
    doACT_APP_panelRGB_testLedDark,
    doACT_APP_panelRGB_getInfo,
    doACT_APP_detectIgnitionSequence,
};
inline constexpr int kTeskActionCount = 57;

// How the device's answer to an action is judged.
enum class TeskActionAnswer : uint8_t {
    Plain,            // any long enough answer succeeds
    Accepted,         // answer byte 4 = 0xA5
    Lock,             // raises the manager's lock refresh
    Unlock,           // raises the lock refresh; answer byte 4 = 0 succeeds
    SoftwareMarkers,  // answer byte 4 is the markers byte
    GetState,         // test-mode state in bytes 7..13
    TestMode,         // answer byte 4 is the test-mode result
    GetRelayEmulator, // answer byte 4 is the relay emulator mask
    GetRpm,           // answer bytes 4-5 are the engine speed without averaging
    PanelInfo,        // driver panel information in bytes 4..14
};

// What a request carries after the action byte.
enum class TeskActionPayload : uint8_t {
    None,
    AutoCalibration,    // offset, options, minimum time
    CylindersMask,      // gas injector test cylinders
    EmulatorsMask,      // RealEmulatorsOnOffMask
    ValvePin,           // RealValvePin
    LockCode,           // DeviceLockCode
    SoftwareMarkers,    // SoftwareMarkers
    TransistorEmulator, // RealTransistorEmulatorOnOffMask
    NextInspection,     // InspectionTimeDistRatio, NextInspectionDistance
    RelayEmulatorMask,  // RelayEmulatorOnOffMask of the module
    CamshaftRpm,        // SetRpmFromCamshaft
};

struct TeskActionInfo {
    TDoActionTesk action;
    const char* name;
    uint8_t requestLength;
    TeskActionPayload payload;
    uint8_t answerMinLength; // total answer length the decoder needs, check byte included
    TeskActionAnswer answer;
    const char* errorTag;    // the word in braces of the decoder's error line
};

// The row of an action; nullptr for doACT_UNKNOWN and codes above 57.
const TeskActionInfo* FindTeskAction(int action);
const std::array<TeskActionInfo, kTeskActionCount>& TeskActions();

// A new request of a command: start byte, length, code, block number for block commands, the
// rest 0 (the payload is filled by the caller, the check byte by the protocol). Commands whose
// length comes from their encoder start as the bare 4- or 5-byte header.
std::vector<uint8_t> NewTeskRequest(uint8_t startByte, const TeskCommandInfo& entry, int block = -1);

// Values an action request may carry; the module fills what the action needs.
struct TeskActionInputs {
    double initialOffsetMs = 0;   // AutoCalibrationParams.InitialOffset
    double minInjTimeMs = 0;      // AutoCalibrationParams.MinInjTime
    bool allCylinders = false;    // AutoCalibrationParams.OptionAllCylinders
    bool mazdaCar = false;        // AutoCalibrationParams.OptionMazdaCar
    uint8_t payloadByte = 0;      // the one-byte payloads (masks, valve pin, markers)
    uint16_t payloadWord = 0;     // lock code, camshaft rpm
    uint8_t inspectionRatio = 0;  // raw byte of InspectionTimeDistRatio
    std::array<uint8_t, 2> nextInspectionDistance{}; // raw bytes of NextInspectionDistance
};

// Resizes the request to the action's length (byte 1 follows) and writes the payload from byte 4.
// Returns an empty text on success; otherwise the reason the request must not be sent (a value
// that does not fit its field), and the request is left as it was.
std::string PrepareDoActionPayload(const TeskActionInfo& entry, const TeskActionInputs& in,
                                   std::vector<uint8_t>& request);

// Ticks of 1/187 ms truncated, as the auto-calibration payload carries them; nullopt when the
// time does not fit 16 bits unsigned.
std::optional<uint16_t> CalibrationTicks(double milliseconds);

} // namespace tesk

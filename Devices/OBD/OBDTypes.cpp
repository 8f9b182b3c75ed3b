/*
 * Holds the OBD function's name tables and the trouble-code formatter. Each table is a
 * function-local static, built on the first call and then returned by reference, so callers index
 * the same strings by flag, PID or protocol number. Only the PID table is assembled step by step,
 * by a running index. The trouble-code text is computed from the code word alone.
 */
#include "OBD/OBDTypes.h"

#include "Services/Format.h"

namespace tesk {

const std::array<std::string, kOBDFlagCount>& OBDFlagNames()
{
    // Entry n names flag n; entry 0 stands for the missing bit, so flag numbers and indexes stay
    // equal.
    static const std::array<std::string, kOBDFlagCount> names = {
        "INVALID_00", "isAllowToUse", "isRequestToDetectProtocol", "isRequestToBreakDetectProtocol",
        "isRequestToConnect", "isRequestToDisconnect", "isSystemConnected", "isWaitingForTimeout",
        "isCanFlowControl", "isDataReadyTo", "isDataReadyFrom", "isFirstReading", "isSecondReading",
        "isReadErrorsFinished", "isRequestClearTroubleCodes", "isRequestReadTroubleCodes",
        "isRequestReadPendingTroubleCodes", "isRequestReadFreezeFrame", "isTroubleCodes", "isCheckEngine",
        "isFreezeFrame", "isInitInProgress", "isConnectionResumed", "isSendingInProgress", "isSendingRequest",
        "isClearErrorsFinished", "isReceivedByte", "isUnknownAction", "isUnknownProtocol",
        "isUnknownAddressing", "isUnknownIDorAddress", "isConnectionBroken", "isDelayConnect"};
    return names;
}

namespace {

std::array<std::string, kOBDPidCount> BuildPidNames()
{
    std::array<std::string, kOBDPidCount> n;
    // Covers PIDs 0x00 to 0x23 in order, 36 names, so the running index reaches 0x24 for the first
    // UEGO voltage.
    const char* fixed[] = {
        "INVALID_00", "getNumberOfTroubleCodes", "UNAVAILABLE_02", "getFuelSystemStatus", "readCalculatedEngineLoad",
        "readEngineCoolantTemperature", "readShortTermFuelTrimBank1", "readLongTermFuelTrimBank1",
        "readShortTermFuelTrimBank2", "readLongTermFuelTrimBank2", "readFuelPressure", "readIntakeManifoldPressure",
        "readEngineRPM", "readVehicleSpeed", "readTimingAdvance", "readIntakeAirTemperature", "readMafAirFlow",
        "readAbsoluteThrottleSensorPosition", "getSecondaryAirStatus", "getOxygenSensorLocations",
        "readOxygenSensorVoltageBank1Sensor1", "readOxygenSensorVoltageBank1Sensor2",
        "readOxygenSensorVoltageBank1Sensor3", "readOxygenSensorVoltageBank1Sensor4",
        "readOxygenSensorVoltageBank2Sensor1", "readOxygenSensorVoltageBank2Sensor2",
        "readOxygenSensorVoltageBank2Sensor3", "readOxygenSensorVoltageBank2Sensor4", "getDesignOBDRequirements",
        "getAlternateOxygenSensorLocations", "getAuxilliaryInputStatus", "readRunTimeSinceEngineStart",
        "getCarPIDs_20", "readDistanceTraveledWithMILon", "readFuelRailPressure", "readFuelRailPressureDiesel"};
    // Each later block continues where the previous one left pid: voltages 0x24..0x2B, eight names
    // 0x2C..0x33, currents 0x34..0x3B, twenty names 0x3C..0x4F.
    int pid = 0;
    for (const char* name : fixed) n[pid++] = name;
    for (int i = 1; i <= 8; ++i) n[pid++] = Format("readOxygenSensorUEGOVoltage%d", {i});
    for (const char* name : {"readCommandedEGR", "readEGRerror", "readCommandedEvaporativePurge", "readFuelLevelInput",
                             "readNrOfWarmUpsSinceCodesCleared", "readDistanceTraveledSinceCodesCleared",
                             "readEvapSystemVaporPressure", "readBarometricPressure"})
        n[pid++] = name;
    for (int i = 1; i <= 8; ++i) n[pid++] = Format("readOxygenSensorUEGOCurrent%d", {i});
    for (const char* name :
         {"readCatalystTemperatureBank1Sensor1", "readCatalystTemperatureBank2Sensor1",
          "readCatalystTemperatureBank1Sensor2", "readCatalystTemperatureBank2Sensor2", "getCarPIDs_40",
          "getMonitorStatusThisDriveCycle", "readControlModuleVoltage", "readAbsoluteLoadValue",
          "readCommandEquivalenceRatio", "readRelativeThrottlePosition", "readAmbientAirTemperature",
          "readAbsoluteThrottlePositionB", "readAbsoluteThrottlePositionC", "readAcceleratorPedalPositionD",
          "readAcceleratorPedalPositionE", "readAcceleratorPedalPositionF", "readCommandedThrottleActuator",
          "readTimeRunWithMilOn", "readTimeSinceTroubleCodesCleared", "readFuelType"})
        n[pid++] = name;
    // Fills the remaining entries up to 0x5F with generated placeholder names; pid is 0x50 when
    // this loop starts.
    for (; pid < 0x60; ++pid) n[pid] = Format("UNKNOWN_%.2X", {pid});
    // Set after the fill loop, which stops below 0x60; the 0x52 entry likewise has to follow the
    // loop, or the loop would replace it.
    n[0x60] = "getCarPIDs_60";
    // The ethanol percentage is PID 0x52, where the readings' display gate looks for it.
    n[0x52] = "ReadEthanolFuelPercent";
    return n;
}

} // namespace

const std::array<std::string, kOBDPidCount>& OBDPidNames()
{
    // Initialised once, on the first call; the language makes concurrent first calls wait for that
    // initialisation.
    static const std::array<std::string, kOBDPidCount> names = BuildPidNames();
    return names;
}

const std::array<std::string, kOBDProtocolCount>& OBDProtocolNames()
{
    // The index is the protocol number; 0 is the unknown protocol.
    static const std::array<std::string, kOBDProtocolCount> names = {
        "UNKNOWN", "ISO9141", "KWP2000slow", "KWP2000fast", "CAN_11_500k", "CAN_29_500k", "CAN_11_250k", "CAN_29_250k"};
    return names;
}

const std::array<std::string, 12>& OBDPidByteSuffixes()
{
    // Entry k names map byte k; the ends are PIDs in hexadecimal, so 09to10 covers 0x09..0x10.
    static const std::array<std::string, 12> names = {"01to08", "09to10", "11to18", "19to20", "21to28", "29to30",
                                                      "31to38", "39to40", "41to48", "49to50", "51to58", "59to60"};
    return names;
}

std::string OBDTroubleCodeText(uint16_t code)
{
    if (code == 0) return {};
    static constexpr char kLetters[] = {'P', 'C', 'B', 'U'};
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The top two bits pick the letter: 0xC100 >> 14 is 3, which gives U.
    std::string text(1, kLetters[code >> 14]);
    // The first digit takes only bits 13-12 (mask 3) and the next three a full nibble each: 0x0133
    // gives P, 0, 1, 3, 3, that is P0133.
    for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(code >> shift) & (shift == 12 ? 0x3 : 0xF)];
    return text;
}

} // namespace tesk

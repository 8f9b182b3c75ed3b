/*
 * Builds the OBD device state. Field tables describe the readings, extended readings and
 * trouble-code answers, and the state creates its variables from them. It decodes controller
 * answer frames into those variables, encodes and decodes the settings block, and supplies text
 * and colour handlers for display. The constructor's order matters: CreateAllows must run before
 * CreateReadings, which indexes FAllows. InstallTexts must run last, because it needs FPIDs and
 * FPidOf filled by every CreateReadings call. Decoding walks a table against an answer from offset
 * 3 and asks a release predicate which fields are present. RefreshGatedTexts reformats the gated
 * texts only when a snapshot of their inputs changes.
 */
#include "OBD/OBDDevState.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Link/AnswerReader.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Services/TranslationContext.h"
#include "Services/TranslationMark.h"

namespace tesk {

namespace {

using K = TOBDKind;
using C = TOBDConv;

// Each entry gives name, kind, byte size, release gate, PID, conversion, unit and display format.
// The entries follow the answer's byte order, because DecodeFields reads them one after another
// from offset 3. Entries gated to later releases sit at the end, so older answers, which lack
// them, still line up. Both fuel-status bytes are gated by PID 0x03, and OBDRPM is a Word whose
// Rpm conversion stores an integer.
constexpr TOBDField kReadings[] = {
    {"OBDFlags1", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDFlags2", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDFlags3", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDFlags4", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDactionMain", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDactionDetect", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDactionConnecting", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDactionConnected", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDstateClearErrors", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDstateReadTroubleCodes", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDstateReadPendingTroubleCodes", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDstateReadFreezeFrame", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDactualProtocol", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDnumberOfControllers", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDerrorProtocolCode", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDPIDs01to08", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDPIDs09to10", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDPIDs11to18", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDPIDs19to20", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDPIDs21to28", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDPIDs29to30", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDPIDs31to38", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDPIDs39to40", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDnumberOfTroubleCodes", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDStFtB1", K::Double, 1, kOBDAny, 0x06, C::Trim, "%", "%.1f"},
    {"OBDLtFtB1", K::Double, 1, kOBDAny, 0x07, C::Trim, "%", "%.1f"},
    {"OBDStFtB2", K::Double, 1, kOBDAny, 0x08, C::Trim, "%", "%.1f"},
    {"OBDLtFtB2", K::Double, 1, kOBDAny, 0x09, C::Trim, "%", "%.1f"},
    {"OBDRPM", K::Word, 2, kOBDAny, 0x0C, C::Rpm, "r/min", nullptr},
    {"OBDSpeed", K::Double, 1, kOBDAny, 0x0D, C::Raw, "km/h", nullptr},
    {"OBDLoad", K::Double, 1, kOBDAny, 0x04, C::Percent255, "%", nullptr},
    {"OBDCoolantTemp", K::Double, 1, kOBDAny, 0x05, C::Minus40, "C.deg", nullptr},
    {"OBDMAP", K::Double, 1, kOBDAny, 0x0B, C::Div100, "bar", nullptr},
    {"OBDTimingAdvance", K::Double, 1, kOBDAny, 0x0E, C::Timing, "deg", nullptr},
    {"OBDIntakeAirTemp", K::Double, 1, kOBDAny, 0x0F, C::Minus40, "C.deg", nullptr},
    {"OBDMAF", K::Double, 2, kOBDAny, 0x10, C::Div100, "g/sec", nullptr},
    {"OBDAbslThrottlePos", K::Double, 1, kOBDAny, 0x11, C::Percent255, "%", nullptr},
    {"OBDFuelSystemStatusB1", K::Byte, 1, kOBDAny, 0x03, C::None, "", nullptr},
    {"OBDFuelSystemStatusB2", K::Byte, 1, kOBDAny, 0x03, C::None, "", nullptr},
    {"OBDLambda1B1", K::OBDDouble, 1, kOBDAny, 0x14, C::LambdaV, "V", nullptr},
    {"OBDLambda2B1", K::OBDDouble, 1, kOBDAny, 0x15, C::LambdaV, "V", nullptr},
    {"OBDLambda1B2", K::OBDDouble, 1, kOBDAny, 0x18, C::LambdaV, "V", nullptr},
    {"OBDLambda2B2", K::OBDDouble, 1, kOBDAny, 0x19, C::LambdaV, "V", nullptr},
    {"OBDLambdaUEGOCurrent1Ratio", K::OBDDouble, 2, kOBDAny, 0x34, C::UegoRatio, "lam", nullptr},
    {"OBDLambdaUEGOCurrent1", K::OBDDouble, 2, kOBDAny, 0x34, C::UegoCurrent, "mA", nullptr},
    {"OBDLambdaUEGOCurrent5Ratio", K::OBDDouble, 2, kOBDAny, 0x38, C::UegoRatio, "lam", nullptr},
    {"OBDLambdaUEGOCurrent5", K::OBDDouble, 2, kOBDAny, 0x38, C::UegoCurrent, "mA", nullptr},
    {"OBDDistanceTraveledWithMILon", K::Word, 2, kOBDAny, 0x21, C::None, "km", nullptr},
    {"OBDversion", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDdelayConnectCounter", K::Double, 2, kOBDAny, 0, C::DelayCounter, "", "%.0f"},
    {"OBDnrOfInitErrors", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDnrOfSendControlFrameErrors", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDnrOfRecvControlFrameErrors", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDhelper1", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDPIDs41to48", K::Bits, 1, kOBDRelDB, 0, C::None, "", nullptr},
    {"OBDPIDs49to50", K::Bits, 1, kOBDRelDB, 0, C::None, "", nullptr},
    {"OBDPIDs51to58", K::Bits, 1, kOBDRelDB, 0, C::None, "", nullptr},
    {"OBDPIDs59to60", K::Bits, 1, kOBDRelDB, 0, C::None, "", nullptr},
    {"OBDFuelPressure", K::Double, 1, kOBDRelDB, 0x0A, C::FuelPressure, "bar", nullptr},
    {"OBDFuelRailPressure", K::Double, 2, kOBDRelDB, 0x22, C::RailPressure, "bar", nullptr},
    {"OBDFuelRailPressureDiesel", K::Double, 2, kOBDRelDB, 0x23, C::RailDiesel, "bar", nullptr},
    {"OBDBarometricPressure", K::Double, 1, kOBDRelDB, 0x33, C::Div100, "bar", nullptr},
    {"OBDEthanolFuelPerc", K::Double, 1, kOBDRelKE, 0x52, C::Percent255, "%", nullptr},
};

// In CreateReadings, any entry whose gate's tesk is not above 'A' still gets the DB release as its
// minimum version, because this table belongs to the extended section. The JD-gated bytes are
// decoded as zeros when DecodeFields is called with zeroGated, and OBDPayloadLength counts them
// when gatedSkipped is set.
constexpr TOBDField kExtdReadings[] = {
    {"OBDRunTimeSinceEngineStart", K::Double, 2, kOBDAny, 0x1F, C::Raw, "sec", "%.0f"},
    {"OBDLambdaUEGOVoltage1Ratio", K::OBDDouble, 2, kOBDAny, 0x24, C::UegoRatio, "lam", nullptr},
    {"OBDLambdaUEGOVoltage1", K::OBDDouble, 2, kOBDAny, 0x24, C::UegoVoltage, "V", nullptr},
    {"OBDLambdaUEGOVoltage5Ratio", K::OBDDouble, 2, kOBDAny, 0x28, C::UegoRatio, "lam", nullptr},
    {"OBDLambdaUEGOVoltage5", K::OBDDouble, 2, kOBDAny, 0x28, C::UegoVoltage, "V", nullptr},
    {"OBDCommandedEGR", K::Double, 1, kOBDAny, 0x2C, C::Percent255, "%", nullptr},
    {"OBDErrorEGR", K::Double, 1, kOBDAny, 0x2D, C::EgrError, "%", nullptr},
    {"OBDCommandedEvaporativePurge", K::Double, 1, kOBDAny, 0x2E, C::Percent255, "%", nullptr},
    {"OBDFuelLevelInput", K::Double, 1, kOBDAny, 0x2F, C::Percent255, "%", nullptr},
    {"OBDNumberOfWarmUpsSinceCodesCleared", K::Double, 1, kOBDAny, 0x30, C::Raw, "", "%.0f"},
    {"OBDDistanceTraveledSinceCodesCleared", K::Double, 2, kOBDAny, 0x31, C::Raw, "km", "%.0f"},
    {"OBDEvapSystemVaporPressure", K::Double, 2, kOBDAny, 0x32, C::Evap, "Pa", nullptr},
    {"OBDCatalystTemperatureBank1Sensor1", K::Double, 2, kOBDAny, 0x3C, C::Catalyst, "C.deg", nullptr},
    {"OBDCatalystTemperatureBank2Sensor1", K::Double, 2, kOBDAny, 0x3D, C::Catalyst, "C.deg", nullptr},
    {"OBDCatalystTemperatureBank1Sensor2", K::Double, 2, kOBDAny, 0x3E, C::Catalyst, "C.deg", nullptr},
    {"OBDCatalystTemperatureBank2Sensor2", K::Double, 2, kOBDAny, 0x3F, C::Catalyst, "C.deg", nullptr},
    {"OBDControlModuleVoltage", K::Double, 2, kOBDAny, 0x42, C::Div1000, "V", nullptr},
    {"OBDAbsoluteLoadValue", K::Double, 2, kOBDAny, 0x43, C::Percent255, "%", nullptr},
    {"OBDCommandedEquivalenceRatio", K::Double, 2, kOBDAny, 0x44, C::UegoRatio, "", nullptr},
    {"OBDRelativeThrottlePosition", K::Double, 1, kOBDAny, 0x45, C::Percent255, "%", nullptr},
    {"OBDAmbientAirTemperature", K::Double, 1, kOBDAny, 0x46, C::Minus40, "C.deg", nullptr},
    {"OBDAbsoluteThrottlePositionB", K::Double, 1, kOBDAny, 0x47, C::Percent255, "%", nullptr},
    {"OBDAbsoluteThrottlePositionC", K::Double, 1, kOBDAny, 0x48, C::Percent255, "%", nullptr},
    {"OBDAcceleratorPedalPositionD", K::Double, 1, kOBDAny, 0x49, C::Percent255, "%", nullptr},
    {"OBDAcceleratorPedalPositionE", K::Double, 1, kOBDAny, 0x4A, C::Percent255, "%", nullptr},
    {"OBDAcceleratorPedalPositionF", K::Double, 1, kOBDAny, 0x4B, C::Percent255, "%", nullptr},
    {"OBDCommandedThrottleActuator", K::Double, 1, kOBDAny, 0x4C, C::Percent255, "%", nullptr},
    {"OBDTimeRunMILon", K::Double, 2, kOBDAny, 0x4D, C::Raw, "min", "%.0f"},
    {"OBDTimeSinceTroubleCodesCleared", K::Double, 2, kOBDAny, 0x4E, C::Raw, "min", "%.0f"},
    // From here on the automatic clearing's data; the first four exist in every answer.
    {"OBDAutoClrErrsFlags", K::Bits, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDAutoClearErrorsState", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDAutoClearErrorsCountERR", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDAutoClearErrorsCountOK", K::Byte, 1, kOBDAny, 0, C::None, "", nullptr},
    {"OBDACEcntUserTable1", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntUserTable2", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntUserTable3", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntUserTable4", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntUserTable5", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntSaveTable1", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntSaveTable2", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntSaveTable3", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEsaveTable1", K::Word, 2, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEsaveTable2", K::Word, 2, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEsaveTable3", K::Word, 2, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDonBoardTestInfo__[1]", K::Byte, 1, kOBDRelFC, 0, C::None, "", nullptr},
    {"OBDonBoardTestInfo__[2]", K::Byte, 1, kOBDRelFC, 0, C::None, "", nullptr},
    {"OBDonBoardTestInfo__[3]", K::Byte, 1, kOBDRelFC, 0, C::None, "", nullptr},
    {"OBDACEcntSaveTable4", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntSaveTable5", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntSaveTable6", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntSaveTable7", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEsaveTable4", K::Word, 2, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEsaveTable5", K::Word, 2, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEsaveTable6", K::Word, 2, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEsaveTable7", K::Word, 2, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACESaveTableIndex", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntUserTable6", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntUserTable7", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntUserTable8", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntUserTable9", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
    {"OBDACEcntUserTable10", K::Byte, 1, kOBDRelJD, 0, C::None, "", nullptr},
};

// The trouble-code answer (0xB2): seven recorded codes, seven pending codes, one freeze frame.
const std::vector<TOBDField>& ErrorsFields()
{
    // Built once on first call, so every caller shares the same storage. ResolvedFields depends on
    // that, because it identifies this table by its data pointer.
    static const std::vector<TOBDField> fields = [] {
        // Static because each TOBDField keeps only c_str() pointers into these strings, and a
        // local vector would leave them dangling. All names are pushed before any pointer is
        // taken, so no later reallocation moves them.
        static std::vector<std::string> names;
        std::vector<TOBDField> f;
        // Fourteen names in answer order: OBDRecordedError_0..6, then OBDPendingError_0..6.
        for (const char* kind : {"OBDRecordedError_", "OBDPendingError_"})
            for (int i = 0; i < 7; ++i) names.push_back(kind + std::to_string(i));
        // Each code is a two-byte Word, so the codes take 28 bytes before the freeze frame starts.
        for (const std::string& n : names) f.push_back({n.c_str(), K::Word, 2, kOBDAny, 0, C::None, "", nullptr});
        static const TOBDField frame[] = {
            {"OBDFreezeFrame_0_ErrorCode", K::Word, 2, kOBDAny, 0, C::None, "", nullptr},
            // The status texts are gated like the live fuel status; the frame's values are not.
            {"OBDFreezeFrame_0_FuelSysStatB1", K::Byte, 1, kOBDAny, 0x03, C::None, "", nullptr},
            {"OBDFreezeFrame_0_FuelSysStatB2", K::Byte, 1, kOBDAny, 0x03, C::None, "", nullptr},
            {"OBDFreezeFrame_0_Load", K::Double, 1, kOBDAny, 0, C::Percent255, "%", nullptr},
            {"OBDFreezeFrame_0_CoolantTemp", K::Double, 1, kOBDAny, 0, C::Minus40, "C.deg", nullptr},
            {"OBDFreezeFrame_0_StFtB1", K::Double, 1, kOBDAny, 0, C::Trim, "%", nullptr},
            {"OBDFreezeFrame_0_LtFtB1", K::Double, 1, kOBDAny, 0, C::Trim, "%", nullptr},
            {"OBDFreezeFrame_0_StFtB2", K::Double, 1, kOBDAny, 0, C::Trim, "%", nullptr},
            {"OBDFreezeFrame_0_LtFtB2", K::Double, 1, kOBDAny, 0, C::Trim, "%", nullptr},
            {"OBDFreezeFrame_0_MAP", K::Double, 1, kOBDAny, 0, C::Div100, "bar", nullptr},
            {"OBDFreezeFrame_0_RPM", K::Word, 2, kOBDAny, 0, C::Rpm, "r/min", nullptr},
            {"OBDFreezeFrame_0_Speed", K::Double, 1, kOBDAny, 0, C::Raw, "km/h", nullptr},
        };
        // The freeze-frame fields follow the codes, which matches their position in the answer.
        f.insert(f.end(), std::begin(frame), std::end(frame));
        return f;
    }();
    return fields;
}

// Label, hint and the second display's label and hint of the described readings.
struct TOBDTexts {
    // Compared with TOBDField::name by FindTexts. Only readings listed here get a label and a
    // hint.
    const char* name;
    const char* desc;
    const char* hint;
    // An empty string means there is no second display text, and CreateReadings then leaves that
    // text unset.
    const char* dblDesc;
    const char* dblHint;
};

// Appended only to hints that open with <p>. It closes the paragraph and adds the colour legend
// that FuelStatusColor uses: open-loop values are teal and closed-loop values are green.
#define OBD_LOOP "<br></p>GREEN - Closed loop<br>TEAL - Open loop<br>RED - Error"
// Order does not matter, since FindTexts scans the whole table. A reading without an entry simply
// gets no texts.
constexpr TOBDTexts kTexts[] = {
    {"OBDStFtB1", " STFT B1", "Short term fuel trim (STFT) - Bank 1", " STFT",
     "<p>Short term fuel trim (STFT) - Bank 1 / Bank 2" OBD_LOOP},
    {"OBDLtFtB1", " LTFT B1", "Long term fuel trim (LTFT) - Bank 1", " LTFT",
     "<p>Long term fuel trim (LTFT) - Bank 1 / Bank 2" OBD_LOOP},
    {"OBDStFtB2", " STFT B2", "Short term fuel trim (STFT) - Bank 2", " STFT B1/B2",
     "Short term fuel trim (STFT) - Bank 1 / Bank 2"},
    {"OBDLtFtB2", " LTFT B2", "Long term fuel trim (LTFT) - Bank 2", " LTFT B1/B2",
     "Long term fuel trim (LTFT) - Bank 1 / Bank 2"},
    {"OBDRPM", " RPM", "Engine revolutions per minute", "", ""},
    {"OBDSpeed", "Speed", "Vehicle speed", "", ""},
    {"OBDLoad", "Load", "Calculated engine load value", "", ""},
    {"OBDCoolantTemp", "Coolant Temperature", "Engine coolant temperature", "", ""},
    {"OBDMAP", " MAP", "Absolute intake manifold pressure (MAP)", "", ""},
    {"OBDTimingAdvance", "Timing Advance", "Relative ignition timing advance for #1 cylinder", "", ""},
    {"OBDIntakeAirTemp", "Intake Air Temperature (IAT)", "Intake Air Temperature (IAT)", "", ""},
    {"OBDMAF", "Mass Air Flow (MAF)", "Mass Air Flow (MAF)", "", ""},
    {"OBDAbslThrottlePos", "Throttle Position Sensor (TPS)", "Throttle Position Sensor (TPS)", "", ""},
    {"OBDFuelSystemStatusB1", "Fuel status B1", "Fuel System Status - Bank 1", "", ""},
    {"OBDFuelSystemStatusB2", "Fuel status B2", "Fuel System Status - Bank 2", "", ""},
    {"OBDLambda1B1", " Lambda1 B1", "Oxygen sensor voltage (Lambda1) - Bank 1", " Lam1",
     "<p>Oxygen sensor voltage (Lambda1) - Bank 1 / Bank 2" OBD_LOOP},
    {"OBDLambda2B1", " Lambda2 B1", "Oxygen sensor voltage (Lambda2) - Bank 1", " Lam2",
     "<p>Oxygen sensor voltage (Lambda2) - Bank 1 / Bank 2" OBD_LOOP},
    {"OBDLambda1B2", " Lambda1 B2", "Oxygen sensor voltage (Lambda1) - Bank 2", " Lambda1 B1/B2",
     "Oxygen sensor voltage (Lambda1) - Bank 1 / Bank 2"},
    {"OBDLambda2B2", " Lambda2 B2", "Oxygen sensor voltage (Lambda2) - Bank 2", " Lambda2 B1/B2",
     "Oxygen sensor voltage (Lambda2) - Bank 1 / Bank 2"},
    {"OBDLambdaUEGOCurrent1Ratio", " UEGO (lambda) B1", "Wide band oxygen sensor (lambda) - Bank 1", " UEGO",
     "Wide band oxygen sensor (lambda) - Bank 1 / Bank 2"},
    {"OBDLambdaUEGOCurrent1", " UEGO (current) B1", "Wide band oxygen sensor (current) - Bank 1", " UEGO-I B1/B2",
     "Wide band oxygen sensor (current) - Bank 1 / Bank 2"},
    {"OBDLambdaUEGOCurrent5Ratio", " UEGO (lambda) B2", "Wide band oxygen sensor (lambda) - Bank 2", " UEGO B1/B2",
     "Wide band oxygen sensor (lambda) - Bank 1 / Bank 2"},
    {"OBDLambdaUEGOCurrent5", " UEGO (current) B2", "Wide band oxygen sensor (current) - Bank 2", " UEGO-I B1/B2",
     "Wide band oxygen sensor (current) - Bank 1 / Bank 2"},
    {"OBDFuelPressure", " Fuel Pressure", "Fuel Pressure", "", ""},
    {"OBDFuelRailPressure", " Fuel Rail Pressure", "Fuel Rail Pressure", "", ""},
    {"OBDFuelRailPressureDiesel", "Rail press.", "Fuel Rail Pressure (diesel)", "", ""},
    {"OBDBarometricPressure", " Barometric Pressure", "Barometric Pressure", "", ""},
    {"OBDEthanolFuelPerc", "Ethanol", "Ethanol fuel percentage", "", ""},
    {"OBDLambdaUEGOVoltage1Ratio", " UEGO (lambda) B1", "Wide band oxygen sensor (lambda) - Bank 1", " UEGO",
     "Wide band oxygen sensor (lambda) - Bank 1 / Bank 2"},
    {"OBDLambdaUEGOVoltage1", " UEGO (voltage) B1", "Wide band oxygen sensor (voltage) - Bank 1", " UEGO-V B1/B2",
     "Wide band oxygen sensor (voltage) - Bank 1 / Bank 2"},
    {"OBDLambdaUEGOVoltage5Ratio", " UEGO (lambda) B2", "Wide band oxygen sensor (lambda) - Bank 2", " UEGO B1/B2",
     "Wide band oxygen sensor (lambda) - Bank 1 / Bank 2"},
    {"OBDLambdaUEGOVoltage5", " UEGO (voltage) B2", "Wide band oxygen sensor (voltage) - Bank 2", " UEGO-V B1/B2",
     "Wide band oxygen sensor (voltage) - Bank 1 / Bank 2"},
};
#undef OBD_LOOP

// Linear search that returns the first entry whose name equals the field name, or nullptr when
// there is none.
const TOBDTexts* FindTexts(std::string_view name)
{
    for (const TOBDTexts& t : kTexts)
        if (name == t.name) return &t;
    return nullptr;
}

// The first byte is the most significant. For example, {0x1A, 0xF8} gives 0x1AF8 = 6904. An empty
// span gives 0, and with more than four bytes the leading ones are shifted out.
uint32_t BigEndianOf(const TBytes& data)
{
    uint32_t raw = 0;
    for (uint8_t b : data) raw = (raw << 8) | b;
    return raw;
}

// RPM fields are Word variables, so they get an integer value: raw 6904 becomes 6904 / 4 = 1726.
// Every other conversion goes through OBDConvert and is stored as a double.
template <TOBDConv Conv>
void ConvertRaw(TVariable& v, TBytes& data)
{
    if constexpr (Conv == TOBDConv::Rpm)
        v.SetIntValue(static_cast<int32_t>(BigEndianOf(data) / 4));
    else
        v.SetDoubleValue(OBDConvert(Conv, BigEndianOf(data)));
}

// Turns the table's conversion tag into a raw-to-value handler. CreateReadings calls it only for
// tags other than None.
TRawValueConversion ConversionOf(TOBDConv conv)
{
    switch (conv) {
    case C::None: return nullptr;
    case C::Raw: return MakeHandler<&ConvertRaw<C::Raw>>();
    case C::Trim: return MakeHandler<&ConvertRaw<C::Trim>>();
    case C::Percent255: return MakeHandler<&ConvertRaw<C::Percent255>>();
    case C::Minus40: return MakeHandler<&ConvertRaw<C::Minus40>>();
    case C::Div100: return MakeHandler<&ConvertRaw<C::Div100>>();
    case C::Timing: return MakeHandler<&ConvertRaw<C::Timing>>();
    case C::Rpm: return MakeHandler<&ConvertRaw<C::Rpm>>();
    case C::LambdaV: return MakeHandler<&ConvertRaw<C::LambdaV>>();
    case C::UegoRatio: return MakeHandler<&ConvertRaw<C::UegoRatio>>();
    case C::UegoCurrent: return MakeHandler<&ConvertRaw<C::UegoCurrent>>();
    case C::UegoVoltage: return MakeHandler<&ConvertRaw<C::UegoVoltage>>();
    case C::DelayCounter: return MakeHandler<&ConvertRaw<C::DelayCounter>>();
    case C::FuelPressure: return MakeHandler<&ConvertRaw<C::FuelPressure>>();
    case C::RailPressure: return MakeHandler<&ConvertRaw<C::RailPressure>>();
    case C::RailDiesel: return MakeHandler<&ConvertRaw<C::RailDiesel>>();
    case C::EgrError: return MakeHandler<&ConvertRaw<C::EgrError>>();
    case C::Evap: return MakeHandler<&ConvertRaw<C::Evap>>();
    case C::Catalyst: return MakeHandler<&ConvertRaw<C::Catalyst>>();
    case C::Div1000: return MakeHandler<&ConvertRaw<C::Div1000>>();
    }
    // Reached only for a value outside the enumerators listed above.
    return nullptr;
}

// Settings values stored as a signed byte, and the controller's signed hundredths.
void SignedByteToValue(TVariable& v, TBytes& d) { v.SetDoubleValue(static_cast<int8_t>(d[0])); }
// The rounded value is clamped to -128..127 and stored as two's complement. For example, -3
// becomes 0xFD and 200 is clamped to 127, giving 0x7F.
void ValueToSignedByte(TVariable& v, TBytes& d)
{
    d[0] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp<int64_t>(RoundHalfEven(v.DoubleValue()), -128, 127)));
}
// Reads two big-endian bytes as signed hundredths. For example, 0xFF38 is -200, which gives -2.00.
void Hundredths16ToValue(TVariable& v, TBytes& d) { v.SetDoubleValue(static_cast<int16_t>(BigEndianOf(d)) / 100.0); }
// Writes the value as signed hundredths, clamped to the int16 range, high byte first. For example,
// 50.0 becomes 5000 = 0x1388, so d[0] = 0x13 and d[1] = 0x88. The buffer needs at least two bytes.
void ValueToHundredths16(TVariable& v, TBytes& d)
{
    const auto raw = static_cast<uint16_t>(
        static_cast<int16_t>(std::clamp<int64_t>(RoundHalfEven(v.DoubleValue() * 100), -32768, 32767)));
    d[0] = static_cast<uint8_t>(raw >> 8);
    d[1] = static_cast<uint8_t>(raw);
}

// The fields of an answer frame end before its check byte.
std::span<const uint8_t> WithoutCheck(std::span<const uint8_t> answer)
{
    // An empty answer is returned as it is, so no size underflow occurs.
    return answer.empty() ? answer : answer.first(answer.size() - 1);
}

// Defaults for the twelve allow bytes, in FAllows order. CreateAllows gates the last four, which
// are zero here, to the DB release.
constexpr uint8_t kAllowDefaults[12] = {0x27, 0xB0, 0x19, 0x80, 0x80, 0x00, 0x11, 0x00, 0, 0, 0, 0};

// Fills the %d placeholders of the debug name patterns through Format.
std::string Indexed(const char* pattern, int i) { return Format(pattern, {i}); }
std::string Indexed(const char* pattern, int i, int j) { return Format(pattern, {i, j}); }

constexpr const char* kDebugAddress = "OBDTEMPaddressOfControllers_ISO_KWP__[%d]";
constexpr const char* kDebugAvailable = "OBDTEMPavailablePIDs_00__[%d][%d]";
constexpr const char* kDebugCanIds = "OBDTEMPidOfControllers_CAN__[%d][%d]";
constexpr const char* kDebugPrefNr = "OBDpreferredNrOfIDstd_CAN__[%d]";
constexpr const char* kDebugPrefIso = "OBDpreferredAddresses_ISO_KWP__[%d]";
constexpr const char* kDebugPref29 = "OBDpreferredAddresses29bit_CAN__[%d]";
constexpr const char* kDebugId = "OBDidOfController_CAN__[%d]";
// OBDstatusTest is the last counter. DecodeDebugState also splits that byte into the last-sent
// mode and PID.
constexpr const char* kDebugCounters[] = {"OBDnumberOfSendingErrors", "OBDnumberOfTransmissionTimeout",
                                          "OBDliveCommandSize", "OBDliveCounter", "OBDstateReadLiveVar",
                                          "OBDstatusTest"};
constexpr const char* kDebugHelpers[] = {"OBDhelpVar1", "OBDhelpVar2", "OBDhelpVar3", "OBDhelpVar4",
                                         "OBDhelpVar5", "OBDaddressing", "OBDkw1", "OBDkw2"};

} // namespace

// The debug answer's byte order from offset 3, which differs from the creation order in
// CreateDebug. The list holds 12 + 3 + 12 + 3 + 1 + 2 + 4 + 3 + 1 + 6 + 8 + 2 + 47 = 104 names.
// OBDnrOfLastSentMODE and OBDnrOfLastSentPID are not in it, because they are derived.
const std::vector<std::string>& OBDDebugAnswerNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) n.push_back(Indexed(kDebugAvailable, i, j));
        for (int i = 0; i < 3; ++i) n.push_back(Indexed(kDebugAddress, i));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) n.push_back(Indexed(kDebugCanIds, i, j));
        for (int i = 0; i < 3; ++i) n.push_back(Indexed(kDebugPrefIso, i));
        n.push_back("OBDaddressOfController_ISO_KWP");
        for (int i = 0; i < 2; ++i) n.push_back(Indexed(kDebugPrefNr, i));
        for (int i = 0; i < 4; ++i) n.push_back(Indexed(kDebugId, i));
        for (int i = 0; i < 3; ++i) n.push_back(Indexed(kDebugPref29, i));
        n.push_back("OBDaddressID29bit_CAN");
        for (const char* c : kDebugCounters) n.push_back(c);
        for (const char* h : kDebugHelpers) n.push_back(h);
        for (int i = 1; i <= 2; ++i) n.push_back(Indexed("OBDLiveLEDs__[%d]", i));
        for (int i = 1; i <= 47; ++i) n.push_back(Indexed("OBDLiveCommandTable__[%d]", i));
        return n;
    }();
    return names;
}

// varName is a prefix such as "OBDFreezeFrame_0_", and each member is looked up by that prefix
// plus its suffix. The variables must already exist, so this runs after the trouble-code readings
// are created.
TOBDFreezeFrame::TOBDFreezeFrame(const TDevStateOBD& owner, const std::string& varName)
    : FErrorCode(&owner.As<TWordVariable>(varName + "ErrorCode")),
      FFuelSysStatB1(&owner.As<TByteVariable>(varName + "FuelSysStatB1")),
      FFuelSysStatB2(&owner.As<TByteVariable>(varName + "FuelSysStatB2")),
      FLoad(&owner.As<TDoubleVariable>(varName + "Load")),
      FCoolantTemp(&owner.As<TDoubleVariable>(varName + "CoolantTemp")),
      FStFtB1(&owner.As<TDoubleVariable>(varName + "StFtB1")),
      FLtFtB1(&owner.As<TDoubleVariable>(varName + "LtFtB1")),
      FStFtB2(&owner.As<TDoubleVariable>(varName + "StFtB2")),
      FLtFtB2(&owner.As<TDoubleVariable>(varName + "LtFtB2")),
      FMAP(&owner.As<TDoubleVariable>(varName + "MAP")),
      FRPM(&owner.As<TWordVariable>(varName + "RPM")),
      FSpeed(&owner.As<TDoubleVariable>(varName + "Speed"))
{
}

// These spans refer to static storage, so ResolvedFields can match them by data pointer and size.
std::span<const TOBDField> OBDReadingsFields() { return kReadings; }
std::span<const TOBDField> OBDExtdReadingsFields() { return kExtdReadings; }
std::span<const TOBDField> OBDErrorsFields() { return ErrorsFields(); }

// Examples: Trim 144 gives (144 - 128) * 100 / 128 = 12.5; Minus40 90 gives 50; Timing 136 gives
// 68 - 64 = 4; UegoCurrent 33024 gives 129 - 128 = 1.0; RailDiesel 0x0102 gives (2560 * 1 + 10 *
// 2) / 100 = 25.8; EgrError 128 gives 0. Rpm uses integer division, so 6905 gives 1726.
double OBDConvert(TOBDConv conv, uint32_t raw)
{
    const double r = raw;
    switch (conv) {
    case C::None:
    case C::Raw: return r;
    case C::Trim: return (r - 128) * 100 / 128;
    case C::Percent255: return r * 100 / 255;
    case C::Minus40: return r - 40;
    case C::Div100: return r / 100;
    case C::Timing: return r / 2 - 64;
    case C::Rpm: return static_cast<double>(raw / 4);
    case C::LambdaV: return r * 0.005;
    case C::UegoRatio: return r * 0.0000305;
    case C::UegoCurrent: return r / 256 - 128;
    case C::UegoVoltage: return r * 0.000122;
    case C::DelayCounter: return r * 2 / 1000;
    case C::FuelPressure: return r * 3 / 100;
    case C::RailPressure: return r * 0.079 / 100;
    case C::RailDiesel: return (2560.0 * (raw >> 8) + 10.0 * (raw & 0xFF)) / 100;
    case C::EgrError: return r * 0.78125 - 100;
    case C::Evap: return static_cast<double>(RoundHalfEven(r / 4 - 8192));
    case C::Catalyst: return r / 10 - 40;
    case C::Div1000: return r / 1000;
    }
    // Fallback for a tag outside the enum, which returns the raw number.
    return r;
}

// Sums the byte sizes of the fields whose release passes. With gatedSkipped, JD-gated fields also
// count when their release fails, matching DecodeFields with zeroGated, which still steps over
// their bytes.
size_t OBDPayloadLength(std::span<const TOBDField> fields, const std::function<bool(const TOBDRelease&)>& has,
                        bool gatedSkipped)
{
    size_t n = 0;
    for (const TOBDField& f : fields)
        if (has(f.since) || (gatedSkipped && f.since.tesk == kOBDRelJD.tesk)) n += f.size;
    return n;
}

// 18 is 2 | 16, so both closed-loop texts are joined. Zero gives untranslated dashes, and every
// value not listed gives "Unknown state".
std::string OBDFuelSystemStatusText(int value)
{
    switch (value) {
    case 0: return "-----";
    case 1: return _("Open loop");
    case 2: return _("Closed loop");
    case 4: return _("Open loop due to driving conditions");
    case 8: return _("Open loop due to detected system fault");
    case 16: return _("Closed loop but fault with at least one oxygen sensor");
    case 18: return _("Closed loop") + " / " + _("Closed loop but fault with at least one oxygen sensor");
    default: return _("Unknown state");
    }
}

// ---------------------------------------------------------------- TDevStateOBD

TDevStateOBD::TDevStateOBD(TGlobalDevState* parent) : TBaseDevState(parent)
{
    // Created first, because CreateReadings reads FAllows[byteIndex] for OBD-double readings that
    // have a PID.
    CreateAllows();
    // Also fills FPIDs (eight bitmap bytes here plus four DB-gated ones, giving twelve in FAllows
    // order) and the four FFlags bytes.
    CreateReadings(kReadings, snOBDReadings);
    CreateSettings();
    // Must come before the FRecorded, FPending and freeze-frame lookups below, which find these
    // variables by name.
    CreateReadings(ErrorsFields(), snOBDErrors);
    CreateReadings(kExtdReadings, snOBDExtdReadings);
    CreateDebug();
    for (int i = 0; i < kOBDTroubleCodeCount; ++i) {
        FRecorded.push_back(&As<TWordVariable>("OBDRecordedError_" + std::to_string(i)));
        FPending.push_back(&As<TWordVariable>("OBDPendingError_" + std::to_string(i)));
    }
    for (int i = 0; i < kOBDFreezeFrameCount; ++i)
        FFreezeFrames.emplace_back(*this, "OBDFreezeFrame_" + std::to_string(i) + "_");
    // Runs after all three tables are created, because it needs the complete FPIDs and every
    // FPidOf entry.
    InstallTexts();
    // Caches each table's variables in table order, so DecodeFields can index by position through
    // ResolvedFields instead of looking each name up.
    for (auto [fields, vars] : {std::pair{OBDReadingsFields(), &FReadingsVars},
                                std::pair{OBDExtdReadingsFields(), &FExtdReadingsVars},
                                std::pair{OBDErrorsFields(), &FErrorsVars}})
        for (const TOBDField& f : fields) vars->push_back(&Var(f.name));
}

// Every debug value is a byte variable with minimum version FC, except the two last-sent values,
// which use HC.
void TDevStateOBD::CreateDebug()
{
    const std::string fc = kOBDRelFC.Text();
    // Creates one debug byte, optionally shown as two hex digits, with the given minimum version.
    const auto add = [&](const std::string& n, bool hex, const std::string& since) {
        auto* v = NewVariable<TByteVariable>(MakeVariableName(snOBDDebug, n));
        if (hex) v->SetDisplayFormat("%.2x");
        v->SetMinimumVersion(since);
    };
    for (int i = 0; i < 3; ++i) {
        add(Indexed(kDebugAddress, i), true, fc);
        for (int j = 0; j < 4; ++j) {
            add(Indexed(kDebugAvailable, i, j), true, fc);
            add(Indexed(kDebugCanIds, i, j), true, fc);
        }
    }
    for (int i = 0; i < 2; ++i) add(Indexed(kDebugPrefNr, i), true, fc);
    for (int k = 0; k < 3; ++k) {
        add(Indexed(kDebugPrefIso, k), true, fc);
        add(Indexed(kDebugPref29, k), true, fc);
    }
    for (int i = 0; i < 4; ++i) add(Indexed(kDebugId, i), true, fc);
    add("OBDaddressOfController_ISO_KWP", true, fc);
    add("OBDaddressID29bit_CAN", true, fc);
    for (const char* c : kDebugCounters) add(c, false, fc);
    // These two are not in the debug answer; DecodeDebugState fills them from OBDstatusTest.
    add("OBDnrOfLastSentMODE", false, kOBDRelHC.Text());
    add("OBDnrOfLastSentPID", false, kOBDRelHC.Text());
    for (const char* h : kDebugHelpers) add(h, false, fc);
    for (int i = 1; i <= 2; ++i) add(Indexed("OBDLiveLEDs__[%d]", i), false, fc);
    for (int i = 1; i <= 47; ++i) add(Indexed("OBDLiveCommandTable__[%d]", i), true, fc);
    // FDebugAnswer follows the answer's byte order from OBDDebugAnswerNames, not the creation
    // order above.
    for (const std::string& n : OBDDebugAnswerNames()) FDebugAnswer.push_back(&Var(n));
}

// Name k takes the byte at offset 3 + k. Decoding stops at the first missing byte, so an answer
// with 50 bytes after the header sets the first 50 names and returns 50. Later values keep their
// old contents.
int TDevStateOBD::DecodeDebugState(std::span<const uint8_t> answer)
{
    const TAnswerReader reader(WithoutCheck(answer));
    int decoded = 0;
    for (size_t offset = 0; offset < FDebugAnswer.size(); ++offset) {
        if (!reader.Has(3 + offset)) break;
        const uint8_t b = reader.Byte(3 + offset);
        FDebugAnswer[offset]->SetIntValue(b);
        ++decoded;
        // The status byte also carries the last request sent: mode high, PID low.
        if (FDebugAnswer[offset]->Name() == "OBDstatusTest") {
            // For example, 0x31 gives mode 3 and PID 1.
            Var("OBDnrOfLastSentMODE").SetIntValue(b >> 4);
            Var("OBDnrOfLastSentPID").SetIntValue(b & 0x0F);
        }
    }
    return decoded;
}

// Throws out_of_range for an index outside the trouble-code count instead of reading past
// FRecorded.
TWordVariable& TDevStateOBD::GetOBDRecordedErrors(int index) const
{
    if (index < 0 || index >= kOBDTroubleCodeCount)
        throw std::out_of_range("GetOBDRecordedErrors: index " + std::to_string(index) + " outside 0..6");
    return *FRecorded[static_cast<size_t>(index)];
}

TWordVariable& TDevStateOBD::GetOBDPendingErrors(int index) const
{
    if (index < 0 || index >= kOBDTroubleCodeCount)
        throw std::out_of_range("GetOBDPendingErrors: index " + std::to_string(index) + " outside 0..6");
    return *FPending[static_cast<size_t>(index)];
}

const TOBDFreezeFrame& TDevStateOBD::GetOBDFreezeFrameTable(int index) const
{
    if (index < 0 || index >= kOBDFreezeFrameCount)
        throw std::out_of_range("GetOBDFreezeFrameTable: index " + std::to_string(index) + " outside 0..0");
    return FFreezeFrames[static_cast<size_t>(index)];
}

// Throws logic_error for an unknown name, so a misspelt lookup fails at once instead of returning
// null.
TVariable& TDevStateOBD::Var(std::string_view name) const
{
    if (TVariable* v = FindVariable(name)) return *v;
    throw std::logic_error("OBD variable \"" + std::string(name) + "\" does not exist");
}

// Twelve allow bytes, named with the PID byte suffixes and given defaults from kAllowDefaults.
// They are not persisted, and bytes 8 to 11 need the DB release.
void TDevStateOBD::CreateAllows()
{
    for (size_t k = 0; k < 12; ++k) {
        auto* v = NewVariable<TBoolByteVariable>(kParam, MakeVariableName(snOBDAllows, "OBDAllows" + OBDPidByteSuffixes()[k]),
                                                 static_cast<int32_t>(kAllowDefaults[k]));
        v->SetPersistable(false);
        if (k >= 8) v->SetMinimumVersion(kOBDRelDB.Text());
        FAllows.push_back(v);
    }
}

// Variables are created in table order. The section name only prefixes the variable name, while
// text lookup and FPidOf use the field itself.
void TDevStateOBD::CreateReadings(std::span<const TOBDField> fields, TSectionName section)
{
    for (const TOBDField& f : fields) {
        const std::string name = MakeVariableName(section, f.name);
        TVariable* v = nullptr;
        // The kind chooses the variable class. Double kinds also pass the byte size, since some
        // are one byte and some are two.
        switch (f.kind) {
        case K::Bits: v = NewVariable<TBoolByteVariable>(name, f.unit); break;
        case K::Byte: v = NewVariable<TByteVariable>(name, f.unit); break;
        case K::Word: v = NewVariable<TWordVariable>(name, f.unit); break;
        case K::Double: v = NewVariable<TDoubleVariable>(name, f.unit, f.size); break;
        case K::OBDDouble: v = NewVariable<TDoubleOBDVariable>(name, f.unit, f.size); break;
        }
        if (f.conv != C::None) v->SetOnRawToValue(ConversionOf(f.conv));
        if (f.format) v->SetDisplayFormat(f.format);
        // Extended readings are all from "D"/"B" unless a later gate is given.
        if (f.since.tesk > 'A') v->SetMinimumVersion(f.since.Text());
        else if (section == snOBDExtdReadings) v->SetMinimumVersion(kOBDRelDB.Text());
        if (const TOBDTexts* t = FindTexts(f.name)) {
            v->SetVarDesc(t->desc);
            v->SetVarHint(t->hint);
            if (*t->dblDesc) v->SetDblDesc(t->dblDesc);
            if (*t->dblHint) v->SetDblHint(t->dblHint);
        }
        // FPidOf marks the variable as PID-gated. OBD doubles are initialised here with their
        // allow byte and mask; the PID-bitmap variable is added later in InstallTexts, once FPIDs
        // is complete.
        if (f.pid) {
            FPidOf[v] = f.pid;
            if (auto* obd = dynamic_cast<TDoubleOBDVariable*>(v)) {
                const TOBDPidBit bit = OBDPidBit(f.pid);
                obd->Init(FAllows[bit.byteIndex], nullptr, bit.mask); // the PID byte is set below
            }
        }
        // Only the readings section feeds FPIDs and FFlags, so their indices match the allow byte
        // and flag byte positions.
        if (section == snOBDReadings && std::string_view(f.name).starts_with("OBDPIDs")) FPIDs.push_back(static_cast<TBoolByteVariable*>(v));
        if (section == snOBDReadings && std::string_view(f.name).starts_with("OBDFlags")) FFlags.push_back(static_cast<TBoolByteVariable*>(v));
    }
}

// Creates the settings variables whose raw bytes EncodeConfig packs and DecodeConfig unpacks. The
// releases that gate the extra fields are JD and DB.
void TDevStateOBD::CreateSettings()
{
    const auto name = [](std::string_view n) { return MakeVariableName(snOBDSettings, n); };
    const std::string jd = kOBDRelJD.Text();
    NewVariable<TByteVariable>(kParam, name("OBDProtocol_EE"), 0);
    NewVariable<TBoolByteVariable>(kParam, name("OBDConfig_1_EE"), 8);
    NewVariable<TBoolByteVariable>(kParam, name("OBDConfig_2_EE"), 0);
    // A one-byte double stored as a signed byte through the handlers above, and shown without
    // decimals.
    const auto signedByte = [&](std::string_view n) {
        auto* v = NewVariable<TDoubleVariable>(kParam, name(n), 0.0, "", 1);
        v->SetOnValueToRaw(MakeHandler<&ValueToSignedByte>());
        v->SetOnRawToValue(MakeHandler<&SignedByteToValue>());
        v->ResetDefault(false);
        v->SetDisplayFormat("%.0f");
    };
    signedByte("OBDAdaptStFtBase_EE");
    NewVariable<TByteVariable>(kParam, name("OBDAdaptStFtRange_EE"), 4);
    signedByte("OBDAdaptLtFtBaseB1_EE");
    signedByte("OBDAdaptLtFtBaseB2_EE");
    NewVariable<TByteVariable>(kParam, name("OBDAdaptLtFtRange_EE"), 4);
    NewVariable<TByteVariable>(kParam, name("OBDAdaptMaxCorr_EE"), 10, "%");
    NewVariable<TWordVariable>(kParam, name("OBDAdaptMinRPM_EE"), 1200, "r/min");
    NewVariable<TByteVariable>(kParam, name("OBDAdaptType"), 2);
    NewVariable<TByteVariable>(kParam, name("OBDAutoClearErrorsType"), 0)->SetMinimumVersion(jd);
    // Constant 10, matching the ten user tables below. It is not persisted, and DecodeConfig
    // writes 10 back on every decode.
    auto* maxIdx = NewVariable<TWordVariable>(name("ConstOBDACEUserTableMaxIdx"));
    maxIdx->SetConstDefaultIntValue(10, true);
    maxIdx->SetPersistable(false);
    for (int i = 1; i <= 10; ++i)
        NewVariable<TWordVariable>(kParam, name(Format("OBDACEUserTable%d", {i})), 0)->SetMinimumVersion(jd);
    // Two bytes of signed hundredths, so the default 50.0 is stored as raw 5000.
    auto* tred = NewVariable<TDoubleVariable>(kParam, name("OBDAdaptMinTRed_EE"), 50.0, "C.deg", 2);
    tred->SetOnValueToRaw(MakeHandler<&ValueToHundredths16>());
    tred->SetOnRawToValue(MakeHandler<&Hundredths16ToValue>());
    tred->ResetDefault(false);
    tred->SetDisplayFormat("%.0f");
    tred->SetMinimumVersion(jd);
}

void TDevStateOBD::InstallTexts()
{
    // FPidOf's keys are const pointers, so a const_cast is needed to install handlers. Calling
    // Init again now supplies the PID-bitmap variable that CreateReadings could not.
    for (auto& [variable, pid] : FPidOf) {
        auto* v = const_cast<TVariable*>(variable);
        if (auto* obd = dynamic_cast<TDoubleOBDVariable*>(v)) {
            const TOBDPidBit bit = OBDPidBit(pid);
            obd->Init(FAllows[bit.byteIndex], FPIDs[bit.byteIndex], bit.mask);
        }
        FGated.push_back(v);
    }
    // A stable order for the refresh (the map's order is not).
    std::sort(FGated.begin(), FGated.end(), [this](TVariable* a, TVariable* b) { return IndexOf(a) < IndexOf(b); });
    for (TVariable* v : FGated) {
        // The live fuel-status bytes get both text and colour. The freeze-frame fuel-status bytes
        // get text only, and every other gated reading gets GatedText.
        if (v->Name() == "OBDFuelSystemStatusB1" || v->Name() == "OBDFuelSystemStatusB2") {
            v->SetOnValueToString(BindHandler<&TDevStateOBD::FuelStatusText>(this));
            v->SetOnValueToColor(BindHandler<&TDevStateOBD::FuelStatusColor>(this));
        } else if (v->Name().find("_FuelSysStat") != std::string::npos) {
            v->SetOnValueToString(BindHandler<&TDevStateOBD::FuelStatusText>(this));
        } else {
            v->SetOnValueToString(BindHandler<&TDevStateOBD::GatedText>(this));
        }
    }
    FActionMain = &Var("OBDactionMain");
    FActionDetect = &Var("OBDactionDetect");
    FActionConnecting = &Var("OBDactionConnecting");
    FActualProtocol = &Var("OBDactualProtocol");
    FDelayCounter = &Var("OBDdelayConnectCounter");
    FStateClear = &Var("OBDstateClearErrors");
    FStateRead[0] = &Var("OBDstateReadTroubleCodes");
    FStateRead[1] = &Var("OBDstateReadPendingTroubleCodes");
    FStateRead[2] = &Var("OBDstateReadFreezeFrame");
    FInitErrors = &Var("OBDnrOfInitErrors");
    FSendErrors = &Var("OBDnrOfSendControlFrameErrors");
    FRecvErrors = &Var("OBDnrOfRecvControlFrameErrors");
    FAutoClearState = &Var("OBDAutoClearErrorsState");
    // Adds the six state variables whose texts depend on connection state, so RefreshGatedTexts
    // reformats them together with the gated readings.
    FGatedTexts = FGated;
    for (TVariable* v : {FActionMain, FStateClear, FStateRead[0], FStateRead[1], FStateRead[2], FAutoClearState})
        FGatedTexts.push_back(v);
    FAutoClearState->SetOnValueToString(BindHandler<&TDevStateOBD::AutoClearStateText>(this));
    FActionMain->SetOnValueToString(BindHandler<&TDevStateOBD::ActionMainText>(this));
    FActualProtocol->SetOnValueToString(BindHandler<&TDevStateOBD::ProtocolText>(this));
    // The settings protocol byte shares the live protocol's text, so both show the same names.
    Var("OBDProtocol_EE").SetOnValueToString(BindHandler<&TDevStateOBD::ProtocolText>(this));
    FStateClear->SetOnValueToString(BindHandler<&TDevStateOBD::ClearErrorsText>(this));
    for (TVariable* v : FStateRead) v->SetOnValueToString(BindHandler<&TDevStateOBD::ReadErrorsText>(this));
}

// ---- predicates

int TDevStateOBD::Main() const { return Byte(FActionMain); }

// Main value 25 also counts as connecting, although OBDSystemConnectionStatus reports it as
// DELAY_CONNECT first.
bool TDevStateOBD::OBDSystemConnecting() const
{
    const int m = Main();
    return Compatible() && (m == 2 || m == 3 || m == 25);
}
bool TDevStateOBD::OBDSystemConnectingWait() const { return OBDSystemConnecting() && Byte(FActionConnecting) == 2; }
bool TDevStateOBD::OBDSystemConnected() const
{
    const int m = Main();
    return Compatible() && (m == 4 || m == 5);
}
// Disconnecting covers main values 6 to 14. Disconnected, below, covers values under 2 and 15 to
// 23.
bool TDevStateOBD::OBDSystemDisconnecting() const
{
    const int m = Main();
    return Compatible() && m >= 6 && m <= 14;
}
bool TDevStateOBD::OBDSystemDisconnected() const
{
    const int m = Main();
    return Compatible() && (m < 2 || (m >= 15 && m <= 23));
}
bool TDevStateOBD::OBDSystemDetectingWait() const { return Compatible() && Main() == 24 && Byte(FActionDetect) == 2; }
bool TDevStateOBD::OBDSystemDetecting() const
{
    const int d = Byte(FActionDetect);
    return Compatible() && Main() == 24 && d >= 2 && d <= 7;
}
bool TDevStateOBD::OBDSystemDelayConnect() const { return Compatible() && Main() == 25; }
// Any single counter at its threshold is enough: 4 init errors, 3 send errors or 2 receive errors.
bool TDevStateOBD::OBDSystemConnectingErrors() const
{
    return Compatible() && (Byte(FInitErrors) >= 4 || Byte(FSendErrors) >= 3 || Byte(FRecvErrors) >= 2);
}
bool TDevStateOBD::OBDSystemClearingErrors() const { return Compatible() && Byte(FStateClear) == 2; }
bool TDevStateOBD::OBDSystemReadingTroubleCodes() const { return Compatible() && Byte(FStateRead[0]) == 2; }
bool TDevStateOBD::OBDSystemReadingPendingTroubleCodes() const { return Compatible() && Byte(FStateRead[1]) == 2; }
bool TDevStateOBD::OBDSystemReadingFreezeFrame() const { return Compatible() && Byte(FStateRead[2]) == 2; }

// The first matching test wins. For example, main 25 gives DELAY_CONNECT, and main 24 with detect
// 2 gives DETECTING_WAIT. Main 4 with clear state 2 gives CLEARING_ERRORS. Main 4 with nothing
// running, main 26 or above, and an incompatible device all end at HIDDEN.
TOBDConnectionStatus TDevStateOBD::OBDSystemConnectionStatus() const
{
    if (OBDSystemDisconnecting()) return obdconn_DISCONNECTING;
    if (OBDSystemDelayConnect()) return obdconn_DELAY_CONNECT;
    if (OBDSystemDetectingWait()) return obdconn_DETECTING_WAIT;
    if (OBDSystemDetecting()) return obdconn_DETECTING;
    if (OBDSystemConnectingWait()) return obdconn_CONNECTING_WAIT;
    if (OBDSystemConnecting()) return obdconn_CONNECTING;
    if (OBDSystemConnectingErrors()) return obdconn_CONNECTING_ERRORS;
    if (OBDSystemClearingErrors()) return obdconn_CLEARING_ERRORS;
    if (OBDSystemReadingTroubleCodes()) return obdconn_READING_TROUBLE_CODES;
    if (OBDSystemReadingPendingTroubleCodes()) return obdconn_READING_PENDING_TROUBLE_CODES;
    if (OBDSystemReadingFreezeFrame()) return obdconn_READING_FREEZE_FRAME;
    if (OBDSystemDisconnected()) return obdconn_DISCONNECTED;
    return obdconn_HIDDEN;
}

// A zero mask from OBDPidBit gives false without reading the bitmap.
bool TDevStateOBD::PidSupported(int pid) const
{
    const TOBDPidBit bit = OBDPidBit(pid);
    return bit.mask && (FPIDs[bit.byteIndex]->IntValue() & bit.mask);
}
bool TDevStateOBD::PidAllowed(int pid) const
{
    const TOBDPidBit bit = OBDPidBit(pid);
    return bit.mask && (FAllows[bit.byteIndex]->IntValue() & bit.mask);
}
// Flags are numbered 1 to 32, least significant bit first. For example, flag 9 is bit 0 of
// FFlags[1]. Numbers outside that range give false.
bool TDevStateOBD::FlagSet(int n) const
{
    if (n < 1 || n > 32) return false;
    return (FFlags[(n - 1) / 8]->IntValue() >> ((n - 1) % 8)) & 1;
}

// ---- decoding

int TDevStateOBD::DecodeFields(std::span<const TOBDField> fields, std::span<const uint8_t> answer,
                               const std::function<bool(const TOBDRelease&)>& has, bool zeroGated)
{
    // Checks the whole answer against the table without its check byte. Fields start at offset 3,
    // after the header bytes.
    const TAnswerReader reader(WithoutCheck(answer));
    const std::vector<TVariable*>* resolved = ResolvedFields(fields);
    // Fields come in runs of one release: its gate is asked once per run.
    TOBDRelease asked{};
    bool passes = false;
    bool askedAny = false;
    size_t offset = 3;
    int decoded = 0;
    for (size_t k = 0; k < fields.size(); ++k) {
        const TOBDField& f = fields[k];
        TVariable& v = resolved ? *(*resolved)[k] : Var(f.name);
        // The gate is asked again only when the release changes. A run of fields with one release
        // therefore calls has once.
        if (!askedAny || f.since.tesk != asked.tesk || f.since.adapter != asked.adapter) {
            asked = f.since;
            passes = has(f.since);
            askedAny = true;
        }
        // A failing field with no zeroGated handling does not advance the offset, because its
        // bytes are absent from the answer.
        if (!passes) {
            // Below "J"/"D" the automatic-clearing bytes are in the answer but meaningless.
            if (zeroGated && f.since.tesk == kOBDRelJD.tesk) {
                const uint8_t zeros[4] = {};
                v.SetRawData(std::span<const uint8_t>(zeros, f.size), true);
                offset += f.size;
            }
            continue;
        }
        // The offset advances even past a short answer, so every later field also finds no bytes
        // and keeps its old value.
        const auto bytes = reader.Bytes(offset, f.size);
        offset += f.size;
        if (bytes.empty()) continue; // not in this answer: the value stays as it was
        v.SetRawData(bytes, true);
        // The count is in bytes, not fields.
        decoded += f.size;
    }
    return decoded;
}

namespace {

// The settings block's plain fields up to the adaptation's minimum RPM; offset 10 is shared by
// OBDConfig_2_EE and OBDAdaptType.
constexpr const char* kConfigHead[] = {"OBDProtocol_EE", "OBDConfig_1_EE", nullptr, "OBDAdaptStFtBase_EE",
                                       "OBDAdaptStFtRange_EE", "OBDAdaptLtFtBaseB1_EE", "OBDAdaptLtFtBaseB2_EE",
                                       "OBDAdaptLtFtRange_EE", "OBDAdaptMaxCorr_EE"};

} // namespace

// Layout: bytes 0-7 are allows, 8-16 come from kConfigHead, and 17-18 hold the minimum RPM. From
// byte 19 come the DB allows (19-22), then for JD the type, ten words and two bytes of MinTRed.
// With both releases the JD part starts at 23 and MinTRed takes 44-45. Unwritten bytes stay zero.
TBytes TDevStateOBD::EncodeConfig(const std::function<bool(const TOBDRelease&)>& has) const
{
    TBytes block(kConfigBlockLength, 0);
    for (size_t k = 0; k < 8; ++k) block[k] = FAllows[k]->RawData()[0];
    size_t offset = 8;
    for (const char* name : kConfigHead) {
        // The nullptr slot packs two variables into one byte. For example, Config_2 0x48 and
        // AdaptType 2 give 0x48 | 0x02 = 0x4A.
        block[offset++] = name ? Var(name).RawData()[0]
                               : static_cast<uint8_t>((Var("OBDConfig_2_EE").IntValue() & 0xF8) |
                                                      (Var("OBDAdaptType").IntValue() & 0x07));
    }
    // For example, 1200 is written as 0x04, 0xB0.
    PutBigEndian(block, 17, 2, static_cast<uint32_t>(Var("OBDAdaptMinRPM_EE").IntValue()));
    offset = 19;
    if (has(kOBDRelDB)) {
        for (size_t k = 8; k < 12; ++k) block[offset++] = FAllows[k]->RawData()[0];
    }
    if (has(kOBDRelJD)) {
        block[offset++] = Var("OBDAutoClearErrorsType").RawData()[0];
        for (int i = 1; i <= 10; ++i, offset += 2)
            PutBigEndian(block, offset, 2, static_cast<uint32_t>(Var(Format("OBDACEUserTable%d", {i})).IntValue()));
        // The raw bytes already come from ValueToHundredths16, so they are copied unchanged.
        const TBytes& tred = Var("OBDAdaptMinTRed_EE").RawData();
        block[offset] = tred[0];
        block[offset + 1] = tred[1];
    }
    return block;
}

// Mirrors EncodeConfig's layout, shifted by the 3-byte answer header. Each value is read at its
// own data length, and a value whose bytes are missing is left unchanged and not counted.
int TDevStateOBD::DecodeConfig(std::span<const uint8_t> answer, const std::function<bool(const TOBDRelease&)>& has)
{
    const TAnswerReader reader(WithoutCheck(answer));
    int decoded = 0;
    const auto put = [&](TVariable& v, size_t offset) {
        const auto bytes = reader.Bytes(3 + offset, v.DataLength());
        if (bytes.empty()) return;
        v.SetRawData(bytes, true);
        decoded += static_cast<int>(bytes.size());
    };
    for (size_t k = 0; k < 8; ++k) put(*FAllows[k], k);
    for (size_t i = 0; i < std::size(kConfigHead); ++i) {
        if (kConfigHead[i]) {
            put(Var(kConfigHead[i]), 8 + i);
        } else if (reader.Has(3 + 10)) {
            const uint8_t b = reader.Byte(3 + 10);
            Var("OBDConfig_2_EE").SetIntValue(b & 0xF8);
            Var("OBDAdaptType").SetIntValue(b & 0x07);
            ++decoded;
        }
    }
    put(Var("OBDAdaptMinRPM_EE"), 17);
    Var("ConstOBDACEUserTableMaxIdx").SetIntValue(10);
    size_t offset = 19;
    if (has(kOBDRelDB)) {
        for (size_t k = 8; k < 12; ++k) put(*FAllows[k], offset++);
    }
    if (has(kOBDRelJD)) {
        put(Var("OBDAutoClearErrorsType"), offset++);
        for (int i = 1; i <= 10; ++i, offset += 2) put(Var(Format("OBDACEUserTable%d", {i})), offset);
        put(Var("OBDAdaptMinTRed_EE"), offset);
    } else {
        Var("OBDAutoClearErrorsType").SetIntValue(0);
        for (int i = 1; i <= 10; ++i) Var(Format("OBDACEUserTable%d", {i})).SetIntValue(0);
    }
    return decoded;
}

// A table is matched by identity, not by contents. Any other span returns nullptr, and
// DecodeFields then falls back to name lookups.
const std::vector<TVariable*>* TDevStateOBD::ResolvedFields(std::span<const TOBDField> fields) const
{
    for (const auto& [layout, vars] : {std::pair{OBDReadingsFields(), &FReadingsVars},
                                       std::pair{OBDExtdReadingsFields(), &FExtdReadingsVars},
                                       std::pair{OBDErrorsFields(), &FErrorsVars}})
        if (fields.data() == layout.data() && fields.size() == layout.size()) return vars;
    return nullptr;
}

// Collects every input the gated text handlers read, including the translation generation, so that
// a change of language also triggers a refresh. An empty ClearErrorsShown or ReadErrorsShown
// counts as hidden.
TDevStateOBD::TTextGate TDevStateOBD::TextGate() const
{
    TTextGate gate;
    gate.compatible = Compatible();
    gate.clearShown = ClearErrorsShown && ClearErrorsShown();
    gate.readShown = ReadErrorsShown && ReadErrorsShown();
    gate.main = Byte(FActionMain);
    gate.protocol = Byte(FActualProtocol);
    for (uint8_t b : FDelayCounter->RawData()) gate.delay = gate.delay << 8 | b;
    gate.language = TranslationGeneration();
    for (size_t k = 0; k < gate.allows.size() && k < FAllows.size(); ++k) gate.allows[k] = FAllows[k]->RawData()[0];
    for (size_t k = 0; k < gate.pids.size() && k < FPIDs.size(); ++k) gate.pids[k] = FPIDs[k]->RawData()[0];
    return gate;
}

// Returns true only when the texts were reformatted. The first call always reformats.
bool TDevStateOBD::RefreshGatedTexts()
{
    const TTextGate gate = TextGate();
    if (FShownGateValid && gate == FShownGate) return false;
    for (TVariable* v : FGatedTexts) v->UpdateFormatted();
    FShownGate = gate;
    FShownGateValid = true;
    return true;
}

// ---- texts

bool TDevStateOBD::PidShown(const TVariable& sender) const
{
    // Variables without a PID are always shown. OBD doubles use their own allow and PID variables
    // with their mask. Every other PID-gated reading needs a connection, and its PID must be both
    // allowed and supported.
    auto it = FPidOf.find(&sender);
    if (it == FPidOf.end()) return true;
    if (auto* obd = dynamic_cast<const TDoubleOBDVariable*>(&sender); obd && obd->AllowsVar() && obd->PIDsVar())
        return OBDSystemConnected() && (obd->AllowsVar()->IntValue() & obd->Mask()) &&
               (obd->PIDsVar()->IntValue() & obd->Mask());
    return OBDSystemConnected() && PidAllowed(it->second) && PidSupported(it->second);
}

void TDevStateOBD::GatedText(TVariable& sender, std::string& text)
{
    if (!PidShown(sender)) {
        text = "-----";
        return;
    }
    const std::string& fmt = sender.DisplayFormat();
    // Integer variables are formatted from IntValue, others from DoubleValue, both with the
    // variable's display format.
    if (dynamic_cast<TIntegerVariableBase*>(&sender)) text = Format(fmt, {sender.IntValue()});
    else text = Format(fmt, {sender.DoubleValue()});
}

void TDevStateOBD::FuelStatusText(TVariable& sender, std::string& text)
{
    text = PidShown(sender) ? OBDFuelSystemStatusText(sender.IntValue()) : "-----";
}

void TDevStateOBD::FuelStatusColor(TVariable& sender, TColor& color)
{
    // When disconnected, or when PID 0x03 is supported but not allowed, the colour is left
    // unchanged.
    if (!OBDSystemConnected()) return;
    if (!PidSupported(0x03)) {
        color = 0x0000F2; // red
        return;
    }
    if (!PidAllowed(0x03)) return;
    // Values 1, 4 and 8 are open loop and 2, 16 and 18 are closed loop, as in the hint's colour
    // legend. Other values keep the current colour.
    switch (sender.IntValue()) {
    case 1: case 4: case 8: color = 0xAAAA00; return;  // teal
    case 2: case 16: case 18: color = 0x00EA00; return; // green
    default: return;
    }
}

void TDevStateOBD::ActionMainText(TVariable& sender, std::string& text)
{
    // Only the low seven bits count. For example, 0x84 gives 4, which shows "Connected" with the
    // protocol text.
    const int m = sender.IntValue() & 0x7F;
    if (m == 0) text = _("Unknown state");
    else if (m == 1) text = TranslateContext("OBD state", "Idle");
    else if (m <= 3) text = Format("%s (%s)...", {_("Connecting"), FActualProtocol->Formatted()});
    else if (m <= 5) text = Format("%s (%s)", {_("Connected"), FActualProtocol->Formatted()});
    else if (m <= 14) text = _("Disconnecting...");
    else if (m <= 22) text = _("Disconnected");
    else if (m == 23) text = _("Unable to connect to OBD");
    else if (m == 24) text = _("Detecting...");
    else if (m == 25) text = Format("%s (%s)...", {_("DelayConnect"), FDelayCounter->Formatted()});
    else text = "UNHANDLED";
}

void TDevStateOBD::ProtocolText(TVariable& sender, std::string& text)
{
    const int p = sender.IntValue();
    // A protocol number outside the name table is shown as the translated "OBD protocol" followed
    // by the number in brackets.
    text = p >= 0 && p < kOBDProtocolCount ? OBDProtocolNames()[p] : Format("%s [%d]", {_("OBD protocol"), p});
}

void TDevStateOBD::ClearErrorsText(TVariable& sender, std::string& text)
{
    // Dashes remain unless connected with clearing shown and a known state. States 3 and 4 both
    // mean OK.
    text = "-----";
    if (!OBDSystemConnected() || !ClearErrorsShown || !ClearErrorsShown()) return;
    switch (sender.IntValue()) {
    case 2: text = _("Clearing..."); break;
    case 3: case 4: text = _("OK"); break;
    case 5: text = _("Error"); break;
    case 6: text = _("Warning: Ignition only!"); break;
    default: break;
    }
}

void TDevStateOBD::ReadErrorsText(TVariable& sender, std::string& text)
{
    // Shared by the three read-state variables. States 3 and 4 mean OK, and 5 and 6 mean Error.
    text = "-----";
    if (!OBDSystemConnected() || !ReadErrorsShown || !ReadErrorsShown()) return;
    switch (sender.IntValue()) {
    case 2: text = _("Reading..."); break;
    case 3: case 4: text = _("OK"); break;
    case 5: case 6: text = _("Error"); break;
    default: break;
    }
}

void TDevStateOBD::AutoClearStateText(TVariable& sender, std::string& text)
{
    // Eleven states, indexed by the state byte. N_ only marks the strings, and _ translates them
    // when shown.
    static const char* const kStates[] = {N_("UNKNOWN"),  N_("IDLE"),     N_("WAITING"),   N_("READING"),
                                          N_("READING"),  N_("CHECKING"), N_("CHECKING"),  N_("CLEARING"),
                                          N_("CLEARING"), N_("VERIFYING"), N_("FINISHED")};
    const int s = sender.IntValue() & 0x7F;
    // Any state of 11 or more after masking, or no connection, gives dashes.
    text = OBDSystemConnected() && s < static_cast<int>(std::size(kStates)) ? _(kStates[s]) : "-----";
}

} // namespace tesk

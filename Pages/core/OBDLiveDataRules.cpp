/*
 * Holds a static table of live-data rows that can be looked up by PID, works out each row's check
 * box state, and writes one allow bit. Each row ties a shown variable, and an optional companion,
 * to a PID, a check box and a lock flag. OBDLiveRowsOfPid lets a change on one PID reach the rows
 * that show it. OBDWriteAllow saves the PID's allow byte, sets the UI bit and writes the allows
 * section. When the write fails, it restores the saved byte in both the UI and device state.
 */
#include "Pages/core/OBDLiveDataRules.h"

#include <algorithm>
#include <stdexcept>

#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "OBD/OBDTypes.h"
#include "Services/TranslationMark.h"

namespace tesk {

namespace {

// Each PID occurs in only one row here, so OBDLiveRowsOfPid yields at most one row for this table.
// Rows without a hint take the "" default member. The fuel system row carries bank 2's status as
// its companion and has inDictionary false, so it stays out of the recorder's values panel.
constexpr TOBDLiveRow kRows[] = {
    {"OBDStFtB1", "", "StFtB1", N_("Short Term Fuel Trim (STFT)"), N_("[%]"), 0x06, true, true, "ChBOBDStFtB1",
     N_("Short term fuel trim (STFT) - Bank 1")},
    {"OBDStFtB2", "", "StFtB2", N_("Short Term Fuel Trim (STFT)"), N_("[%]"), 0x08, true, true, "ChBOBDStFtB2",
     N_("Short term fuel trim (STFT) - Bank 2")},
    {"OBDLtFtB1", "", "LtFtB1", N_("Long Term Fuel Trim (LTFT)"), N_("[%]"), 0x07, true, true, "ChBOBDLtFtB1",
     N_("Long term fuel trim (LTFT) - Bank 1")},
    {"OBDLtFtB2", "", "LtFtB2", N_("Long Term Fuel Trim (LTFT)"), N_("[%]"), 0x09, true, true, "ChBOBDLtFtB2",
     N_("Long term fuel trim (LTFT) - Bank 2")},
    {"OBDRPM", "", "RPM", N_("RPM"), N_("[r.p.m.]"), 0x0C, false, true, "ChBOBDRPM"},
    {"OBDSpeed", "", "Speed", N_("Speed"), N_("[km/h]"), 0x0D, false, true, "ChBOBDSpeed"},
    {"OBDLoad", "", "Load", N_("Load"), N_("[%]"), 0x04, false, true, "ChBOBDLoad"},
    {"OBDCoolantTemp", "", "CoolantTemp", N_("Coolant Temperature"),
     N_("[C.deg]"), 0x05, false, true, "ChBOBDCoolantTemp"},
    {"OBDTimingAdvance", "", "TimingAdvance", N_("Timing Advance"),
     N_("[deg]"), 0x0E, false, true, "ChBOBDTimingAdvance"},
    {"OBDIntakeAirTemp", "", "IntakeAirTemp", N_("Intake Air Temperature (IAT)"), N_("[C.deg]"), 0x0F, false, true,
     "ChBOBDIntakeAirTemp"},
    {"OBDMAF", "", "MAF", N_("Mass Air Flow (MAF)"), N_("[g/sec]"), 0x10, false, true, "ChBOBDMAF"},
    {"OBDAbslThrottlePos", "", "AbslThrottlePos", N_("Throttle Position Sensor (TPS)"), N_("[%]"), 0x11, false, true,
     "ChBOBDAbslThrottlePos"},
    {"OBDMAP", "", "MAP", N_("Intake Manifold Pressure (MAP)"), N_("[bar]"), 0x0B, false, true, "ChBOBDMAP"},
    {"OBDFuelPressure", "", "FuelPressure", N_("Fuel Pressure"), N_("[bar]"), 0x0A, false, true, "ChBOBDFuelPressure"},
    {"OBDFuelRailPressure", "", "FuelRailPressure", N_("Fuel Rail Pressure"), N_("[bar]"), 0x22, false, true,
     "ChBOBDFuelRailPressure"},
    {"OBDFuelRailPressureDiesel", "", "FuelRailPressureDiesel", N_("Fuel Rail Pressure (diesel)"),
     N_("[bar]"), 0x23, false,
     true, "ChBOBDFuelRailPressureDiesel"},
    {"OBDBarometricPressure", "", "BarometricPressure", N_("Barometric Pressure"), N_("[bar]"), 0x33, false, true,
     "ChBOBDBarometricPressure"},
    {"OBDEthanolFuelPerc", "", "EthanolFuelPerc", N_("Ethanol fuel percentage"), N_("[%]"), 0x52, false, true,
     "ChBOBDEthanolFuelPerc"},
    {"OBDLambda1B1", "", "Lambda1B1", N_("Lambda 1"), N_("[V]"), 0x14, true, true, "ChBOBDLambda1B1"},
    {"OBDLambda1B2", "", "Lambda1B2", N_("Lambda 1"), N_("[V]"), 0x18, true, true, "ChBOBDLambda1B2"},
    {"OBDLambda2B1", "", "Lambda2B1", N_("Lambda 2"), N_("[V]"), 0x15, false, true, "ChBOBDLambda2B1"},
    {"OBDLambda2B2", "", "Lambda2B2", N_("Lambda 2"), N_("[V]"), 0x19, false, true, "ChBOBDLambda2B2"},
    {"OBDLambdaUEGOCurrent1", "OBDLambdaUEGOCurrent1Ratio", "LambdaUEGOCurrent1", N_("UEGO (Current)"),
     N_("[mA]"), 0x34, true,
     true, "ChBOBDLambdaUEGOCurrent1"},
    {"OBDLambdaUEGOCurrent5", "OBDLambdaUEGOCurrent5Ratio", "LambdaUEGOCurrent5", N_("UEGO (Current)"),
     N_("[mA]"), 0x38, true,
     true, "ChBOBDLambdaUEGOCurrent5"},
    {"OBDLambdaUEGOVoltage1", "OBDLambdaUEGOVoltage1Ratio", "LambdaUEGOVoltage1", N_("UEGO (Voltage)"),
     N_("[V]"), 0x24, true,
     true, "ChBOBDLambdaUEGOVoltage1"},
    {"OBDLambdaUEGOVoltage5", "OBDLambdaUEGOVoltage5Ratio", "LambdaUEGOVoltage5", N_("UEGO (Voltage)"),
     N_("[V]"), 0x28, true,
     true, "ChBOBDLambdaUEGOVoltage5"},
    {"OBDFuelSystemStatusB1", "OBDFuelSystemStatusB2", "FuelSysStat", N_("Fuel System Status"), "", 0x03, true, false,
     "ChBOBDFuelSysStat"},
};

// Each name matches a row variable in kRows and is listed in drop-down order.
constexpr const char* kExtra[] = {"OBDFuelPressure", "OBDFuelRailPressure", "OBDFuelRailPressureDiesel",
                                  "OBDBarometricPressure", "OBDEthanolFuelPerc"};

} // namespace

std::span<const TOBDLiveRow> OBDLiveRows() { return kRows; }

std::vector<const TOBDLiveRow*> OBDLiveRowsOfPid(int pid) {
    std::vector<const TOBDLiveRow*> rows;
    // The pointers point into the static table, so they stay valid for the whole run.
    for (const TOBDLiveRow& row : kRows)
        if (row.pid == pid) rows.push_back(&row);
    return rows;
}

TOBDLiveBoxState OBDLiveBoxState(const TOBDLiveRow& row, bool supported, bool connected, bool allowed,
                                 bool adaptationOn) {
    TOBDLiveBoxState state;
    state.visible = supported && connected;
    // A locked STFT row that is supported and connected is visible but disabled while adaptation
    // is on; checked follows allowed even when the box is hidden.
    state.enabled = state.visible && !(row.locked && adaptationOn);
    state.checked = allowed;
    return state;
}

std::span<const char* const> OBDExtraLiveDataVariables() { return kExtra; }

// Any value other than 0 gives 0, so an unknown type falls back to current.
int OBDNextUegoType(int type) { return type == 0 ? 1 : 0; }

bool OBDWriteAllow(TModuleOBD& obd, int pid, bool allowed) {
    TUIStateOBD& ui = obd.UIState();
    // The byte variable's name is "OBDAllows" plus the suffix picked by the PID's byteIndex.
    const std::string byteName = "OBDAllows" + OBDPidByteSuffixes()[OBDPidBit(pid).byteIndex];
    // The whole byte is saved before the bit changes, so a failed write can restore every bit in
    // it, not just this PID's.
    const int before = UserRead([&] { return ui.IntValueOf(byteName); });
    ProgramWrite(ui.GetOBDAllow(pid), [allowed](TVariable& v) { v.SetIntValue(allowed ? 1 : 0); });
    if (obd.WriteConfig(TSectionNames{snOBDAllows})) return true;
    // The write copied the wanted bits into the device state before it failed.
    TVariablesLockGuard lock(VariablesLock());
    ui.Var(byteName).SetIntValue(before);
    obd.DevState().Var(byteName).SetIntValue(before);
    return false;
}

} // namespace tesk

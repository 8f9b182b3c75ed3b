/*
 * Service operations of the Tesk module, run from the UI: incremental and rotating reads of the
 * petrol and gas maps, the re-reads after auto-setup and auto-verification, limiting the adaptive
 * corrections, the standard Psys curve, and the texts for ignition order and injector banks. Map
 * reads keep the program's progress in the Local...Idx variables and compare it with the device's
 * Real...Idx count, so a read that fails resumes at the failing block on the next call. Operations
 * that write the device hold a DeviceOperationGuard for their whole run, so the polling and UI
 * timers stay stopped until the scope ends.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "Services/Common.h"
#include "Services/Format.h"
#include "Device/LogicServices.h"
#include "Device/Manager.h"
#include "Tesk/TeskCorrections.h"
#include "Tesk/TeskMaps.h"
#include "Tesk/TeskModule.h"
#include "Services/Translation.h"
#include "Model/UserWrite.h"

namespace tesk {

namespace {

// The standard Psys curve: pressure points in 1/100 bar and their factors.
constexpr int kPsysPoints[kTeskCorrectionPoints] = {20,  30,  40,  50,  60,  70,  80,  90,  100, 110,
                                                    120, 130, 140, 150, 160, 170, 180, 190, 250, 144};
// Each factor pairs with the pressure point of the same index; CalculateStandardPsysInt multiplies
// the distance from the working pressure by it.
constexpr int kPsysFactors[kTeskCorrectionPoints] = {128, 114, 102, 92, 83, 80, 75, 70, 65, 60,
                                                     50,  42,  38,  36, 35, 34, 32, 30, 24, 144};

// A missing variable is passed over without error.
void SetIf(TVariableList& list, const char* name, double value) {
    if (TVariable* v = list.FindVariable(name)) v->SetDoubleValue(value);
}

// Stops the polling thread and shows the wait cursor; both come back on leaving, also on exceptions.
// Runs a device operation from the UI thread: the UI timer and the polling thread stopped, the
// wait cursor shown and the UI-state change notification off; everything restored on every path.
class DeviceOperationGuard {
public:
    // The cursor member is constructed in the initializer list, before the body stops the timers,
    // and is destroyed after the destructor body restores them, so the wait cursor covers the
    // whole stop-run-restore span. Without logic services only the timer thread is handled: it is
    // marked to skip execution and disabled, and only if it was running.
    DeviceOperationGuard(TManager& manager, std::string sender)
        : FManager(manager), FLogic(manager.Logic()), FSender(std::move(sender)),
          FCursor(manager.CommonServices().UserInterface()) {
        if (FLogic) {
            FLogic->StopTimers(FMainTimer, FThreadTimer, FSender);
            FSendUIStateChange = FLogic->SendUIStateChange();
            FLogic->SetSendUIStateChange(false);
        } else {
            FThreadTimer = manager.TimerThread().Enabled();
            if (FThreadTimer) {
                manager.SetTimerThreadSkipExecute(true);
                manager.TimerThread().SetEnabled(false);
            }
        }
    }
    // Undoes the constructor: the notification setting goes back first, then the recorded timers;
    // the thread timer is re-enabled only when the constructor disabled it.
    ~DeviceOperationGuard() {
        if (FLogic) {
            FLogic->SetSendUIStateChange(FSendUIStateChange);
            FLogic->RestoreTimers(FMainTimer, FThreadTimer, FSender);
        } else if (FThreadTimer) {
            FManager.TimerThread().SetEnabled(true);
        }
    }
    // Not copyable, so each stop is matched by exactly one restore.
    DeviceOperationGuard(const DeviceOperationGuard&) = delete;
    DeviceOperationGuard& operator=(const DeviceOperationGuard&) = delete;

private:
    TManager& FManager;
    ILogicServices* FLogic;
    std::string FSender;
    // Passed to StopTimers and later to RestoreTimers; without logic services FThreadTimer holds
    // whether the timer thread was running.
    bool FMainTimer = false;
    bool FThreadTimer = false;
    bool FSendUIStateChange = true;
    WaitCursorGuard FCursor;
};

} // namespace

// ---- maps

namespace {

// The three UI names of one map: the device's last point, the program's last point read, and the
// UI section to copy.
struct MapReadNames {
    const char* realLast;
    const char* localLast;
    const char* section;
};

} // namespace

// The incremental read shared by both maps: the blocks from the program's last point to the
// device's, then the points beyond cleared.
static bool ReadMapIncrementally(TModuleTesk& module, bool gas, std::atomic<bool>& readAll, TMapBlockTesk& rotateIdx,
                                 const std::function<bool(TMapBlockTesk)>& readBlock,
                                 const std::function<void()>& copyToUI) {
    const MapReadNames n = gas ? MapReadNames{"RealLastGasMapPointIdx", "LocalLastGasMapPointIdx", "AppMapGas"}
                               : MapReadNames{"RealLastPetrolMapPointIdx", "LocalLastPetrolMapPointIdx", "AppMapPetrol"};
    TUIStateTesk& ui = module.UIState();
    // The device's count is clamped to the map size, so a bad reading cannot push the loops past
    // the last point.
    const int last = ClampTeskMapCount(ui.IntValueOf(n.realLast), kTeskMapPoints);
    TVariable* localVar = ui.FindVariable(n.localLast);
    // Without the local variable, reading starts at point 0 each time and storeLocal writes
    // nothing.
    int local = localVar ? ClampTeskMapCount(localVar->IntValue(), kTeskMapPoints) : 0;
    // The program's mark on the UI side, which the UI thread reads meanwhile.
    auto storeLocal = [&] {
        if (localVar) ProgramWrite(*localVar, [local](TVariable& v) { v.SetIntValue(local); });
    };
    // A pending full read is consumed here (the flag goes back to false) and restarts both this
    // read and the rotating read at block 0.
    if (readAll.exchange(false)) {
        rotateIdx = MAP_BLOCK_0;
        local = 0;
        storeLocal();
    } else {
        // A device count below the program's mark means the device map started over, so reading
        // does too; equal counts mean nothing new, and only the mark is republished.
        if (last < local) local = 0;
        if (local == last) {
            storeLocal();
            return true;
        }
    }
    // Only the block holding local is read; afterwards local jumps to the next block's first point
    // or to last, so later blocks are read only while last reaches into them. E.g. local in block
    // 1 and last in block 2: block 0 is skipped, block 1 read, local becomes block 2's first
    // point, block 2 is read and local becomes last, block 3 is skipped.
    for (int b = 0; b < kMapBlockCount; ++b) {
        const int first = kMapPointsPerBlock * b;
        if (local < first || local >= first + kMapPointsPerBlock) continue;
        // On a failed block the progress so far is stored, so the next call resumes at this block.
        if (!readBlock(static_cast<TMapBlockTesk>(b))) {
            storeLocal();
            return false;
        }
        local = std::min(last, first + kMapPointsPerBlock);
        storeLocal();
        copyToUI();
    }
    // Point `local` itself was cleared by the decoder of the block that holds it.
    const TDevStateTesk& d = module.DevState();
    // Points past the device's last are cleared in the device state, and the UI gets one more copy
    // when any were cleared.
    for (int p = local + 1; p < kTeskMapPoints; ++p) (gas ? GetMapGas(d, p) : GetMapPetrol(d, p)).Clear();
    if (local + 1 < kTeskMapPoints) copyToUI();
    return true;
}

bool TModuleTesk::ReadMapPetrol() {
    return ReadMapIncrementally(
        *this, false, ReadAllPetrolMapBlocks, RotatePetrolMapIdx, [this](TMapBlockTesk b) { return ReadMapPetrolBlock(b); },
        [this] { HostCopyToUI("AppMapPetrol"); });
}

bool TModuleTesk::GetMapGas() {
    return ReadMapIncrementally(
        *this, true, ReadAllGasMapBlocks, RotateGasMapIdx, [this](TMapBlockTesk b) { return GetMapGasBlock(b); },
        [this] { HostCopyToUI("AppMapGas"); });
}

static bool RotateMap(TModuleTesk& module, bool gas, TMapBlockTesk& index, const std::function<bool(TMapBlockTesk)>& read) {
    // An index past the last block wraps to block 0 before use.
    if (index > MAP_BLOCK_3) index = MAP_BLOCK_0;
    // The petrol map moves while the car runs on petrol (state 3), the gas map on gas (state 5).
    if (module.UIState().IntValueOf("RealSystemState") != (gas ? 5 : 3)) return false;
    // A failed read or the wrong system state leaves the index unchanged, so the same block is
    // tried next time.
    if (!read(index)) return false;
    TUIStateTesk& ui = module.UIState();
    const int last = ui.IntValueOf(gas ? "RealLastGasMapPointIdx" : "RealLastPetrolMapPointIdx");
    // When the block just read holds the device's last point, the program's mark moves to it, so
    // the incremental read finds nothing left to fetch.
    if (IsLastPointInMapBlock(index, last))
        if (TVariable* local = ui.FindVariable(gas ? "LocalLastGasMapPointIdx" : "LocalLastPetrolMapPointIdx"))
            ProgramWrite(*local, [last](TVariable& v) { v.SetIntValue(ClampTeskMapCount(last, kTeskMapPoints)); });
    // Cycles through blocks 0 to 3, one block per call.
    index = index == MAP_BLOCK_3 ? MAP_BLOCK_0 : static_cast<TMapBlockTesk>(index + 1);
    return true;
}

bool TModuleTesk::GetRotateMapPetrol() {
    return RotateMap(*this, false, RotatePetrolMapIdx, [this](TMapBlockTesk b) { return ReadMapPetrolBlock(b); });
}

bool TModuleTesk::GetRotateMapGas() {
    return RotateMap(*this, true, RotateGasMapIdx, [this](TMapBlockTesk b) { return GetMapGasBlock(b); });
}

// ---- auto-verification and re-reads

void TModuleTesk::CalculateAutoVerifyPcolRange() {
    TUIStateTesk& ui = UIState();
    // Bit 0x08 of the basic options selects the wider vacuum range: 0.8 to 1.5 with it, otherwise
    // 0.6 to 0.9, or 0.6 to 0.95 from release F on.
    const bool turbo = (ui.IntValueOf("ConfigBasicBitOptions") & 0x08) != 0;
    const double min = turbo ? 0.8 : 0.6;
    const double max = turbo ? 1.5 : (CheckMinReleaseVersion("F") ? 0.95 : 0.9);
    SetIf(ui, "LocalAutoVerifyPcolMin", min);
    SetIf(ui, "LocalAutoVerifyPcolMax", max);
}

std::string TModuleTesk::PrepareAutoVerifyMessage() {
    // The range is recomputed first, so the message shows the values in force; a missing variable
    // prints as 0.
    CalculateAutoVerifyPcolRange();
    TUIStateTesk& ui = UIState();
    auto real = [&ui](const char* name) {
        const TVariable* v = ui.FindVariable(name);
        return v ? v->DoubleValue() : 0.0;
    };
    return Format("%s (%d-%d) %s (%s: %f-%f) %s.",
                  {_("Drive car in specific rpm range"), ui.IntValueOf("MinRpmForMap"), ui.IntValueOf("MaxRpmForMap"),
                   _("and in specific high loads range"), _("vacuum"), real("LocalAutoVerifyPcolMin"),
                   real("LocalAutoVerifyPcolMax"), _("by minimum 1 minute")});
}

void TModuleTesk::ReadParametersAfterAutoSetup() {
    // The flag makes GetMapGas consume it and re-read every gas map block from block 0 instead of
    // only the new points; the results of the single reads are not checked.
    ReadAllGasMapBlocks = true;
    ReadConfiguration(TeskConfigurationSections());
    ReadCalibrationParams(TeskCalibrationSections());
    ReadModel();
    GetMapGas();
    GetRpmMapGas();
    ReadAdaptCorrsB1();
    if (CheckMinReleaseVersion("C")) {
        ReadOBDAdaptTableB1();
        ReadOBDAdaptTableB2();
    }
    GetReadings();
}

bool TModuleTesk::ReadParametersAfterAutoVerify() {
    // Both flags force full map re-reads; the method returns true whatever the single reads
    // return.
    ReadAllPetrolMapBlocks = true;
    ReadAllGasMapBlocks = true;
    ReadCalibrationParams(TeskCalibrationSections());
    ReadModel();
    ReadMapPetrol();
    GetMapGas();
    ReadRpmMapPetrol();
    GetRpmMapGas();
    ReadAdaptCorrsB1();
    GetReadings();
    return true;
}

void TModuleTesk::UpdateZeraMaxCorr(int newValue) {
    TUIStateTesk& ui = UIState();
    TVariable* maxCorr = ui.FindVariable("MapAdaptMaxCorr");
    // With the device locked nothing is written: the control is refreshed and a warning beep
    // plays.
    if (UserReadInt(ui, "RealDeviceIsLocked") != 0) {
        // The control shows the unchanged value again.
        if (maxCorr) UserWrite(*maxCorr, [](TVariable& v) { v.Refresh(true); });
        Manager().CommonServices().PlayBeep(TMsgDlgType::mtWarning);
        return;
    }
    // From here to the end of the method the timers stay stopped and the wait cursor shows.
    DeviceOperationGuard guard(Manager(), "UpdateZeraMaxCorr");
    // The stored maximum is clamped to 0..255.
    if (maxCorr) UserSetIntValue(*maxCorr, std::clamp(newValue, 0, 255));
    // Without a compatible device only the local value changes.
    if (!Manager().DeviceCompatible()) return;
    bool changed = false;
    // Every cell of the adaptive table is limited to -newValue..newValue, and changed becomes true
    // when any cell write reports a change. E.g. newValue 20: a cell of 35 becomes 20, one of -27
    // becomes -20, one of 5 stays.
    for (int row = 0; row < kTeskAdaptSize; ++row)
        for (int col = 0; col < kTeskAdaptSize; ++col)
            changed |= UserWrite(GetAdaptCorrsB1(ui, row, col), [newValue](TVariable& cell) {
                if (cell.GreatherThan(newValue)) {
                    cell.SetIntValue(newValue);
                    return true;
                }
                if (cell.DoubleValue() < -newValue) {
                    cell.SetIntValue(-newValue);
                    return true;
                }
                return false;
            });
    // The adaptive table is written only when the calibration section was written and some cell
    // changed.
    if (WriteCalibrationParams({"AppCalibrMap"}) && changed) WriteAdaptCorrsB1();
}

// ---- corrections

void TModuleTesk::CalculateStandardPsysInt(double workPressure) {
    // The working pressure in 1/100 bar, rounded half to even, which is the unit of kPsysPoints.
    const int64_t w = RoundHalfEven(workPressure * 100);
    for (int i = 0; i < kTeskCorrectionPoints; ++i) {
        const TCorrectionPoint point = GetCorrectionPsys(UIState(), i);
        point.Range().SetDoubleValue(kPsysPoints[i] / 100.0);
        // Whole numbers wide enough for any working pressure; truncated toward zero.
        const int64_t value = (w - kPsysPoints[i]) * kPsysFactors[i] / 100;
        // E.g. working pressure 1.0 (w = 100): point 0 gives (100-20)*128/100 = 102, point 8 gives
        // 0, point 18 gives (100-250)*24/100 = -36; results are clamped to -127..127.
        point.Value().SetIntValue(static_cast<int32_t>(std::clamp<int64_t>(value, -127, 127)));
    }
}

TMapCorrsVariant TModuleTesk::DetectMapCorrsVariant() const {
    // Checked from the newest release down, so the highest matching variant wins.
    if (CheckMinReleaseVersion("J")) return MapCorrs_VARIANT_40J_Pcol_2kPa_Tb_100us;
    if (CheckMinReleaseVersion("E")) return MapCorrs_VARIANT_40E_Pcol_2kPa_Tb_500us;
    return MapCorrs_VARIANT_40A_Pcol_1kPa_Tb_500us;
}

// ---- cylinders, ignition order, banks

bool TModuleTesk::IsActiveCylinder(int number) { return UIState().IntValueOf("ConfigCylindersCount") >= number; }

// Overload for callers that do not need the not-detected flag.
std::string TModuleTesk::GetIgnitionSequenceString(bool& error) {
    bool notDetectedYet = false;
    return GetIgnitionSequenceString(error, notDetectedYet);
}

std::string TModuleTesk::GetIgnitionSequenceString(bool& error, bool& notDetectedYet) {
    TUIStateTesk& ui = UIState();
    // At most 8 cylinders are considered, since the count is clamped to 0..8.
    const int n = std::clamp(ui.IntValueOf("ConfigCylindersCount"), 0, 8);
    std::string text;
    notDetectedYet = false;
    bool allZero = true;
    int found = 0;
    // For each firing position p, the first active cylinder whose sequence variable equals p is
    // appended; a missing variable reads as -1 and never matches. E.g. four cylinders with
    // positions 0, 2, 3, 1 give "1 - 4 - 2 - 3".
    for (int p = 0; p < n; ++p) {
        for (int c = 1; c <= 8; ++c) {
            if (!IsActiveCylinder(c) || ui.IntValueOf(Format("ConfigIgnitionSequence_%d_", {c}), -1) != p) continue;
            text += std::to_string(c);
            if (p < n - 1) text += " - ";
            // allZero stays true only while every cylinder found sits at position 0, that is, when
            // nothing beyond position 0 was found.
            allZero = allZero && p == 0;
            ++found;
            break;
        }
    }
    // error is set whenever some position has no cylinder, also in the not-detected case; with
    // zero cylinders found equals n, so error is false and the text is "Not detected yet".
    error = found != n;
    if (allZero) {
        notDetectedYet = true;
        return _("Not detected yet");
    }
    if (found == n) return text;
    return Format("%s", {_("Invalid sequence")});
}

bool TModuleTesk::HasAllTbReadings() {
    const int n = std::clamp(UIState().IntValueOf("ConfigCylindersCount"), 0, 8);
    for (int c = 1; c <= n; ++c)
        if (!UIState().GetRealTimePetrol(c).GreatherThan(0.001, 0)) return false;
    return true;
}

bool TModuleTesk::CanDetectIgnitionSequence() {
    // Without an authorization callback the action is allowed; the state check runs inside
    // UserRead only when authorized, and needs system state 3 and a petrol time on every cylinder.
    const bool authorized = AuthorizedAction ? AuthorizedAction() : true;
    return authorized && UserRead([this] { return UIState().IntValueOf("RealSystemState") == 3 && HasAllTbReadings(); });
}

std::string TModuleTesk::GetBankInjectorsString(int bankNum) {
    TUIStateTesk& ui = UIState();
    const int n = std::clamp(ui.IntValueOf("ConfigCylindersCount"), 0, 8);
    const int bankBits = ui.IntValueOf("BankInjectorBits");
    std::string text = _(bankNum == 2 ? "BANK 2 (Inj:" : "BANK 1 (Inj:");
    text += " ";
    bool any = false;
    for (int c = 1; c <= n; ++c) {
        // A set bit c-1 puts cylinder c on bank 2, and any bankNum other than 2 means bank 1. E.g.
        // bits 0x0A with four cylinders give "BANK 1 (Inj: 1, 3)" and "BANK 2 (Inj: 2, 4)".
        const bool onBank2 = (bankBits >> (c - 1)) & 1;
        if (onBank2 != (bankNum == 2)) continue;
        if (any) text += ", ";
        text += std::to_string(c);
        any = true;
    }
    // A bank with no cylinder gets its own text instead of empty parentheses.
    if (!any) return _(bankNum == 2 ? "BANK 2 (None)" : "BANK 1 (None)");
    return text + ")";
}

} // namespace tesk

/*
 * Pure helpers turn adaptation-page values into range text, grid cells and drop-down items, and
 * two device round trips sit on top of them. OBDAdaptationRead always reads the OBD settings
 * section, and reads both learnt tables only from controller release "C" on. OBDAdaptationWrite
 * takes write marks from the UI and device configuration bytes before it writes. It then passes
 * the device's read-back to OBDAdaptClearTables to decide whether both tables are cleared. The
 * marks must be taken before WriteConfig, because afterwards the device state holds the sent or
 * answered byte instead of the earlier one.
 */
#include "Pages/core/OBDAdaptationRules.h"

#include <array>

#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Services/Format.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"
#include "Services/Translation.h"

namespace tesk {

std::string OBDAdaptRangeText(const char* title, int base, int range) {
    // The range is applied evenly around base: base 100 and range 20 give "<title>   80   -:-
    // 120".
    return _(title) + "   " + Format("%d", {base - range}) + "   -:-   " + Format("%d", {base + range});
}

// 2000 itself is still column 1, 2000.5 up to just under 3000 is column 2, and 5000 or more is
// column 5; any speed at or below 2000, negative included, gives column 1.
int OBDAdaptColumn(double rpm) {
    if (rpm <= 2000) return 1;
    if (rpm < 3000) return 2;
    if (rpm < 4000) return 3;
    if (rpm < 5000) return 4;
    return 5;
}

// Same banding on 2/6/10/14: tb 2 is row 1, tb 3 row 2, tb 13 row 4 and tb 14 row 5.
int OBDAdaptRow(int tb) {
    if (tb <= 2) return 1;
    if (tb < 6) return 2;
    if (tb < 10) return 3;
    if (tb < 14) return 4;
    return 5;
}

std::string OBDAdaptCellText(const std::string& formatted, const std::string& release) {
    return ReleaseAtLeast(release, "G") ? formatted : "0";
}

// Items 0 and 1 map back and forth; value 3 gives item -1, and item -1 writes value 0, so an
// unknown value does not survive a round trip.
int OBDAdaptTypeItem(int value) { return value == 1 ? 0 : value == 2 ? 1 : -1; }
int OBDAdaptTypeValue(int item) { return item == 0 ? 1 : item == 1 ? 2 : 0; }

namespace {
constexpr std::array<int, 16> kMinRPM = {1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700,
                                         1800, 1900, 2000, 2100, 2200, 2300, 2400, 2500};
constexpr std::array<int, 12> kMinTRed = {15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70};
} // namespace

std::span<const int> OBDAdaptMinRPMValues() { return kMinRPM; }
std::span<const int> OBDAdaptMinTRedValues() { return kMinTRed; }

// Linear search for the first match: 1300 in the RPM list gives 3, 1350 gives -1.
int OBDAdaptListItem(std::span<const int> values, int value) {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return static_cast<int>(i);
    return -1;
}

TOBDAdaptWriteMarks OBDAdaptWriteMarks(int uiConfig1, int deviceConfig1) {
    TOBDAdaptWriteMarks marks;
    marks.wantInverted = (uiConfig1 & kOBDConfigMaskInverted) != 0;
    marks.wantLtft = (uiConfig1 & kOBDConfigMaskControlLtFt) != 0;
    // Only the masked bit is compared, so other configuration bits that differ between UI and
    // device, kOBDConfigMaskAdaptation among them, never mark a change.
    marks.invertedChanged = (uiConfig1 & kOBDConfigMaskInverted) != (deviceConfig1 & kOBDConfigMaskInverted);
    marks.ltftChanged = (uiConfig1 & kOBDConfigMaskControlLtFt) != (deviceConfig1 & kOBDConfigMaskControlLtFt);
    return marks;
}

bool OBDAdaptClearTables(const TOBDAdaptWriteMarks& marks, std::optional<int> readBack) {
    // The UI still holds the wanted bits after a failed write, so only the device's answer counts.
    if (!readBack) return false;
    // Example: inverted switched from off to on, so changed is set and wanted is true; a read-back
    // of 4 has the bit, so the tables are cleared, while a read-back of 0 means the device kept
    // the old mode and this bit clears nothing.
    const bool inverted = marks.invertedChanged && ((*readBack & kOBDConfigMaskInverted) != 0) == marks.wantInverted;
    const bool ltft = marks.ltftChanged && ((*readBack & kOBDConfigMaskControlLtFt) != 0) == marks.wantLtft;
    return inverted || ltft;
}

std::span<const TReleaseGate> OBDAdaptationGates() {
    static const TReleaseGate gates[] = {
        {"PnlOBDAdaptationBody", "C", "", "4.0C"},
        {"AStGOBDAdaptB1", "G", "", "4.0G"},
        {"AStGOBDAdaptB2", "G", "", "4.0G"},
    };
    return gates;
}

std::string OBDAdaptUnavailableText() {
    return "[" + _(" Ezu adaptation ") + "]\r\n\r\n" + _("Available from version:") + " 4.0C";
}

bool OBDAdaptationRead(TModuleOBD& obd, TModuleTesk& tesk) {
    bool ok = obd.ReadConfig(TSectionNames{snOBDSettings});
    if (ReleaseAtLeast(tesk.DeviceReleaseText(), "C")) {
        // The read is called before ok is tested, so the second table is still read after an
        // earlier failure, and a single failure makes the whole result false.
        ok = tesk.ReadOBDAdaptTableB1() && ok;
        ok = tesk.ReadOBDAdaptTableB2() && ok;
    }
    return ok;
}

bool OBDAdaptationWrite(TModuleOBD& obd, TModuleTesk& tesk) {
    // Both bytes are taken here, before WriteConfig replaces the device state with what was sent.
    const TOBDAdaptWriteMarks marks =
        OBDAdaptWriteMarks(UserRead([&obd] { return obd.UIState().IntValueOf("OBDConfig_1_EE"); }),
                           obd.GetDevStateValue_Config1EE());
    const bool ok = obd.WriteConfig(TSectionNames{snOBDSettings});
    // On success the device state holds the decoded answer; before that it held what was sent.
    const std::optional<int> readBack = ok ? std::optional<int>(obd.GetDevStateValue_Config1EE()) : std::nullopt;
    if (!OBDAdaptClearTables(marks, readBack)) return ok;
    // Both clears run whatever the first one returns; the result is false if the write or either
    // clear failed, and without a clear it is the write result alone.
    bool cleared = tesk.DoAction(doACT_APP_clearOBDAdaptTableB1);
    cleared = tesk.DoAction(doACT_APP_clearOBDAdaptTableB2) && cleared;
    return ok && cleared;
}

} // namespace tesk

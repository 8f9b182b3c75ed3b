/*
 * Turns the controller's diagnostic block into the rows, texts and column widths of the diagnostic
 * codes page, and describes the freeze-frame boxes and the release gates of its panels.
 * DiagnosticCodesRows walks every record slot and keeps only the codes that occurred. It fills
 * each row from the smaller helpers here: code text, flash pattern, description, count, hours
 * since the last occurrence, present bit, freeze frame and action. The present bits come from five
 * bytes joined into one mask, in which bit j stands for code j+1. Column widths start from fixed
 * design widths scaled for the screen; the fit step then widens columns to their content and takes
 * any overflow out of the description column.
 */
#include "Pages/core/DiagnosticCodesRules.h"

#include <cmath>

#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskDiagnosticsBlock.h"
#include "Services/TranslationMark.h"

namespace tesk {

uint64_t DiagnosticPresentMask(std::span<const uint8_t, 5> bytes) {
    uint64_t mask = 0;
    // Byte 0 fills bits 0–7 (codes 1–8) and byte 4 fills bits 32–39; five bytes give 40 bits for
    // the 36 codes.
    for (size_t i = 0; i < bytes.size(); ++i) mask |= uint64_t{bytes[i]} << (8 * i);
    return mask;
}

// Code 7 prints as "E007".
std::string DiagnosticCodeText(int code) { return Format("E%.03d", {code}); }

int DiagnosticLastOccurHours(int64_t petrolSeconds, int64_t gasSeconds, int timeOfLastOccur) {
    // Each running time is rounded to hours on its own by RoundHalfEven before the two are added.
    const int64_t hours = RoundHalfEven(static_cast<double>(petrolSeconds) / 3600.0) +
                          RoundHalfEven(static_cast<double>(gasSeconds) / 3600.0);
    // The double modulo keeps the hour byte in 0..255 even for a negative total. Example: 7200 s
    // petrol and 10800 s gas give 5 hours; with a last occurrence at 250, 5 - 250 = -245, and
    // adding 255 gives 10.
    int d = static_cast<int>(((hours % 256) + 256) % 256) - timeOfLastOccur;
    // The controller's hour byte wraps at 255, not 256.
    if (d < 0) d += 255;
    return d;
}

std::string DiagnosticLastTimeText(const TDiagnosticRecord& record, int64_t petrolSeconds, int64_t gasSeconds) {
    // The overflow flag wins over any computed hours.
    if (record.TimeOverflow) return ">255 " + _("h");
    return std::to_string(DiagnosticLastOccurHours(petrolSeconds, gasSeconds, record.TimeOfLastOccur)) + " " + _("h");
}

std::string DiagnosticActionText(int code, int action, bool hemi) {
    // Actions of 3 and above print as bare numbers. Because the HEMI test comes first, codes 1–8
    // on a HEMI engine show the HEMI text for every action below 3, negative ones included.
    if (action >= 3) return std::to_string(action);
    if (code >= 1 && code <= 8 && hemi) return _("Internal / HEMI");
    // N_ only marks these for extraction; _ translates them when they are shown.
    static const char* const kActions[] = {N_("Do not signal"), N_("Switch to petrol"), N_("Petrol with auto-return")};
    // A negative action outside the HEMI case also prints as its number.
    return action >= 0 ? _(kActions[action]) : std::to_string(action);
}

std::string DiagnosticCodeDescription(int record) {
    static const char* const kEnglish[kDiagnosticCodeCount] = {
        N_("Petrol injector 1: no signal"),
        N_("Petrol injector 2: no signal"),
        N_("Petrol injector 3: no signal"),
        N_("Petrol injector 4: no signal"),
        N_("Petrol injector 5: no signal"),
        N_("Petrol injector 6: no signal"),
        N_("Petrol injector 7: no signal"),
        N_("Petrol injector 8: no signal"),
        N_("Gas injector 1 malfunction"),
        N_("Gas injector 2 malfunction"),
        N_("Gas injector 3 malfunction"),
        N_("Gas injector 4 malfunction"),
        N_("Gas injector 5 malfunction"),
        N_("Gas injector 6 malfunction"),
        N_("Gas injector 7 malfunction"),
        N_("Gas injector 8 malfunction"),
        N_("Reducer temperature sensor short-circuited"),
        N_("Reducer temperature sensor disconnected"),
        N_("Gas temperature sensor short-circuited"),
        N_("Gas temperature sensor disconnected"),
        N_("Gas valve short-circuited"),
        N_("Gas valve disconnected"),
        N_("Gas pressure too low"),
        N_("Reducer too cold"),
        N_("Petrol injectors overlapping"),
        N_("Gas injectors overlapping"),
        N_("Gas too hot"),
        N_("Control panel malfunction"),
        N_("Sensors unit malfunction"),
        N_("ECU board temperature too high"),
        N_("Supply voltage too low"),
        N_("Gas pressure too high"),
        N_("Memory sector write error"),
        N_("Memory sector skipped"),
        N_("Memory sector write error at power-off"),
        N_("Memory sector skipped at power-off"),
    };
    // record is the 0-based slot, so code E001 is record 0.
    if (record < 0 || record >= kDiagnosticCodeCount) return {};
    const std::string key(TeskErrorName(record));
    const std::string translated = _(key.c_str());
    // The TeskErrorName key is used only when its lookup comes back changed, meaning a translation
    // exists; otherwise the English table entry is translated instead.
    return translated != key ? translated : _(kEnglish[record]);
}

int DiagnosticFreezeFrameOf(int code, std::span<const int, kDiagnosticFreezeFrames> frameCodes) {
    for (size_t k = 0; k < frameCodes.size(); ++k)
        if (frameCodes[k] == code) return static_cast<int>(k) + 1;
    return 0;
}

// These are the two reducer temperature sensor codes and "Reducer too cold".
bool DiagnosticReducerCode(int code) { return code == 17 || code == 18 || code == 24; }

TDiagnosticCodesView DiagnosticCodesRows(const TDiagnosticCodesInput& input) {
    TDiagnosticCodesView view;
    const uint64_t present = DiagnosticPresentMask(input.ActualErrorsBytes);
    for (int j = 0; j < kDiagnosticCodeCount; ++j) {
        const TDiagnosticRecord& record = input.Records[static_cast<size_t>(j)];
        // A code that never occurred gets no row.
        if (record.OccursCount == 0) continue;
        const int code = j + 1;
        TDiagnosticCodeRow row;
        row.Code = code;
        row.Error = DiagnosticCodeText(code);
        row.FlashCode = ErrorCodePanelPattern(code);
        row.Description = DiagnosticCodeDescription(j);
        row.Count = std::to_string(record.OccursCount);
        row.LastTime = DiagnosticLastTimeText(record, input.PetrolSeconds, input.GasSeconds);
        // Bit j of the mask is code j+1.
        row.PresentPicture = (present >> j) & 1 ? ppCheckedPressed : ppUncheckedPressed;
        row.FreezeFrame = DiagnosticFreezeFrameOf(code, input.FreezeFrameCodes);
        row.Action = DiagnosticActionText(code, record.Action, input.Hemi);
        // Any one reducer code among the shown rows sets the view's warning.
        if (DiagnosticReducerCode(code)) view.ReducerWarning = true;
        view.Rows.push_back(std::move(row));
    }
    // Counted before the placeholder row is added, so an empty block gives Recorded 0 and one
    // blank row.
    view.Recorded = static_cast<int>(view.Rows.size());
    view.NoCodesShown = view.Recorded == 0;
    if (view.Rows.empty()) view.Rows.emplace_back();
    return view;
}

std::array<std::string, kDiagnosticCodeColumns> DiagnosticCodesHeaders() {
    return {_("Error"), _("Flash code"), _("Description"), _("Count"),
            _("Last time"), _("Present"), _("Freeze frame"), _("Action")};
}

std::array<int, kDiagnosticCodeColumns> DiagnosticCodesColumnWidths(double scale) {
    static constexpr std::array<int, kDiagnosticCodeColumns> kWidths = {40, 78, 240, 50, 64, 48, 90, 150};
    // The negated test also catches zero, negative values and NaN, which all fall back to 1.
    if (!(scale > 0)) scale = 1;
    std::array<int, kDiagnosticCodeColumns> widths{};
    // A scale of 1.5 turns 40, 78 and 240 into 60, 117 and 360.
    for (size_t i = 0; i < kWidths.size(); ++i) widths[i] = static_cast<int>(RoundHalfEven(scale * kWidths[i]));
    return widths;
}

std::array<int, kDiagnosticCodeColumns> FitDiagnosticCodesColumns(std::array<int, kDiagnosticCodeColumns> widths,
                                                                  const std::array<int, kDiagnosticCodeColumns>& needed,
                                                                  int clientWidth) {
    constexpr size_t kDescription = 2;
    int total = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        // No column is narrower than its content, and the total is taken after that growth.
        widths[i] = std::max(widths[i], needed[i]);
        total += widths[i];
    }
    if (clientWidth > 0 && total > clientWidth)
        widths[kDescription] = std::max(needed[kDescription], widths[kDescription] - (total - clientWidth));
    return widths;
}

std::span<const TFreezeFrameBox> DiagnosticFreezeFrameBoxes() {
    using C = TFreezeBoxContent;
    // The last field is the release letter a box needs; 0 means the box is always shown.
    static constexpr TFreezeFrameBox kBoxes[] = {
        {"PnlFreeze1", N_("Error number"), N_("Error number"), "ErrorCode", C::ErrorCode, 0},
        {"PnlFreeze2", N_("RPM"), N_("Engine revolutions per minute"), "Rpm", C::Value, 0},
        {"PnlFreeze3", N_("Petrol inj. time"), N_("Petrol injection time"), "Tb", C::Value, 0},
        {"PnlFreeze4", N_("Gas inj. time"), N_("Gas injection time"), "Tg", C::Value, 0},
        {"PnlFreeze5", N_("Pressure"), N_("Pressure"), "Psys", C::Value, 0},
        {"PnlFreeze6", N_("Vacuum"), N_("Vacuum"), "Pcol", C::Value, 0},
        {"PnlFreeze7", N_("Supply voltage"), N_("Supply voltage"), "SupplyVolt", C::Value, 0},
        {"PnlFreeze8", N_("Frame occurrence count"), N_("Frame occurrence count"), "OccursCount", C::Plain, 0},
        {"PnlFreeze9", N_(" Gas temp."), N_("Gas temperature"), "Tgas", C::Value, 'C'},
        {"PnlFreeze10", N_(" Vaporizer temp."), N_("Vaporizer temperature"), "Tred", C::Value, 'C'},
        {"PnlFreeze11", N_(" Load (P/G)"), N_("Load of petrol injectors / Load of gas injectors"), "LoadTb", C::Load,
         'C'},
        {"PnlFreeze12", N_("Gas level"), "", "TankLevel", C::Value, 'K'},
    };
    return kBoxes;
}

std::string FreezeFrameBoxText(const TFreezeFrameBox& box, const std::string& release, const TFreezeValue& value,
                               const TFreezeValue& secondLoad) {
    // Below the box's release, as judged by ReleaseAtLeast, the box shows "---" instead of a
    // value.
    if (box.Release != 0 && !ReleaseAtLeast(release, std::string(1, box.Release))) return "---";
    switch (box.Content) {
    // An error code box prints the raw number as a code; a plain box has no unit; a load box shows
    // both loads with the first value's unit; a value box falls through to the formatted value and
    // its unit.
    case TFreezeBoxContent::ErrorCode: return DiagnosticCodeText(value.Raw);
    case TFreezeBoxContent::Plain: return value.Formatted;
    case TFreezeBoxContent::Load:
        return Format("%s / %s [%s]", {value.Formatted, secondLoad.Formatted, value.Unit});
    case TFreezeBoxContent::Value: break;
    }
    return Format("%s [%s]", {value.Formatted, value.Unit});
}

std::span<const TReleaseGate> DiagnosticCodesGates() {
    static const TReleaseGate kGates[] = {{"PnlFreezeCol3", "C", "", "4.0C"}, {"PnlFreezeFrame12", "K", "", "4.0K"}};
    return kGates;
}

} // namespace tesk

/*
 * Answers the corrections map configuration dialog's questions without touching a widget: the list
 * of map types, whether a controller accepts a type, the refusal message, the group captions for
 * each type, the up-down limits in raw axis units, and the check that axis points rise strictly.
 * Each function stands alone and keeps no state.
 */
#include "Pages/core/MapCorrConfigRules.h"

#include "Services/Format.h"
#include "Services/Translation.h"
#include "Services/TranslationMark.h"

namespace tesk {

std::span<const char* const> MapCorrTypeItems() {
    // Item index is type minus 1, so item 0 is type 1; the entries are marked for translation but
    // not translated here.
    static constexpr const char* kItems[] = {N_("Petrol inj time - Rpm"),    N_("Petrol inj time - Vacuum"),
                                             N_("Vacuum - Rpm"),             N_("Vacuum - Petrol inj time"),
                                             N_("Rpm - Petrol inj time"),    N_("Rpm - Vacuum")};
    return kItems;
}

bool MapCorrTypeAccepted(int type, bool releaseAtLeastF, bool offLine) {
    if (type < 1 || type > kMapCorrTypes) return false;
    // For example, type 5 on-line before release F is refused, and type 2 is accepted in every
    // case.
    return releaseAtLeastF || offLine || type <= 3;
}

std::string MapCorrTypeRefusalText(const std::string& itemText, const std::string& version) {
    return itemText + "\r\n\r\n" + _("This option is available from version:") + version;
}

TMapCorrGroupCaptions MapCorrGroupCaptions(int type) {
    constexpr const char* kTime = N_("Rows - Petrol injection time");
    constexpr const char* kVacuum = N_("Rows - Vacuum");
    constexpr const char* kRpm = N_("Rows - Rpm");
    switch (type) {
    case 1: return {kTime, N_("Columns - Rpm")};
    case 2: return {kTime, N_("Columns - Vacuum")};
    case 3: return {kVacuum, N_("Columns - Rpm")};
    case 4: return {kVacuum, N_("Columns - Petrol injection time")};
    case 5: return {kRpm, N_("Columns - Petrol injection time")};
    case 6: return {kRpm, N_("Columns - Vacuum")};
    default: return {};
    }
}

TMapCorrUpDownRange MapCorrUpDownRange(TMapCorrsAxis axis, int variant) {
    const TMapCorrsRange range = MapCorrsAxisRange(axis, variant);
    // A zero step would divide by zero below, so the range is all zeros instead.
    if (range.RangeStep == 0) return {};
    // Turns an axis value into a count of steps, halves to even; for example, a maximum of 2.5
    // with a step of 0.1 gives 25.
    const auto raw = [&](double v) { return static_cast<int>(RoundHalfEven(v / range.RangeStep)); };
    return {raw(range.RangeMax), raw(range.RangeUnit)};
}

bool MapCorrAxesOrdered(std::span<const int> rows, std::span<const int> columns) {
    for (std::span<const int> axis : {rows, columns})
        for (size_t i = 1; i < axis.size(); ++i)
            if (axis[i] <= axis[i - 1]) return false;
    return true;
}

} // namespace tesk

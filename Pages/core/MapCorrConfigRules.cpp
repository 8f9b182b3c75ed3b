#include "Pages/core/MapCorrConfigRules.h"

#include "Services/Format.h"
#include "Services/Translation.h"

namespace tesk {

std::span<const char* const> MapCorrTypeItems() {
    static constexpr const char* kItems[] = {"Petrol inj time - Rpm",    "Petrol inj time - Vacuum",
                                             "Vacuum - Rpm",             "Vacuum - Petrol inj time",
                                             "Rpm - Petrol inj time",    "Rpm - Vacuum"};
    return kItems;
}

bool MapCorrTypeAccepted(int type, bool releaseAtLeastF, bool offLine) {
    if (type < 1 || type > kMapCorrTypes) return false;
    return releaseAtLeastF || offLine || type <= 3;
}

std::string MapCorrTypeRefusalText(const std::string& itemText, const std::string& version) {
    return itemText + "\r\n\r\n" + _("This option is available from version:") + version;
}

TMapCorrGroupCaptions MapCorrGroupCaptions(int type) {
    constexpr const char* kTime = "Rows - Petrol injection time";
    constexpr const char* kVacuum = "Rows - Vacuum";
    constexpr const char* kRpm = "Rows - Rpm";
    switch (type) {
    case 1: return {kTime, "Columns - Rpm"};
    case 2: return {kTime, "Columns - Vacuum"};
    case 3: return {kVacuum, "Columns - Rpm"};
    case 4: return {kVacuum, "Columns - Petrol injection time"};
    case 5: return {kRpm, "Columns - Petrol injection time"};
    case 6: return {kRpm, "Columns - Vacuum"};
    default: return {};
    }
}

TMapCorrUpDownRange MapCorrUpDownRange(TMapCorrsAxis axis, int variant) {
    const TMapCorrsRange range = MapCorrsAxisRange(axis, variant);
    if (range.RangeStep == 0) return {};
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

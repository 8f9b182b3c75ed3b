#pragma once
// The corrections map configuration dialog's rules: which map type a controller takes, the group
// captions and the up-downs' range of each axis quantity, and the order the axis points must
// keep. No widget here.
#include <span>
#include <string>

#include "Tesk/TeskCorrections.h"

namespace tesk {

inline constexpr int kMapCorrTypes = 6;
// The type choices, item index = type - 1.
std::span<const char* const> MapCorrTypeItems();
// Types 1 to 3 everywhere; 4 to 6 from release "F" or off-line.
bool MapCorrTypeAccepted(int type, bool releaseAtLeastF, bool offLine);
// itemText + "\r\n\r\n" + the translated availability text + version (" 4.0F").
std::string MapCorrTypeRefusalText(const std::string& itemText, const std::string& version);

struct TMapCorrGroupCaptions {
    const char* rows = "";
    const char* columns = "";
};
// Untranslated; empty for a type outside 1..6.
TMapCorrGroupCaptions MapCorrGroupCaptions(int type);

// The up-downs' maximum and click step in raw units of the axis.
struct TMapCorrUpDownRange {
    int max = 0;
    int increment = 0;
    bool operator==(const TMapCorrUpDownRange&) const = default;
};
TMapCorrUpDownRange MapCorrUpDownRange(TMapCorrsAxis axis, int variant);

// Each axis strictly ascending.
bool MapCorrAxesOrdered(std::span<const int> rows, std::span<const int> columns);

} // namespace tesk

#pragma once
// The In/Out page's rules: the drop-down items of the analog in/out extension, the 12 V output
// modes the connected controller supports, the 12 V indicator and the look of the input readings.
#include <cstdint>
#include <string>
#include <vector>

#include "Pages/core/OtherTestsRules.h"

namespace tesk {

// The items of input 1..4's type drop-down (untranslated); item index = value - 1.
std::vector<std::string> AIOInputTypeItems(int input);
// The 12 V output's modes (untranslated); item index = value - 1.
std::vector<std::string> AIOOut12VModeItems();
// The temperature thresholds of mode 5 ("With gas valve, disable after Tred>") and their items.
const std::vector<int32_t>& AIOOut12VThresholds();
std::vector<std::string> AIOOut12VThresholdItems();
inline constexpr int32_t kAIOOut12VThresholdDefault = 50;
inline constexpr int kAIOOut12VModeTred = 5;
inline bool AIOOut12VThresholdShown(int mode) { return mode == kAIOOut12VModeTred; }

// The warning that refuses 12 V mode `mode` for the connected controller's release: the item's
// text, a blank line and the version that has it; empty when the mode is accepted. Off-line
// every mode is accepted.
std::string AIOOut12VModeRefusal(int mode, bool online, const std::string& release, const std::string& itemText);

// "0" on white for a pin of 0 or less, "1" on red otherwise, "-" on white without a compatible
// device; black text.
TIndicatorLook AIOOut12VIndicatorLook(bool compatible, int pin);

// An input reading's display: the reading's value colour (0x00BBGGRR, yellow by default) fills
// it; red reads "RICH", lime "LEAN" (translated), anything else no label.
struct TAIOReadingLook {
    uint32_t Fill = 0;
    std::string Label;
    bool operator==(const TAIOReadingLook&) const = default;
};
TAIOReadingLook AIOReadingLook(uint32_t valueColor);

} // namespace tesk

#include "Pages/core/BanksConfigRules.h"

#include <charconv>
#include <cstdio>

namespace tesk {

std::optional<double> Bank2OffsetFieldValue(const std::string& text) {
    if (text.empty() || text == "-") return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
}

std::string Bank2OffsetText(double stored) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", stored);
    // A minus zero ("-0" typed, or a tiny negative value) shows as zero.
    if (std::string(buf) == "-0.00") return "0.00";
    return buf;
}

bool Bank2OffsetNeedsRewrite(const std::string& fieldText, double stored) {
    const std::optional<double> field = Bank2OffsetFieldValue(fieldText);
    if (!field) return false;
    return Bank2OffsetText(*field) != Bank2OffsetText(stored);
}

} // namespace tesk

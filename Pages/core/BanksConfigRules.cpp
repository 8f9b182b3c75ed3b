/*
 * Reads and writes the bank-2 offset field in the user's decimal separator by swapping it with
 * '.', so that from_chars and snprintf work in the C format. Field and stored values are compared
 * as two-decimal texts.
 */
#include "Pages/core/BanksConfigRules.h"

#include <charconv>
#include <cstdio>

namespace tesk {

namespace {
std::string Bank2SwapSeparator(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
        else if (c == to) c = from; // the other one is no separator here: keeps the text refused
    return text;
}
} // namespace

std::optional<double> Bank2OffsetFieldValue(const std::string& field, char decimal) {
    const std::string text = decimal == '.' ? field : Bank2SwapSeparator(field, decimal, '.');
    if (text.empty() || text == "-") return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    // The fixed format refuses exponents such as "1e2" and a leading '+'. The at != end test
    // refuses trailing text such as the second separator in "1.2.3".
    const auto [at, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
}

std::string Bank2OffsetText(double stored, char decimal) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", stored);
    // A minus zero ("-0" typed, or a tiny negative value) shows as zero.
    std::string text = std::string(buf) == "-0.00" ? std::string("0.00") : std::string(buf);
    return decimal == '.' ? text : Bank2SwapSeparator(text, '.', decimal);
}

bool Bank2OffsetNeedsRewrite(const std::string& fieldText, double stored, char decimal) {
    const std::optional<double> field = Bank2OffsetFieldValue(fieldText, decimal);
    if (!field) return false;
    // Example: a typed 1.234 and a stored 1.23 both print "1.23", so no rewrite happens, while a
    // typed 1.3 against 1.23 is rewritten.
    return Bank2OffsetText(*field) != Bank2OffsetText(stored);
}

} // namespace tesk

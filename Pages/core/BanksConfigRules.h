#pragma once
// The banks configuration dialog's rules: the bank-2 offset field's value and when the field is
// rewritten from the stored offset.
#include <optional>
#include <string>

namespace tesk {

// The field writes numbers with the user's decimal separator (decimal: one character).
// The number the field's text stands for; none (the stored offset stays) for an empty text, a
// lone minus sign, or a text that is not a number (such as "1.2.3"; "-0." is 0).
std::optional<double> Bank2OffsetFieldValue(const std::string& text, char decimal = '.');
// The field shows the stored offset again only when its own value, in the stored offset's two
// decimals, differs from it; a value the field does not make leaves the text as typed.
bool Bank2OffsetNeedsRewrite(const std::string& fieldText, double stored, char decimal = '.');
// The stored offset as the field shows it.
std::string Bank2OffsetText(double stored, char decimal = '.');

} // namespace tesk

/*
 * Checks the edit filter that decides, per kind of field, which characters a text may hold given
 * the separators and extra characters, and how a change to a text that already holds other
 * characters is judged.
 */
#include "Widgets/core/EditFilter.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

TEST(EditFilter, EachKindAcceptsItsOwnCharacters) {
    // Decimal comma, date dot and time colon.
    const TEditSeparators comma{U',', U'.', U':'};
    struct Case {
        TYCharsType kind;
        std::u32string extra;
        std::u32string text;
        bool allowed;
    };
    // Integers take digits and both signs; only characters up to 255 are filtered, and a tab
    // passes. Floats add the decimal separator and exponent, dates and times their own separator;
    // custom takes only the extra characters.
    const Case cases[] = {
        {TYCharsType::etInteger, U"", U"-12+3", true},
        {TYCharsType::etInteger, U"", U"a", false},
        {TYCharsType::etInteger, U"", U"\u20AC", true}, // above 255: never filtered
        {TYCharsType::etInteger, U"", U"\u00E9", false}, // 8-bit: filtered
        {TYCharsType::etInteger, U"", U"1\t2", true},    // control characters pass
        {TYCharsType::etInteger, U"x", U"1x", true},
        {TYCharsType::etFloat, U"", U"1,5e-3", true},
        {TYCharsType::etFloat, U"", U"1.5", false},
        {TYCharsType::etFloat, U".", U"1.5", true},
        {TYCharsType::etDate, U"", U"31.12.2026", true},
        {TYCharsType::etDate, U"", U"31/12", false},
        {TYCharsType::etTime, U"", U"12:30", true},
        {TYCharsType::etCustom, U"AB", U"ABBA", true},
        {TYCharsType::etCustom, U"AB", U"1", false},
        {TYCharsType::etAll, U"", U"any \u20AC text", true},
        {TYCharsType::etAll, U"1", U"xyz", true}, // the extra characters change nothing
        {TYCharsType::etInteger, U"", U"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditTextAllowed(c.kind, c.extra, c.text, comma), c.allowed)
            << static_cast<int>(c.kind) << " " << c.text.size();
}

TEST(EditFilter, TextTheProgramSetCanBeEditedButNotExtended) {
    const TEditSeparators dot;
    // Characters already in the old text may stay or go, but new ones must pass the filter: adding
    // 8 to "7x" is allowed, adding y is not, nor letters after "12".
    EXPECT_TRUE(EditChangeAllowed(TYCharsType::etInteger, U"", U"7x", U"7x8", dot));
    EXPECT_TRUE(EditChangeAllowed(TYCharsType::etInteger, U"", U"7x", U"7", dot));
    EXPECT_FALSE(EditChangeAllowed(TYCharsType::etInteger, U"", U"7x", U"7xy", dot));
    EXPECT_FALSE(EditChangeAllowed(TYCharsType::etInteger, U"", U"12", U"12ab", dot));
}

} // namespace
} // namespace tesk

/*
 * Tests Format, a printf-like formatter that takes a list of typed arguments and throws
 * std::invalid_argument when pattern and arguments don't fit. Also tested are the rounding
 * helpers: RoundHalfEven and Trunc convert to int64 and saturate at its limits, and
 * RoundHalfAwayFromZero returns decimal digits with their integer-digit count.
 */
#include "Services/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

using tesk::Format;

TEST(Format, PatternsOfTheMessageTexts) {
    EXPECT_EQ(Format("%.4X-%.4X", {0x12u, 0xABCDu}), "0012-ABCD");
    EXPECT_EQ(Format("%.2d:%.2d", {5, 7}), "05:07");
    // Plain %f gives two decimals. 1.005 is stored just below the half and gives 1.00, while the
    // exact halves -0.25 and 35.25 round away from zero.
    EXPECT_EQ(Format("%f", {1.005}), "1.00");
    EXPECT_EQ(Format("%f", {2.5}), "2.50");
    EXPECT_EQ(Format("%.1f", {-0.25}), "-0.3");
    EXPECT_EQ(Format("%.1f", {35.25}), "35.3");
    // A negative value that rounds to zero is written without its sign.
    EXPECT_EQ(Format("%.2f", {-0.001}), "0.00");
    EXPECT_EQ(Format("%.0f", {9.5}), "10");
    EXPECT_EQ(Format("%6.1f|%-6.1f|%06.1f", {-1.25, 1.25, -1.25}), "  -1.3|1.3   |-001.3");
    EXPECT_EQ(Format("%.3f", {999.9996}), "1000.000");
    EXPECT_EQ(Format("$%.02X", {10}), "$0A");
    EXPECT_EQ(Format("(%d more...)", {12}), "(12 more...)");
    EXPECT_EQ(Format("%s=%s", {"a", std::string("b")}), "a=b");
    EXPECT_EQ(Format("%5s|%-5s|", {"ab", "cd"}), "   ab|cd   |");
    EXPECT_EQ(Format("%.3s", {"abcdef"}), "abc");
    EXPECT_EQ(Format("100%%"), "100%");
    // Hex output is uppercase, and -1 is written as its 32-bit pattern.
    EXPECT_EQ(Format("%x", {-1}), "FFFFFFFF");
    EXPECT_EQ(Format("0x%.2x", {171}), "0xAB");
    EXPECT_EQ(Format("%u", {4000000000u}), "4000000000");
}

TEST(Format, MismatchedArgumentsThrow) {
    // A wrong argument type, a missing argument, an unknown conversion and a lone trailing % each
    // throw.
    EXPECT_THROW(Format("%d", {"text"}), std::invalid_argument);
    EXPECT_THROW(Format("%s", {3}), std::invalid_argument);
    EXPECT_THROW(Format("%d %d", {3}), std::invalid_argument);
    EXPECT_THROW(Format("%q", {3}), std::invalid_argument);
    EXPECT_THROW(Format("50%", {}), std::invalid_argument);
}

TEST(Rounding, HalvesGoToEvenAndTruncCutsTowardsZero) {
    struct Case { double in; int64_t round; int64_t trunc; };
    for (Case c : {Case{2.5, 2, 2}, Case{3.5, 4, 3}, Case{-2.5, -2, -2}, Case{-3.5, -4, -3},
                   Case{0.49999, 0, 0}, Case{1.5000001, 2, 1}, Case{-0.7, -1, 0}}) {
        EXPECT_EQ(tesk::RoundHalfEven(c.in), c.round) << c.in;
        EXPECT_EQ(tesk::Trunc(c.in), c.trunc) << c.in;
    }
    // Values beyond the int64 range saturate to its limits, and NaN gives 0.
    EXPECT_EQ(tesk::RoundHalfEven(1e300), INT64_MAX);
    EXPECT_EQ(tesk::Trunc(-1e300), INT64_MIN);
    EXPECT_EQ(tesk::RoundHalfEven(std::nan("")), 0);
}

// The fixed-point texts round on the value's 18 significant digits as printf writes them; the
// standard conversion they are taken from must give the same digits and exponent, whatever the
// magnitude (random bit patterns reach subnormals and three-digit exponents).
TEST(Rounding, UnroundedDigitsAreThoseOfPrintf) {
    // A fixed seed keeps the 20000 samples the same on every run.
    std::mt19937_64 rng(20261212);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        char text[64];
        // "%.17e" writes 18 significant digits, one before the point and 17 after; the expected
        // digit string skips the point at index 1.
        std::snprintf(text, sizeof text, "%.17e", std::fabs(v));
        // A precision of 2000 places drops no digit, so the digits are compared unrounded.
        const tesk::TRoundedDigits r = tesk::RoundHalfAwayFromZero(v, 2000); // nothing dropped
        ASSERT_EQ(std::string(r.Digits, static_cast<size_t>(r.Count)), text[0] + std::string(text + 2, 17)) << text;
        // Integer digits are the exponent plus one, and 1 for zero: 1.5e3 has 4.
        ASSERT_EQ(r.IntegerDigits, v == 0 ? 1 : std::atoi(std::strchr(text, 'e') + 1) + 1) << text;
    }
}

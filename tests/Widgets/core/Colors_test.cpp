#include <gtest/gtest.h>

#include <cmath>

#include "Widgets/core/Colors.h"

using namespace tesk;

namespace {

// WCAG relative luminance and contrast ratio.
double Luminance(TColor c) {
    auto linear = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(RedOf(c)) + 0.7152 * linear(GreenOf(c)) + 0.0722 * linear(BlueOf(c));
}
double Contrast(TColor a, TColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Disabled text stays readable on the configuration pages' amber and grey panels.
TEST(Colors, DisabledTextReadsOnColouredPanels) {
    for (TColor fill : {RgbColor(240, 192, 15), RgbColor(192, 192, 192), RgbColor(255, 136, 148)}) {
        EXPECT_GE(Contrast(DisabledTextOn(fill), fill), 4.5) << std::hex << fill;
        EXPECT_NE(DisabledTextOn(fill), RgbColor(0, 0, 0));
    }
}

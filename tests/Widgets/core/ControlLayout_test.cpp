#include "Widgets/core/ControlLayout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tesk {

void PrintTo(const TFittedText& f, std::ostream* os) { *os << f.Size << " '" << f.Text << "' " << f.Fits; }

namespace {

TEST(ControlLayout, CentringInAParentAndAsAGroup) {
    EXPECT_EQ(CenterInParent({5, 5, 20, 10}, 101, 50, false), (TBounds{40, 20, 20, 10}));
    EXPECT_EQ(CenterInParent({5, 5, 20, 10}, 101, 50, true), (TBounds{25, 0, 50, 50}));
    EXPECT_EQ(CenterInParent({0, 0, 30, 30}, 20, 20, false), (TBounds{-5, -5, 30, 30}));
    // Group from 10 to 70 (extent 60) in a 200 panel: centre at 100, so the group starts at 70.
    EXPECT_EQ(CenterGroupShift({{10, 0, 20, 5}, {50, 0, 20, 5}}, 200), 60);
    EXPECT_EQ(CenterGroupShift({}, 200), 0);
}

TEST(ControlLayout, EditButtonAndCalendarPlacement) {
    EXPECT_EQ(EditButtonBounds(true, true, 120, 24, 16), (TBounds{100, 0, 16, 20}));
    EXPECT_EQ(EditButtonBounds(true, false, 120, 24, 16), (TBounds{103, 1, 16, 22}));
    EXPECT_EQ(EditButtonBounds(false, true, 120, 24, 16), (TBounds{0, 0, 16, 0}));
    EXPECT_EQ(CalendarPopupLeft(400, 120, 214, 0), 306);
    EXPECT_EQ(CalendarPopupLeft(50, 120, 214, 10), 50); // would run left of the main window
}

TEST(ControlLayout, PicturePopupStaysInsideItsParent) {
    const TPopupAnchor anchor{100, 50, 150, 20, 22};
    // Room on the right: right of the selector and its button.
    EXPECT_EQ(PicturePopupBounds(anchor, 320, 260, 800, 600), (TBounds{286, 50, 320, 260}));
    // Near the bottom: its bottom aligns with the button's.
    EXPECT_EQ(PicturePopupBounds(anchor, 320, 260, 800, 200).top, 0);
    EXPECT_EQ(PicturePopupBounds({100, 400, 150, 20, 22}, 320, 260, 800, 600).top, 162);
    // Near the right edge: to the left of the selector, never at a negative position.
    EXPECT_EQ(PicturePopupBounds({400, 50, 150, 20, 22}, 320, 260, 800, 600).left, 586 - 320 - 20 - 16);
    EXPECT_EQ(PicturePopupBounds(anchor, 320, 260, 400, 600).left, 0);
}

// A text as wide as 6 px per unit of size: it keeps its size when it fits, else takes the largest
// step that fits, and never goes below the smallest.
TEST(ControlLayout, TextSizeShrinksUntilItFits) {
    const auto width = [](double size) { return static_cast<int>(size * 6); };
    const struct {
        double size, smallest, step;
        int room;
        double expected;
    } cases[] = {
        {10, 6, 1, 60, 10},  // fits as it is
        {10, 6, 1, 200, 10}, // room to spare does not grow it
        {10, 6, 1, 59, 9},   // one step smaller
        {10, 6, 1, 45, 7},   // 7 * 6 = 42 fits, 8 * 6 = 48 does not
        {10, 6, 1, 10, 6},   // never below the smallest
        {8, 5, 0.5, 40, 6.5},
        {10, 6, 0, 10, 10},  // no step: left alone
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(FitTextSize(c.size, c.smallest, c.step, c.room, width), c.expected) << c.room;
}

// Each character 0.5 px per unit of size wide, a line 2 px per unit high: the caption keeps one
// line while it fits, breaks at the blanks that balance its lines when two lines let it be written
// larger, and at the smallest size says it does not fit.
TEST(ControlLayout, CaptionFitsOnOneOrTwoLines) {
    const auto width = [](const std::string& text, double size) { return static_cast<int>(text.size() * size / 2); };
    const auto height = [](double size) { return static_cast<int>(size * 2); };
    const struct {
        const char* text;
        int roomWidth, roomHeight;
        TFittedText expected;
    } cases[] = {
        {"PCB temp.  [C.deg]", 120, 30, {12, "PCB temp.  [C.deg]", true}},   // 18 chars x 6 = 108
        {"PCB temp.  [C.deg]", 90, 30, {10, "PCB temp.  [C.deg]", true}},    // one line at 10: 90
        {"PCB temp.  [C.deg]", 60, 48, {12, "PCB temp.\n[C.deg]", true}},   // 9 chars x 6 = 54, 2 x 24 high
        {"Tank level AVG  [V]", 60, 48, {12, "Tank level\nAVG  [V]", true}}, // the balanced break
        {"PCB temp.  [C.deg]", 60, 20, {6, "PCB temp.  [C.deg]", true}},     // too low for two lines: 54 wide at 6
        {"Temperature", 20, 40, {6, "Temperature", false}},                 // no blank to break at
        {"PCB temp.  [C.deg]", 20, 40, {6, "PCB temp.\n[C.deg]", false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitTextLines(c.text, 12, 6, 1, c.roomWidth, c.roomHeight, width, height), c.expected) << c.text << " " << c.roomWidth;
}

} // namespace
} // namespace tesk

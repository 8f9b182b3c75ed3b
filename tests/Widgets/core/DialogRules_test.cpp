/*
 * Checks small dialog rules: captions and button counts of configuration options, picture file
 * name parts and popup titles, and notebook page naming, selection and caption lookup.
 */
#include "Widgets/core/DialogRules.h"
#include "Widgets/core/NotebookPages.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace tesk {
namespace {

TEST(DialogRules, OptionCaptionsAndButtonCounts) {
    // The caption is everything after the first '|', or the whole text when there is none.
    EXPECT_EQ(ConfigOptionCaption("lpg|&LPG"), "&LPG");
    EXPECT_EQ(ConfigOptionCaption("a|b|c"), "b|c");
    EXPECT_EQ(ConfigOptionCaption("&CNG"), "&CNG");
    // The count is the smaller of the two, and zero options throw runtime_error.
    EXPECT_EQ(ConfigOptionButtonCount(3, 2), 2);
    EXPECT_EQ(ConfigOptionButtonCount(1, 2), 1);
    EXPECT_THROW(ConfigOptionButtonCount(0, 2), std::runtime_error);
}

TEST(DialogRules, PictureNamesAndTitles) {
    // Each blank or '/' becomes '_' after a leading '_'; commas and brackets stay, and an empty
    // name gives an empty part.
    EXPECT_EQ(PictureNamePart("RAIL IG1,IG2 (3ohms)"), "_RAIL_IG1,IG2_(3ohms)");
    EXPECT_EQ(PictureNamePart("A/B C"), "_A_B_C");
    EXPECT_EQ(PictureNamePart(""), "");
    // The parts join with ": ", a trailing colon in the first is not doubled, and an empty part
    // drops the separator.
    EXPECT_EQ(PicturePopupTitle("Gas injectors", "HANA (1.9ohms)"), "Gas injectors: HANA (1.9ohms)");
    EXPECT_EQ(PicturePopupTitle("Gas injectors:", "HANA"), "Gas injectors: HANA");
    EXPECT_EQ(PicturePopupTitle("", "HANA"), "HANA");
    EXPECT_EQ(PicturePopupTitle("Sensor", ""), "Sensor");
}

TEST(NotebookPages, NamesSelectionAndCaptions) {
    // The lowest free "PageN" is taken, so a gap at Page0 is filled first.
    EXPECT_EQ(NextPageName({}), "Page0");
    EXPECT_EQ(NextPageName({"Page0", "Page1", "Label1"}), "Page2");
    EXPECT_EQ(NextPageName({"Page1"}), "Page0");
    // A change needs an index within the page count that differs from the current one.
    EXPECT_TRUE(PageIndexChanges(1, 0, 2));
    EXPECT_FALSE(PageIndexChanges(2, 0, 2));
    EXPECT_FALSE(PageIndexChanges(-1, 0, 2));
    EXPECT_FALSE(PageIndexChanges(0, 0, 2));
    // The first matching caption wins; no match gives -1.
    EXPECT_EQ(PageIndexOfCaption({"A", "B", "B"}, "B"), 1);
    EXPECT_EQ(PageIndexOfCaption({"A"}, "C"), -1);
    EXPECT_EQ(ClampPageIndex(9, 3), 2);
    EXPECT_EQ(ClampPageIndex(-1, 3), 0);
}

} // namespace
} // namespace tesk

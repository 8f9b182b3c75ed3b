/*
 * Checks how ConnectionDialogView turns a seven-field search state into what the connection dialog
 * shows: status text, progress bar range and position, a percent label, a look, and the main
 * window's search label. SearchPercentText is also tested on its own for its rounding.
 */
#include "Widgets/core/ConnectionView.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

using TLook = TConnectionView::TLook;

TEST(ConnectionView, SearchingShowsThePortAndTheProgress) {
    // Port 3, four ports, position 1: the bar gets max 4 and position 1, and 1 of 4 reads as 25%.
    const TConnectionView view = ConnectionDialogView({true, 3, 4, 1, false, false, true});
    EXPECT_FALSE(view.close);
    EXPECT_EQ(view.status, "Searching for device (COM3)");
    EXPECT_EQ(view.barMax, 4);
    EXPECT_EQ(view.barPosition, 1);
    EXPECT_EQ(view.percent, "(25%)");
    EXPECT_EQ(view.look, TLook::Searching);
    EXPECT_TRUE(view.showSearchLabel);
    EXPECT_EQ(view.searchLabel, "Searching for device (COM3)");
    // Without a search label of the main window the look is left as it was.
    EXPECT_EQ(ConnectionDialogView({true, 3, 4, 1, false, false, false}).look, TLook::Unchanged);
}

// The two true flags after the counts turn the status to the found text with the port, the
// progress text to reading settings, and hide the search label.
TEST(ConnectionView, ADeviceAnsweringShowsItIsReadingSettings) {
    const TConnectionView view = ConnectionDialogView({true, 7, 9, 2, true, true, true});
    EXPECT_EQ(view.status, "Device found (COM7)");
    EXPECT_EQ(view.look, TLook::Found);
    EXPECT_EQ(view.progressText, "Reading settings...");
    EXPECT_FALSE(view.showSearchLabel);
}

TEST(ConnectionView, ZeroPortsAndTheEndOfTheSearch) {
    // Zero ports still give "(0%)"; 1 of 3 is cut down to 33%.
    EXPECT_EQ(ConnectionDialogView({true, 0, 0, 0, false, false, false}).percent, "(0%)");
    EXPECT_EQ(SearchPercentText(3, 3), "(100%)");
    EXPECT_EQ(SearchPercentText(1, 3), "(33%)");
    // With the first flag false the view closes and the status is empty, whatever the counts say.
    const TConnectionView done = ConnectionDialogView({false, 7, 9, 9, false, true, true});
    EXPECT_TRUE(done.close);
    EXPECT_TRUE(done.status.empty());
}

} // namespace
} // namespace tesk

/*
 * Tests the helpers and models that turn the recorder's buffer into what its page shows: colours,
 * bands, pixel mapping, grid and scale geometry, texts, scrolling, the values panel with its
 * channel menu, graph frames and extreme search. Most helpers take plain numbers, so most cases
 * are tables of inputs and expected results. The fixtures first record samples through a
 * RecorderRig, and the frame tests use two sets with different channel lists. The last test runs
 * these helpers on the UI side while a worker thread appends samples across a stop and a restart.
 */
#include "Recorder/RecorderViewModel.h"

#include "RecorderRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <thread>

namespace tesk {
namespace {

using namespace std::chrono_literals;
using test::RecorderRig;
using ::testing::ElementsAre;

TEST(RecorderViewModel, SlotAndStateColours)
{
    const std::vector<TColor> expected = {0x4040DA, 0x40DA40, 0x808000, 0x800080, 0xFF00FF, 0xFF0000,
                                          0x800000, 0x008800, 0xA08020, 0xF2EE00, 0x82BDED, 0x00FF00,
                                          0x000080, 0x00FFFF, 0x0000FF, 0x008080};
    // The slot colours form one fixed sequence of sixteen, one colour for each slot.
    EXPECT_EQ(RecorderSlotColors(), expected);
    const struct {
        double state;
        TColor color;
    } states[] = {{1, 0xF8F8F8}, {3, 0xE8E8FF}, {4, 0xDDFFFF}, {5, 0xDDFFDD}, {4.6, 0xDDFFDD}, {2.5, 0xE3E3E3},
                  {3.5, 0xDDFFFF}, {0, 0xE3E3E3}, {NAN, 0xE3E3E3}};
    // States 2.5 and 3.5 give the colours of 0 and 4, and 4.6 gives 5's, which fits rounding to
    // the nearest integer with ties to even; 0 and NaN share the same fallback colour.
    for (const auto& c : states) EXPECT_EQ(RecorderStateColor(c.state), c.color) << c.state;
}

TEST(RecorderViewModel, BandsSplitTheHeightInFourAndTheTwinViewReusesThem)
{
    const struct {
        int slot;
        bool twin, full;
        TRecBand band;
    } cases[] = {
        {0, false, false, {1, 90}},   {1, false, false, {1, 90}},    {7, false, false, {270, 360}},
        {8, true, false, {1, 90}},    {15, true, false, {270, 360}}, {5, true, false, {180, 270}},
        {3, false, true, {1, 359}},
    };
    // With a height of 361, each band spans 90 px starting at 1, so four bands fill the height.
    // Slots 0 and 1 share the top band and slot 7 gets the bottom one. In the twin view, slot 8
    // reuses the top band and slot 15 the bottom one, and full height spans 1 to 359.
    for (const auto& c : cases) EXPECT_EQ(RecorderSlotBand(c.slot, 361, c.twin, c.full), c.band) << c.slot;
}

TEST(RecorderViewModel, ValueToPixelRoundsHalfToEvenAndKeepsWildValuesNearTheBox)
{
    const TRecBand band{1, 91};
    const struct {
        double v, lo, hi;
        std::optional<int> y;
    } cases[] = {
        {0, 0, 100, 91},     {100, 0, 100, 1},   {50, 0, 100, 46},
        {0.5, 0, 90, 90},    // 90.5 -> 90
        {1.5, 0, 90, 90},    // 89.5 -> 90
        {-30, -30, 120, 91}, {150, 0, 100, -1},  // beyond the range: out of the band, clamped to the box
        {1e300, 0, 100, -1}, {-1e300, 0, 100, 200},
        {NAN, 0, 100, std::nullopt}, {INFINITY, 0, 100, std::nullopt}, {5, 3, 3, std::nullopt},
    };
    // The cases fit y = Bottom - (v - lo) / (hi - lo) * (Bottom - Top), rounded half to even. So
    // 50 of 0..100 gives 91 - 45 = 46, and 0.5 of 0..90 gives 90.5, which becomes 90. Results
    // outside the 200 px box are clamped to -1 or 200. NaN, infinity and an empty range give no
    // point.
    for (const auto& c : cases) EXPECT_EQ(RecorderValueToY(c.v, c.lo, c.hi, band, 200), c.y) << c.v << " " << c.lo;

    // Zero lies at 91 - 30 / 150 * 90 = 73, and the mark runs from 72 to 75 around it; when lo is
    // 0, zero sits on the band's edge and no mark is drawn.
    EXPECT_EQ(RecorderZeroMark(-30, 120, band), (TRecBand{72, 75}));
    EXPECT_EQ(RecorderZeroMark(0, 120, band), std::nullopt);
}

TEST(RecorderViewModel, GridAndScaleGeometry)
{
    // Dot rows fall every 7.5 px from 7.5 to 352.5, giving 47 rows. Line rows fall every 22.5 px,
    // so 22.5 + 0.5 truncates to 23 and 45 + 0.5 truncates to 45, and 15 of them fit in 360.
    const auto dots = RecorderGridDotRows(360);
    EXPECT_EQ(dots.size(), 47u);
    EXPECT_EQ(dots.front(), 8);  // 7.5 + 0.5 truncated
    EXPECT_EQ(dots.back(), 353); // 352.5 + 0.5
    const auto lines = RecorderGridLineRows(360);
    EXPECT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], 23);
    EXPECT_EQ(lines[1], 45);
    EXPECT_TRUE(RecorderGridDotColumn(31));
    EXPECT_FALSE(RecorderGridDotColumn(32));
    EXPECT_TRUE(RecorderGridLineColumn(15));
    EXPECT_EQ(RecorderScaleBarX(0, false, kRecScaleLabelWidth), 40);
    EXPECT_EQ(RecorderScaleBarX(3, true, kRecScaleLabelWidth), 50); // odd, first half: third of its band's bars
    EXPECT_EQ(RecorderScaleLabelLeft(0, false, kRecScaleLabelWidth), 0);  // even: 40 px left of the bar
    EXPECT_EQ(RecorderScaleLabelLeft(1, false, kRecScaleLabelWidth), 51); // odd: 2 px right of the bar
    // The scale is wider than both label columns together, so two labels fit beside the bars; the
    // cases below give the exact widths.
    EXPECT_EQ(RecorderScaleWidth(kRecScaleLabelWidth, 0), 119);
    // The review buttons' strip sits beside the graph's scroll bar and time line (and stripes).
    EXPECT_EQ(RecorderScaleBottomHeight(16, false), 41);
    EXPECT_EQ(RecorderScaleBottomHeight(16, true), 51);
}

// A label column holds its widest text with a pixel each side, never narrower than 38 px, and the
// scale widens with it; the review buttons can widen it further.
TEST(RecorderViewModel, ScaleWidensForItsWidestLabel)
{
    const struct {
        int widest, review, column, scale;
    } cases[] = {
        {30, 0, 38, 119}, {36, 0, 38, 119}, {37, 0, 39, 121}, {54, 0, 56, 155}, {64, 0, 66, 175}, {30, 150, 38, 150},
    };
    // A column is max(38, widest + 2): 37 gives 39. The scale fits max(2 * column + 43, review):
    // 56 gives 155, and a 150 px review strip beats 119.
    for (const auto& c : cases) {
        EXPECT_EQ(RecorderScaleLabelWidth(c.widest), c.column) << c.widest;
        EXPECT_EQ(RecorderScaleWidth(c.column, c.review), c.scale) << c.widest << " " << c.review;
    }
}

TEST(RecorderViewModel, ScaleTexts)
{
    // The limits are rounded to the nearest integer (119.6 to 120, -30.4 to -30), and the unit is
    // put in brackets; an empty unit gives empty text, not a bare pair of brackets.
    const TRecScaleTexts rpm = RecorderScaleTexts(0, 10000, "rpm");
    EXPECT_EQ(rpm.Max, "10000");
    EXPECT_EQ(rpm.Min, "0");
    EXPECT_EQ(rpm.Unit, "[rpm]");
    const TRecScaleTexts bare = RecorderScaleTexts(-30.4, 119.6, "");
    EXPECT_EQ(bare.Max, "120");
    EXPECT_EQ(bare.Min, "-30");
    EXPECT_EQ(bare.Unit, "");
}

// The slots sharing a band (two, four in the twin view) write their labels and draw their bars
// on free ground inside the scale, at the narrowest columns and at wider ones.
TEST(RecorderViewModel, ScaleLabelsOfABandDoNotOverlap)
{
    // Rectangles overlap only when both their horizontal and vertical spans intersect, so edges
    // that merely touch do not count.
    auto overlap = [](const TRecRect& a, const TRecRect& b) {
        return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
               b.Top < a.Top + a.Height;
    };
    const int height = 400, line = 14;
    // The narrowest column and a wide one are both checked, because the label positions depend on
    // the column width.
    for (const int column : {kRecScaleLabelWidth, 66})
        for (const bool twin : {false, true}) {
            const int slots = twin ? 16 : 8;
            // Rectangles are grouped by their band's top, since only slots that share a band can
            // collide.
            std::map<int, std::vector<TRecRect>> bands; // by the band's top
            for (int s = 0; s < slots; ++s) {
                const TRecBand band = RecorderSlotBand(s, height, twin, false);
                const TRecScaleLabels l = RecorderScaleLabels(s, band, twin, line, column);
                auto& rects = bands[band.Top];
                for (const TRecRect& r : {l.Max, l.Unit, l.Min}) {
                    EXPECT_EQ(r.Width, column);
                    EXPECT_GE(r.Left, 0) << twin << " slot " << s;
                    EXPECT_LE(r.Left + r.Width, RecorderScaleWidth(column, 0)) << twin << " slot " << s;
                    EXPECT_GE(r.Top, band.Top) << twin << " slot " << s;
                    EXPECT_LE(r.Top + r.Height, band.Bottom) << twin << " slot " << s;
                    rects.push_back(r);
                }
                // The slot's bar is added as a rectangle too, so labels must keep clear of every
                // bar in their band, not only of each other.
                rects.push_back({RecorderScaleBarX(s, twin, column), band.Top, kRecScaleBarWidth, band.Bottom - band.Top});
            }
            for (const auto& [top, rects] : bands)
                for (size_t i = 0; i < rects.size(); ++i)
                    for (size_t j = i + 1; j < rects.size(); ++j)
                        EXPECT_FALSE(overlap(rects[i], rects[j])) << "column " << column << " twin " << twin << ": "
                                                                  << rects[i].Left << "," << rects[i].Top << " and "
                                                                  << rects[j].Left << "," << rects[j].Top;
        }
}

TEST(RecorderViewModel, TimeTexts)
{
    EXPECT_EQ(RecorderTimeOfDayText(test::RecTimeOf(9, 5, 7, 42)), "09:05:07.042");
    const struct {
        std::chrono::milliseconds span;
        std::optional<std::chrono::milliseconds> gap;
        const char* text;
    } cases[] = {
        {0ms, std::nullopt, "00:00:00.000"},
        {1500ms, 1500ms, "00:00:01.500  (>1s)"},
        {61060ms, 60ms, "00:01:01.060  (60ms)"},
        {999ms, 999ms, "00:00:00.999  (999ms)"},
        {1000ms, 1000ms, "00:00:01.000  (>1s)"},
        {std::chrono::hours(26) + 3ms, std::nullopt, "26:00:00.003"}, // no wrap after a day
    };
    // Hours keep counting past 24. A gap under one second shows in milliseconds, from exactly one
    // second up it shows as (>1s), and without a gap no suffix is added.
    for (const auto& c : cases) EXPECT_EQ(RecorderSpanText(c.span, c.gap), c.text);
}

TEST(RecorderViewModel, ValueAndDescriptionTexts)
{
    const struct {
        double v;
        const char* format;
        const char* text;
    } cases[] = {{2.5, "", "2"}, {3.5, "", "4"}, {-2.5, "%d", "-2"}, {1.234, "%.2f", "1.23"},
                 {850, "%.0f", "850"}, {NAN, "%.1f", "---"}, {7, "%.1q f", "7"}};
    // An empty format rounds half to even (2.5 to 2, 3.5 to 4), as does %d on -2.5. NaN prints as
    // ---, and the malformed format prints 7 the same way as the empty one.
    for (const auto& c : cases) EXPECT_EQ(RecorderValueText(c.v, c.format), c.text) << c.format;
    // The leading space goes and the unit follows in brackets; an empty unit leaves only the name.
    EXPECT_EQ(RecorderRowDescription(" RPM ", "rpm"), "RPM  [rpm]");
    EXPECT_EQ(RecorderRowDescription("State", ""), "State");
}

TEST(RecorderViewModel, GrowthAndAutoScroll)
{
    // scroll, width, position, count -> width, new scroll
    const struct {
        int scroll, width, position, count, needed;
        std::optional<int> scrolled;
    } cases[] = {
        {0, 800, 0, 0, 801, std::nullopt},      {0, 800, 700, 700, 801, std::nullopt},
        {0, 800, 801, 801, 1001, 201},          {400, 800, 2000, 2000, 2200, 1400},
        {0, 800, 800, 900, 900, std::nullopt},  {0, 0, 10, 10, 10, 10}, // no width: no division, no clamp fault
    };
    // When the position passes the right edge, the view scrolls so the position sits 200 px short
    // of that edge. So 801 in an 800 px view gives 801 - 800 + 200 = 201 and needs 201 + 800 =
    // 1001. Otherwise the cases need max(width + 1, count), and with no width the scroll goes
    // straight to the position.
    for (const auto& c : cases) {
        EXPECT_EQ(RecorderNeededWidth(c.scroll, c.width, c.position, c.count), c.needed) << c.position;
        EXPECT_EQ(RecorderAutoScroll(c.scroll, c.width, c.position, false), c.scrolled) << c.position;
    }
    EXPECT_EQ(RecorderAutoScroll(5000, 800, 10, true), 0);
    // The review cursor is kept within 0 to width - 1, and a zero width gives 0.
    EXPECT_EQ(RecorderClampReview(900, 800), 799);
    EXPECT_EQ(RecorderClampReview(-3, 800), 0);
    EXPECT_EQ(RecorderClampReview(5, 0), 0);
    // The scroll is the largest multiple of the width not above the position, and the cursor gets
    // the remainder: 1234 with 500 gives 1000 and 234; a zero width scrolls straight to the
    // position.
    EXPECT_EQ(RecorderShowPosition(1234, 500), (TRecReviewTarget{1000, 234}));
    EXPECT_EQ(RecorderShowPosition(7, 0), (TRecReviewTarget{7, 0}));
    // At a stop the cursor past the end of the recording moves onto its last sample.
    EXPECT_EQ(RecorderReviewAfterStop(0, 200, 25, 800), 24);
    EXPECT_EQ(RecorderReviewAfterStop(0, 200, 200, 800), 199);
    EXPECT_EQ(RecorderReviewAfterStop(0, 200, 201, 800), std::nullopt); // a sample under it
    EXPECT_EQ(RecorderReviewAfterStop(1000, 200, 1100, 800), 99);
    EXPECT_EQ(RecorderReviewAfterStop(0, 200, 0, 800), std::nullopt); // nothing recorded
}

TEST(RecorderViewModel, RowPlacementFillsTheLeftColumnFirst)
{
    EXPECT_EQ(RecorderRowCell(0, 16, true, true), (TRecRowCell{0, 0, true}));
    EXPECT_EQ(RecorderRowCell(7, 16, true, true), (TRecRowCell{0, 7, true}));
    // With 16 rows in two columns, the left column takes rows 0 to 7 and index 8 starts the right
    // column; with one column, index 1 of 2 lands in column 0, row 1.
    EXPECT_EQ(RecorderRowCell(8, 16, true, true), (TRecRowCell{1, 0, true}));
    EXPECT_EQ(RecorderRowCell(15, 16, true, false), (TRecRowCell{1, 7, false}));
    EXPECT_EQ(RecorderRowCell(1, 2, false, false), (TRecRowCell{0, 1, true}));
    EXPECT_EQ(RecorderRowCell(0, 1, true, true), (TRecRowCell{0, 0, true})); // one row: no division by zero
    EXPECT_THAT(RecorderColumnPercents(false), ElementsAre(0, 100));
    EXPECT_EQ(RecorderValueFontSize(8, 40, 17, 3), 17);
    // A zero last argument gives a size without dividing by it.
    EXPECT_EQ(RecorderValueFontSize(8, 40, 17, 0), 33); // no division by zero
    EXPECT_EQ(RecorderDescStripHeight(45), 18);
    EXPECT_EQ(RecorderDescFontSize(17), 8); // 8.5 to the even neighbour
    // Setting the second flag doubles the width, from 130 to 260.
    EXPECT_EQ(RecorderValuesColumnWidth(796, false, true), 130);
    EXPECT_EQ(RecorderValuesColumnWidth(796, true, true), 260);
}

struct PanelFixture : ::testing::Test {
    RecorderRig rig;
    // A reference to the rig's full channel list, which the panel and menu tests read and change
    // in place.
    TVariableRecList& list = rig.recorder.AllVariables();
};

TEST_F(PanelFixture, PrepareFillsRowsWithVisibleChannelsAndLeavesTheRestEmpty)
{
    TRecorderPanelModel panel;
    panel.SetVariablesType(RECORDER_ALL_VARIABLES);
    // Once the variables type is set, changing it to another type throws std::logic_error.
    EXPECT_THROW(panel.SetVariablesType(RECORDER_BUFFER_VARIABLES), std::logic_error);
    panel.SetPanelColors(RecorderSlotColors());
    panel.PrepareValuesPanel(kRecorderViewPanels, true, list);
    // RealSystemState is not Visible; RealRPM, RealTgas, RealPcol, RealDebug are.
    const TOrderArray slots = panel.GetVariablesOrder();
    EXPECT_THAT(std::vector<std::string>(slots.begin(), slots.begin() + 5),
                ElementsAre("RealRPM", "RealTgas", "RealPcol", "RealDebug", ""));
    // Row 0's AIndex is RealRPM's index in the list (1); slot 4 has no channel because only four
    // channels are visible.
    EXPECT_EQ(panel.Rows()[0].AIndex, 1);
    EXPECT_FALSE(panel.Rows()[4].HasChannel());
    // With panel colours set, slot 1 takes the second slot colour.
    EXPECT_EQ(panel.SelectVariableColor(1), 0x40DA40u);
    // Index 0 is RealSystemState, which is not visible, so it cannot be selected; slot 16 is
    // refused as well.
    EXPECT_FALSE(panel.SelectVariableForChannel(2, 0, list)); // not Visible
    EXPECT_FALSE(panel.SelectVariableForChannel(16, 1, list));

    TOrderArray order{};
    order[0] = "RealPcol";
    order[1] = "Missing";
    panel.SetVariablesOrder(order, list);
    // RealPcol moves to slot 0, and the unknown name in slot 1 leaves that slot on RealTgas, the
    // channel it already had.
    EXPECT_EQ(panel.Rows()[0].Name(), "RealPcol");
    EXPECT_EQ(panel.Rows()[1].Name(), "RealTgas");

    TRecorderPanelModel plain;
    plain.PrepareValuesPanel(2, false, list);
    EXPECT_FALSE(plain.TwinView());
    // Without panel colours, the colour comes from the channel.
    EXPECT_EQ(plain.SelectVariableColor(0), 0x00FF00u); // no panel colours: the channel's own
}

TEST_F(PanelFixture, MenuOffersVisibleRecordableChannelsByCategory)
{
    // The category's surrounding spaces are dropped, so the submenu is captioned OBD.
    list.Item(3).Category = " OBD ";
    TRecOfferContext context;
    context.Recordable = [](const TVariable& v) { return v.Name() != "RealDebug"; };
    // RealSystemState is not visible and RealDebug is not recordable, so the Readings submenu
    // offers RealRPM and RealTgas. The entry for index 1, RealRPM, is checked, and the menu ends
    // with a separator, a defaults entry and the find entries.
    auto menu = BuildRecorderChannelMenu(list, 1, context);
    ASSERT_EQ(menu.size(), 7u);
    EXPECT_EQ(menu[0].Kind, TRecMenuItem::Submenu);
    EXPECT_EQ(menu[0].Caption, "Readings");
    ASSERT_EQ(menu[0].Items.size(), 2u); // RealRPM, RealTgas; RealDebug is not recordable
    EXPECT_EQ(menu[0].Items[0].Name, "MnIChannel_Rec1");
    EXPECT_TRUE(menu[0].Items[0].Checked);
    EXPECT_EQ(menu[1].Caption, "OBD");
    EXPECT_EQ(menu[1].Items[0].Tag, 4);
    EXPECT_EQ(menu[2].Name, "MnIChannels_Sep");
    EXPECT_EQ(menu[3].Kind, TRecMenuItem::ResetDefaults);
    EXPECT_EQ(menu[5].Name, "MnIChannelsFindMax");
    EXPECT_EQ(menu[5].Tag, 2);
    EXPECT_TRUE(menu[6].Enabled);

    // On-line without OBD: one disabled entry; a row on a channel not offered cannot find.
    context.OBDUnavailable = true;
    context.MinMaxMenuVisible = false;
    context.DefaultMenuVisible = false;
    // With OBD unavailable, its submenu holds a single disabled entry, and hiding the min/max and
    // defaults entries leaves the menu ending on the separator.
    menu = BuildRecorderChannelMenu(list, 3, context);
    ASSERT_EQ(menu.size(), 3u);
    ASSERT_EQ(menu[1].Items.size(), 1u);
    EXPECT_EQ(menu[1].Items[0].Kind, TRecMenuItem::NoConnection);
    EXPECT_EQ(menu[1].Items[0].Caption, "(No connection with OBD)");
    EXPECT_FALSE(menu[1].Items[0].Enabled);
    EXPECT_EQ(menu.back().Name, "MnIChannels_Sep");

    context = {};
    context.Filter = std::vector<std::string>{"OBD"};
    // The filter keeps only the OBD submenu, so the menu is one entry shorter and begins with OBD.
    menu = BuildRecorderChannelMenu(list, 1, context);
    ASSERT_EQ(menu.size(), 6u);
    EXPECT_EQ(menu[0].Caption, "OBD");
    EXPECT_FALSE(menu[4].Enabled); // Find MAX: the row's channel is filtered out
}

// Two sets: the second one's channels are in another order and lack RealPcol.
struct FrameFixture : ::testing::Test {
    RecorderRig rig;
    void SetUp() override
    {
        rig.recorder.StartRecording();
        rig.Sample({5, 800, 40, 1.0});
        rig.Sample({3, 900, 41, 2.0});
        rig.recorder.StopRecording();
        TVariableRecList second;
        const TVariableRecList& all = rig.recorder.AllVariables();
        second.Add(all.Item(0)); // RealSystemState
        second.Add(all.Item(2)); // RealTgas
        second.Add(all.Item(1)); // RealRPM
        rig.recorder.CurrentVariables().Assign(&second);
        rig.recorder.StartRecording();
        // Sample takes the values in catalogue order: state, RPM, Tgas.
        rig.Sample({4, 1000, 70});
        rig.Sample({9, 10000, 71}, 1500ms);
        rig.recorder.StopRecording();
    }
    std::vector<TRecGraphSlot> Slots() const
    {
        // Slot 0 draws RealRPM over 0..10000 and slot 2 draws RealPcol over 0..3; the second set
        // lacks RealPcol.
        return {{0, "RealRPM", 0, 10000, 0x4040DA}, {2, "RealPcol", 0, 3, 0x808000}};
    }
};

TEST_F(FrameFixture, ColumnsFollowStateAndMarkTheNextBlockInBlack)
{
    const auto frame = BuildRecorderGraphFrame(rig.recorder, 0, 10, 102, Slots(), false, false);
    ASSERT_EQ(frame.Columns.size(), 4u);
    // Column colours follow each sample's state: state 5, then 3, then black where block 1 begins,
    // and then the plain background for state 9.
    EXPECT_EQ(frame.Columns[0].Color, 0xDDFFDDu);
    EXPECT_EQ(frame.Columns[1].Color, 0xE8E8FFu);
    EXPECT_EQ(frame.Columns[2].Color, kRecBlockStart);
    EXPECT_EQ(frame.Columns[3].Color, kRecBackground);
    // FillFrom is the first x after the drawn columns. On the line, 800 of 10000 in a 25 px band
    // gives 26 - 2 = 24, 1000 gives 23.5, which rounds to the even 24, and 10000 reaches the top
    // at 1.
    EXPECT_EQ(frame.FillFrom, 4);
    // RPM is found by name in each set: band 0 spans 1..26.
    EXPECT_THAT(frame.Lines[0].Points, ElementsAre(std::array<int, 2>{0, 24}, std::array<int, 2>{1, 24},
                                                   std::array<int, 2>{2, 24}, std::array<int, 2>{3, 1}));
    // The second set has no RealPcol: its samples are skipped, not read past.
    EXPECT_EQ(frame.Lines[1].Points.size(), 2u);

    // A window that begins on the second block does not mark it.
    const auto later = BuildRecorderGraphFrame(rig.recorder, 2, 10, 102, Slots(), false, false);
    // The first column shows state 4's colour, not the block-start black.
    EXPECT_EQ(later.Columns.front().Color, 0xDDFFFFu);

    // A window beyond the last sample has no columns, and filling starts at its first x.
    const auto empty = BuildRecorderGraphFrame(rig.recorder, 50, 60, 102, Slots(), false, false);
    EXPECT_TRUE(empty.Columns.empty());
    EXPECT_EQ(empty.FillFrom, 50);
}

TEST_F(FrameFixture, FindTakesTheFirstExtremeInTheCursorsBlockByName)
{
    rig.recorder.StartRecording();
    rig.Sample({5, 10000, 80});
    rig.Sample({5, 10000, 60});
    rig.Sample({5, 500, 60});
    rig.recorder.StopRecording();
    // The cursor's block spans indexes 4 to 6, so the first of the two 10000 maxima is 4 and the
    // first 60 minimum is 5. At cursor 0, block 0 gives 900 at 1 and 800 at 0. RealPcol is not in
    // the second set, and index 99 lies past the end, so both give no value.
    EXPECT_EQ(RecorderFindExtreme(rig.recorder, 6, "RealRPM", true), 4); // the first of two equal maxima
    EXPECT_EQ(RecorderFindExtreme(rig.recorder, 6, "RealTgas", false), 5);
    EXPECT_EQ(RecorderFindExtreme(rig.recorder, 0, "RealRPM", true), 1);
    EXPECT_EQ(RecorderFindExtreme(rig.recorder, 0, "RealRPM", false), 0);
    EXPECT_EQ(RecorderFindExtreme(rig.recorder, 2, "RealPcol", true), std::nullopt);
    EXPECT_EQ(RecorderFindExtreme(rig.recorder, 99, "RealRPM", true), std::nullopt);

    const auto sample = rig.recorder.FindSample(2);
    ASSERT_TRUE(sample);
    // The value is found by name within the set's own channel order (state, Tgas, RPM), so it is
    // 1000 and not the value stored in the second position.
    EXPECT_EQ(RecorderSampleValue(*sample, rig.recorder.SetVariables(1), "RealRPM"), 1000);
}

// The page's model reads the buffer on the UI thread, as each tick and paint does, while the
// worker appends at 100 Hz as the polling thread does: every window drawn, sample shown and
// extreme found is whole, across a stop and start too. The thread sanitizer build checks this
// hand-over; the widget tests stay out of that build.
// A row's text is given again only when it changed, when another label shows the row, or after the
// row was written otherwise.
TEST(RecorderViewModel, ShownValueTextsPassOverOnlyWhatEachLabelShowsAlready)
{
    TShownValueTexts shown;
    int a = 0, b = 0;
    struct Step {
        size_t row;
        const void* label;
        std::string text;
        bool differs;
    };
    const Step steps[] = {
        {0, &a, "1.0", true},  {0, &a, "1.0", false}, {0, &a, "1.1", true}, {3, &b, "1.1", true},
        {0, &a, "1.1", false}, {0, &b, "1.1", true},  {0, nullptr, "", true}, {0, nullptr, "", true},
    };
    // Repeating 1.0 on label a does not differ, while 1.1 does. Row 0 moving to label b differs
    // even with the same text, and a null label always differs.
    for (const Step& s : steps) EXPECT_EQ(shown.Differs(s.row, s.label, s.text), s.differs) << s.row << s.text;
    EXPECT_FALSE(shown.Differs(3, &b, "1.1"));
    shown.Forget(3);
    EXPECT_TRUE(shown.Differs(3, &b, "1.1"));
    // Forgetting a row that was never shown is allowed.
    shown.Forget(9);
    shown.ForgetAll();
    EXPECT_TRUE(shown.Differs(3, &b, "1.1"));
}

TEST(RecorderViewModel, PageModelReadsWhileTheWorkerAppendsAt100Hz)
{
    RecorderRig rig;
    rig.recorder.SetClock([] { return RecNow(); });
    TRecorderPanelModel panel;
    panel.SetVariablesType(RECORDER_BUFFER_VARIABLES);
    panel.SetPanelColors(RecorderSlotColors());
    // The panel is built from the buffer's selection, and its 16 slots are laid out in the twin
    // view.
    panel.PrepareValuesPanel(16, true, rig.recorder.CurrentVariables());
    const auto graphSlots = RecorderGraphSlots(panel);
    // RealSystemState is not visible, which leaves three of the four selected channels as graph
    // slots.
    ASSERT_EQ(graphSlots.size(), 3u);

    rig.recorder.StartRecording();
    std::atomic<bool> stop{false};
    // Each pass writes an RPM below 7000, takes a sample and sleeps 10 ms, which gives about 100
    // samples a second.
    std::thread worker([&] {
        for (int i = 0; !stop; ++i) {
            {
                TVariablesLockGuard lock(VariablesLock());
                rig.Device("RealRPM").SetDoubleValue(i % 7000);
            }
            rig.recorder.AddSample();
            std::this_thread::sleep_for(10ms);
        }
    });
    constexpr int kHeight = 360;
    constexpr int kWidth = 400;
    bool restarted = false;
    while (rig.recorder.DataCount() < 150) {
        // One stop and start, once 75 samples are in, opens a second block in the same set; the
        // end of the test checks this.
        if (!restarted && rig.recorder.DataCount() >= 75) {
            rig.recorder.StopRecording();
            rig.recorder.StartRecording();
            restarted = true;
        }
        const int position = rig.recorder.Position();
        const int from = std::max(0, position - kWidth / 2);
        const TRecGraphFrame frame =
            BuildRecorderGraphFrame(rig.recorder, from, from + kWidth - 1, kHeight, graphSlots, true, false);
        // The frame holds one column per x, without gaps, starting at from, even while samples are
        // appended during the build.
        for (size_t c = 0; c < frame.Columns.size(); ++c) ASSERT_EQ(frame.Columns[c].X, from + static_cast<int>(c));
        ASSERT_EQ(frame.FillFrom, from + static_cast<int>(frame.Columns.size()));
        for (const TRecPolyline& line : frame.Lines)
            for (const auto& point : line.Points) ASSERT_TRUE(point[1] >= 0 && point[1] < kHeight) << point[1];
        if (position > 0) {
            const auto sample = rig.recorder.FindSample(position - 1);
            const auto block = rig.recorder.FindBlock(position - 1);
            ASSERT_TRUE(sample && block);
            // RPM is read through the set of the block that holds the last sample, and it must lie
            // within the 0..6999 range the worker writes.
            const auto rpm = RecorderSampleValue(*sample, rig.recorder.SetVariables(block->SetIndex), "RealRPM");
            ASSERT_TRUE(rpm && *rpm >= 0 && *rpm < 7000);
            ASSERT_TRUE(RecorderFindExtreme(rig.recorder, position - 1, "RealRPM", true));
        }
        std::this_thread::sleep_for(5ms);
    }
    stop = true;
    worker.join();
    rig.recorder.StopRecording();
    // The selection never changed, so the restart opened a block, not a set.
    EXPECT_EQ(rig.recorder.SetsCount(), 1);
    ASSERT_TRUE(rig.recorder.FindBlock(rig.recorder.DataCount() - 1));
    EXPECT_GT(rig.recorder.FindBlock(rig.recorder.DataCount() - 1)->BlockIndex, 0) << "the restart opened a block";
}

} // namespace
} // namespace tesk

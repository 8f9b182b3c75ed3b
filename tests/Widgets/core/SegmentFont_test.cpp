/*
 * Tests the seven-segment-style font. LayoutSegmentCaption turns a caption into glyph indices with
 * cells counted from the right. GlyphSegments lists each glyph's segment letters, and
 * SegmentVertices lists each segment's vertex indices. SegmentVertexDefs gives unit-square
 * coordinates that depend on the weight. ScaleSegmentVertices maps those coordinates to client
 * pixels with an optional frame inset and slant. GlyphPolygons then builds one polygon per segment
 * of a glyph placed in a given cell.
 */
#include "Widgets/core/SegmentFont.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

TEST(SegmentFont, CaptionsPlaceTheirGlyphsInCellsFromTheRight) {
    struct Case {
        const char* caption;
        std::vector<TGlyphCell> cells;
    };
    // Worked: in "12.5", 1 sits in cell 2 and 2 in cell 1, the point shares cell 1, and 5 takes
    // cell 0. A space takes a cell but draws nothing. A comma draws as a point. Characters without
    // a glyph, the lower-case letters and the multi-byte sequence before 7, take no cell.
    const Case cases[] = {
        {"12.5", {{1, 2}, {2, 1}, {kGlyphPoint, 1}, {5, 0}}},
        {"1 2", {{1, 2}, {2, 0}}},
        {"abc", {}},
        // A leading point sits in the otherwise empty cell left of the first character; a
        // trailing one shares the last character's cell, right of its body.
        {".5", {{kGlyphPoint, 1}, {5, 0}}},
        {"5.", {{5, 0}, {kGlyphPoint, 0}}},
        {"-A:Z", {{kGlyphMinus, 2}, {kGlyphLetterA, 1}, {kGlyphColon, 1}, {kGlyphLetterA + 25, 0}}},
        {"1,0", {{1, 1}, {kGlyphPoint, 1}, {0, 0}}},
        {"\xE2\x82\xAC" "7", {{7, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(LayoutSegmentCaption(c.caption), c.cells) << c.caption;
}

TEST(SegmentFont, GlyphsAndSegmentsAreTheDisplaysTables) {
    // Indices outside the table, both below and above, give an empty segment string.
    EXPECT_EQ(GlyphSegments(8), "ABCDEFG");
    EXPECT_EQ(GlyphSegments(kGlyphLetterA + ('W' - 'A')), "BCEFOP");
    EXPECT_EQ(GlyphSegments(38), "AGR");
    EXPECT_EQ(GlyphSegments(39), "");
    EXPECT_EQ(GlyphSegments(-1), "");
    // Every letter a glyph uses is a segment with vertices inside the table.
    for (int g = 0; g < kSegmentGlyphCount; ++g)
        for (char s : GlyphSegments(g)) {
            const std::vector<int> vertices = SegmentVertices(s);
            ASSERT_FALSE(vertices.empty()) << g << s;
            for (int v : vertices) EXPECT_TRUE(v >= 0 && v < kSegmentVertexCount);
        }
    // A letter that names no segment gives no vertices.
    EXPECT_EQ(SegmentVertices('D'), (std::vector<int>{7, 1, 8, 11, 4, 12}));
    EXPECT_TRUE(SegmentVertices('K').empty());
}

TEST(SegmentFont, WeightSetsTheThicknessAndZeroLeavesOnlyOutlines) {
    // At weight 0, vertex 6 falls on vertex 0 and vertex 13 shares vertex 5's x, so segments
    // shrink to outlines.
    const TVertexDefs heavy = SegmentVertexDefs(100);
    EXPECT_DOUBLE_EQ(heavy[6].x, 0.2);
    EXPECT_DOUBLE_EQ(heavy[25].y, 0.9 - 0.35);
    EXPECT_DOUBLE_EQ(heavy[26].x, 0.1 + 0.27);
    const TVertexDefs flat = SegmentVertexDefs(0);
    EXPECT_DOUBLE_EQ(flat[6].x, flat[0].x);
    EXPECT_DOUBLE_EQ(flat[6].y, flat[0].y);
    EXPECT_DOUBLE_EQ(flat[13].x, flat[5].x);
}

TEST(SegmentFont, PointsScaleToTheClientAreaAndTheRoundedFrameInsetsThem) {
    const TVertexDefs defs = SegmentVertexDefs(80);
    const TSegmentScale plain = ScaleSegmentVertices(defs, 137, 42, false, 0);
    // Worked: digitOffset = trunc(0.7 × height), so 42 × 0.7 = 29.4 gives 29. The rounded frame
    // insets 3 px on each side, leaving h = 36 and 25.2 → 25.
    EXPECT_EQ(plain.digitOffset, 29); // 42 x 0.7 = 29.4
    EXPECT_EQ(plain.points[0], (TSegmentPoint{137 - 1 - 4, 4}));
    EXPECT_EQ(plain.points[2], (TSegmentPoint{132, 37}));
    const TSegmentScale rounded = ScaleSegmentVertices(defs, 137, 42, true, 0);
    EXPECT_EQ(rounded.digitOffset, 25); // h = 36, 25.2
    EXPECT_EQ(rounded.points[0], (TSegmentPoint{137 - 1 - 3 - 3, 3 + 3}));
    // The slant moves lower points further left: 20% of y x h.
    const TSegmentScale slanted = ScaleSegmentVertices(defs, 137, 42, false, 20);
    // The slant shift is trunc(italic% × y × h), so point 2 at y 0.9 moves 7 px. Point 0 at the
    // top does not move.
    EXPECT_EQ(slanted.points[2].x, 132 - 7); // trunc(0.2 x 0.9 x 42) = 7
    EXPECT_EQ(slanted.points[0].x, 132 - 0);

    const auto polygons = GlyphPolygons(plain, 1, 2);
    ASSERT_EQ(polygons.size(), 2u); // "1" is C and F
    // Cell 2 starts 2 × digitOffset = 58 px left of cell 0.
    EXPECT_EQ(polygons[0][0], (TSegmentPoint{132 - 2 * 29, 4}));
}

// Both ends of [0..max] are accepted. Outside them, the error message names the range.
TEST(SegmentFont, RangedPropertiesRefuseValuesOutsideTheirRange) {
    EXPECT_FALSE(SegmentRangeError(0, kSegmentWeightMax));
    EXPECT_FALSE(SegmentRangeError(200, kSegmentWeightMax));
    EXPECT_EQ(SegmentRangeError(201, kSegmentWeightMax), "Only values within range [0..200] are allowed");
    EXPECT_EQ(SegmentRangeError(-1, kSegmentPenWidthMax), "Only values within range [0..50] are allowed");
    EXPECT_EQ(SegmentRangeError(101, kSegmentItalicMax), "Only values within range [0..100] are allowed");
}

} // namespace
} // namespace tesk

#pragma once
// The segment display's font: vertex definitions in digit heights, the segments as polygons
// through those vertices, the glyphs as strings of segment letters, and the placement of a
// caption's characters in cells counted from the right.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesk {

inline constexpr int kSegmentVertexCount = 50;
// The cell pitch is this part of the digit height.
inline constexpr double kSegmentCellPitch = 0.7;
// The rounded frame keeps the digits this many pixels inside the client area.
inline constexpr int kSegmentRoundedInset = 3;

// x runs leftwards from the cell's right reference line, y downwards from the top, both in
// digit heights.
struct TVertexDef {
    double x = 0;
    double y = 0;
};
using TVertexDefs = std::array<TVertexDef, kSegmentVertexCount>;

struct TSegmentPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TSegmentPoint&) const = default;
};

// The 50 definitions for a segment thickness in thousandths of the digit height.
TVertexDefs SegmentVertexDefs(int weight);

// The vertex numbers of a segment letter ("A" to "T"); empty for a letter without a segment.
std::vector<int> SegmentVertices(char segment);

inline constexpr int kSegmentGlyphCount = 39;
inline constexpr int kGlyphMinus = 10;
inline constexpr int kGlyphPoint = 11;
inline constexpr int kGlyphColon = 12;
inline constexpr int kGlyphLetterA = 13;
// The segment letters of a glyph; empty outside 0..38.
std::string_view GlyphSegments(int glyph);

struct TGlyphCell {
    int glyph = 0;
    int cell = 0; // 0 is the rightmost cell
    bool operator==(const TGlyphCell&) const = default;
};
// The glyphs a caption draws and their cells. Digits, "-", "A" to "Z" and the blank take a cell
// (the blank draws nothing); "." and "," and ":" draw in the cell of the character before them;
// any other byte neither draws nor takes a cell.
std::vector<TGlyphCell> LayoutSegmentCaption(std::string_view caption);

// The rightmost cell's vertices in pixels for a client area, and the cell pitch.
struct TSegmentScale {
    std::array<TSegmentPoint, kSegmentVertexCount> points{};
    int digitOffset = 0;
};
TSegmentScale ScaleSegmentVertices(const TVertexDefs& defs, int clientWidth, int clientHeight, bool rounded,
                                   int italic);

// The polygons of a glyph drawn in a cell, in drawing order.
std::vector<std::vector<TSegmentPoint>> GlyphPolygons(const TSegmentScale& scale, int glyph, int cell);

// The ranged properties of the display: PenWidth 0..50, Italic 0..100, Weight 0..200.
inline constexpr int kSegmentPenWidthMax = 50;
inline constexpr int kSegmentItalicMax = 100;
inline constexpr int kSegmentWeightMax = 200;
// The refusal text of a value outside 0..max, none when the value is allowed.
std::optional<std::string> SegmentRangeError(int value, int max);
// The caption of the box that shows the refusal.
std::string SegmentRangeErrorCaption();

} // namespace tesk

/*
 * Builds the segment display's drawing. SegmentVertexDefs gives the vertices for a weight, and
 * ScaleSegmentVertices turns them into pixels for the rightmost cell plus the cell pitch.
 * LayoutSegmentCaption assigns a caption's characters to glyphs and cells. GlyphPolygons then
 * draws each glyph as one polygon per segment letter, from the scaled vertices, shifted left by
 * its cell. SegmentRangeError supplies the message for a ranged property set outside its limits.
 */
#include "Widgets/core/SegmentFont.h"

#include "Services/Format.h"
#include "Services/Translation.h"

namespace tesk {

TVertexDefs SegmentVertexDefs(int weight) {
    // The weight is in thousandths of the digit height, so weight 100 gives w 0.1 and the inner
    // vertices sit 0.1 digit height inside the outer ones.
    const double w = weight / 1000.0;
    // The point and the colon sit in the gap right of the body (negative x).
    return TVertexDefs{{
        {0.1, 0.1},             {0.1, 0.5},           {0.1, 0.9},           {0.6, 0.9},
        {0.6, 0.5},             {0.6, 0.1},           {0.1 + w, 0.1 + w},   {0.1 + w, 0.5 - w / 2},
        {0.1 + w, 0.5 + w / 2}, {0.1 + w, 0.9 - w},   {0.6 - w, 0.9 - w},   {0.6 - w, 0.5 + w / 2},
        {0.6 - w, 0.5 - w / 2}, {0.6 - w, 0.1 + w},   {0.034, 0.9},         {0.034, 0.9 - w},
        {-0.046, 0.9 - w},      {-0.046, 0.9},        {0.6, 0.1 + w},       {0.6 - w, 0.1},
        {0.1 + w, 0.1},         {0.1, 0.1 + w},       {0.35, 0.9},          {0.35 - w / 2, 0.9},
        {0.35 + w / 2, 0.9},    {0.35, 0.9 - 3.5 * w}, {0.1 + 2.7 * w, 0.1 + w}, {0.1 + w, 0.1 + 2.7 * w},
        {0.1 + w, 0.5 - 1.5 * w}, {0.1 + 2 * w, 0.5 - w / 2}, {0.6 - 2 * w, 0.5 - w / 2}, {0.6 - w, 0.5 - 1.5 * w},
        {0.6 - w, 0.1 + 2.7 * w}, {0.6 - 2.7 * w, 0.1 + w}, {0.1 + 2 * w, 0.5 + w / 2}, {0.1 + w, 0.5 + 1.5 * w},
        {0.1 + w, 0.9 - 2.7 * w}, {0.1 + 2.7 * w, 0.9 - w}, {0.6 - 2.7 * w, 0.9 - w}, {0.6 - w, 0.9 - 2.7 * w},
        {0.6 - w, 0.5 + 1.5 * w}, {0.6 - 2 * w, 0.5 + w / 2}, {0.034, 0.4},       {0.034, 0.4 - w},
        {-0.046, 0.4 - w},      {-0.046, 0.4},        {0.034, 0.9 - w},     {0.034, 0.9 - 2 * w},
        {-0.046, 0.9 - 2 * w},  {-0.046, 0.9 - w},
    }};
}

std::vector<int> SegmentVertices(char segment) {
    // The numbers index the 50 definitions from SegmentVertexDefs; a letter with no case, such as
    // K or L, gives no vertices.
    switch (segment) {
    case 'A': return {0, 6, 13, 5};
    case 'B': return {13, 12, 4, 5};
    case 'C': return {0, 1, 7, 6};
    case 'D': return {7, 1, 8, 11, 4, 12};
    case 'E': return {11, 10, 3, 4};
    case 'F': return {1, 2, 9, 8};
    case 'G': return {9, 2, 3, 10};
    case 'H': return {14, 15, 16, 17};
    case 'I': return {18, 5, 19, 25, 22, 24};
    case 'J': return {20, 0, 21, 23, 22, 25};
    case 'M': return {28, 7, 29, 32, 13, 33};
    case 'N': return {26, 6, 27, 30, 12, 31};
    case 'O': return {36, 9, 37, 40, 11, 41};
    case 'P': return {34, 8, 35, 38, 10, 39};
    case 'Q': return {9, 36, 13, 32};
    case 'R': return {27, 6, 39, 10};
    case 'S': return {42, 43, 44, 45};
    case 'T': return {46, 47, 48, 49};
    default: return {};
    }
}

std::string_view GlyphSegments(int glyph) {
    // The entries are indexed by glyph number: 0 to 9 first, then kGlyphMinus, kGlyphPoint,
    // kGlyphColon and the letters from kGlyphLetterA on.
    static constexpr std::string_view kGlyphs[kSegmentGlyphCount] = {
        "ABCEFG", "CF",     "ACDEG", "ACDFG",   "BCDF",   "ABDFG", "ABDEFG", "ACF",    "ABCDEFG", "ABCDFG",
        "D",      "H",      "ST",    "ABCDEF",  "BDEFGM", "ABEG",  "BEFGM",  "ABDEG",  "ABDE",    "ABEFG",
        "BCDEF",  "CF",     "ACP",   "BENO",    "BEG",    "BCEFMN", "BCEFQ", "ABCEFG", "ABCDE",   "ABCEFGO",
        "ABCDEO", "ABDFG",  "ABE",   "BCEFG",   "IJ",     "BCEFOP", "QR",    "BCDP",   "AGR",
    };
    if (glyph < 0 || glyph >= kSegmentGlyphCount) return {};
    return kGlyphs[glyph];
}

namespace {
bool TakesCell(char c) {
    return c == ' ' || c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}
} // namespace

std::vector<TGlyphCell> LayoutSegmentCaption(std::string_view caption) {
    int counter = 0;
    // The first pass counts the cells, so counting down from that total gives the first
    // cell-taking character the leftmost cell and the last one cell 0.
    for (char c : caption) counter += TakesCell(c) ? 1 : 0;
    std::vector<TGlyphCell> cells;
    for (char c : caption) {
        --counter;
        if (c >= '0' && c <= '9') {
            cells.push_back({c - '0', counter});
        } else if (c == '-') {
            cells.push_back({kGlyphMinus, counter});
        } else if (c >= 'A' && c <= 'Z') {
            cells.push_back({kGlyphLetterA + (c - 'A'), counter});
        } else if (c == ' ') {
            // the cell stays empty
        } else if (c == '.' || c == ',') {
            // The pre-increment undoes this character's decrement, giving the previous cell-taking
            // character's cell: "1.5" puts 1 and the point in cell 1 and 5 in cell 0.
            cells.push_back({kGlyphPoint, ++counter});
        } else if (c == ':') {
            cells.push_back({kGlyphColon, ++counter});
        } else {
            // Undoes the decrement, so lower-case letters and other bytes leave the cell numbers
            // untouched.
            ++counter;
        }
    }
    return cells;
}

TSegmentScale ScaleSegmentVertices(const TVertexDefs& defs, int clientWidth, int clientHeight, bool rounded,
                                   int italic) {
    const int inset = rounded ? kSegmentRoundedInset : 0;
    // The digit height excludes the inset at both the top and bottom.
    const double h = clientHeight - 2 * inset;
    TSegmentScale scale;
    scale.digitOffset = static_cast<int>(RoundHalfEven(h * kSegmentCellPitch));
    for (size_t i = 0; i < defs.size(); ++i) {
        const TVertexDef& def = defs[i];
        // The slant moves lower points further left.
        scale.points[i].x = static_cast<int>(clientWidth - 1 - inset - Trunc(def.x * h) -
                                             Trunc(italic * 0.01 * def.y * h));
        scale.points[i].y = static_cast<int>(inset + Trunc(def.y * h));
    }
    return scale;
}

std::vector<std::vector<TSegmentPoint>> GlyphPolygons(const TSegmentScale& scale, int glyph, int cell) {
    std::vector<std::vector<TSegmentPoint>> polygons;
    // Cells count leftwards, so cell 2 with a pitch of 70 is drawn 140 pixels left of the
    // rightmost cell.
    const int shift = cell * scale.digitOffset;
    // A glyph number outside the table gives an empty segment string and so no polygons.
    for (char segment : GlyphSegments(glyph)) {
        std::vector<TSegmentPoint> polygon;
        for (int vertex : SegmentVertices(segment))
            polygon.push_back({scale.points[static_cast<size_t>(vertex)].x - shift,
                               scale.points[static_cast<size_t>(vertex)].y});
        polygons.push_back(std::move(polygon));
    }
    return polygons;
}

std::optional<std::string> SegmentRangeError(int value, int max) {
    // For example, SegmentRangeError(60, kSegmentPenWidthMax) gives the message naming 50, while
    // 50 itself gives nothing.
    if (value >= 0 && value <= max) return std::nullopt;
    return Format(_("Only values within range [0..%d] are allowed"), {max});
}

// The caption is translated on each call, like the message.
std::string SegmentRangeErrorCaption() { return _("Error"); }

} // namespace tesk

#pragma once
// Column and row sizes that fill a grid's client area exactly; each size has the grid's line
// width taken off. No count or an empty fraction list gives no sizes; no size is negative.
#include <vector>

namespace tesk {

// Edges at client x (i + 1) / count; the last size takes the rest.
std::vector<int> EqualGridSizes(int client, int count, int lineWidth);
// Edges at trunc(client x running sum of the fractions, parts of 1); the last size takes the rest.
std::vector<int> FractionGridSizes(int client, const std::vector<double>& fractions, int lineWidth);
// Row height from the height of a sample text: plus delta, or plus 7 when delta is -1.
int FontRowHeight(int textHeight, int delta);

} // namespace tesk

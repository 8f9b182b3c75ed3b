/*
 * Turns a client extent into column or row sizes. The public functions place the inner edges, and
 * SizesFromEdges turns each gap between edges into a size less the line width, with the last gap
 * running to the client edge.
 */
#include "Widgets/core/GridSizing.h"

#include <algorithm>
#include <cmath>

#include "Services/Format.h"

namespace tesk {

namespace {
// Sizes from the inner edges; the last one runs to the client edge.
std::vector<int> SizesFromEdges(int client, const std::vector<int>& innerEdges, int lineWidth) {
    std::vector<int> sizes;
    int previous = 0;
    for (int edge : innerEdges) {
        // Edges closer together than the line width give 0, not a negative size.
        sizes.push_back(std::max(0, edge - previous - lineWidth));
        previous = edge;
    }
    sizes.push_back(std::max(0, client - previous - lineWidth));
    return sizes;
}
} // namespace

std::vector<int> EqualGridSizes(int client, int count, int lineWidth) {
    if (count <= 0) return {};
    std::vector<int> edges;
    for (int i = 0; i + 1 < count; ++i)
        edges.push_back(static_cast<int>(static_cast<long long>(client) * (i + 1) / count));
    return SizesFromEdges(client, edges, lineWidth);
}

std::vector<int> FractionGridSizes(int client, const std::vector<double>& fractions, int lineWidth) {
    if (fractions.empty()) return {};
    std::vector<int> edges;
    double sum = 0;
    for (size_t i = 0; i + 1 < fractions.size(); ++i) {
        // A non-finite fraction adds 0, and the clamp keeps each edge within 0..client even when
        // the running sum passes 1.
        sum += std::isfinite(fractions[i]) ? fractions[i] : 0;
        edges.push_back(static_cast<int>(std::clamp<int64_t>(Trunc(client * sum), 0, client)));
    }
    return SizesFromEdges(client, edges, lineWidth);
}

int FontRowHeight(int textHeight, int delta) { return textHeight + (delta == -1 ? 7 : delta); }

} // namespace tesk

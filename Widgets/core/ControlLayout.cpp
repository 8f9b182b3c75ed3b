/*
 * Pure pixel arithmetic for placing controls, the edit's button and popups, and for choosing
 * caption sizes. Widths and heights arrive through callbacks, so no function here touches a
 * widget.
 */
#include "Widgets/core/ControlLayout.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tesk {

TBounds CenterInParent(TBounds control, int parentWidth, int parentHeight, bool fitToSquare) {
    if (fitToSquare) {
        control.width = std::min(parentWidth, parentHeight);
        control.height = control.width;
    }
    // Integer division puts an odd leftover pixel on the right or bottom: a control 50 wide in a
    // parent 101 wide gets left 25.
    control.left = (parentWidth - control.width) / 2;
    control.top = (parentHeight - control.height) / 2;
    return control;
}

int CenterGroupShift(const std::vector<TBounds>& group, int panelWidth) {
    if (group.empty()) return 0;
    int left = group.front().left;
    int right = group.front().Right();
    for (const TBounds& b : group) {
        left = std::min(left, b.left);
        right = std::max(right, b.Right());
    }
    // A group spanning 10..60 in a panel 200 wide gives 100 - 10 - 25 = 65, which moves it to
    // 75..125.
    return panelWidth / 2 - left - (right - left) / 2;
}

TBounds EditButtonBounds(bool active, bool sunkenBorder, int editWidth, int editHeight, int buttonWidth) {
    // An inactive button keeps its width but gets no height.
    if (!active) return {0, 0, buttonWidth, 0};
    if (sunkenBorder) return {editWidth - buttonWidth - 4, 0, buttonWidth, editHeight - 4};
    return {editWidth - buttonWidth - 1, 1, buttonWidth, editHeight - 2};
}

int CalendarPopupLeft(int editLeft, int editWidth, int calendarWidth, int mainClientLeft) {
    const int aligned = editLeft + editWidth - calendarWidth;
    return aligned < mainClientLeft ? editLeft : aligned;
}

TBounds PicturePopupBounds(const TPopupAnchor& anchor, int popupWidth, int popupHeight, int parentWidth,
                           int parentHeight) {
    const int y = anchor.selectorTop;
    const int x = anchor.selectorLeft + anchor.activatorWidth + 8;
    // The popup starts 8 pixels right of the selector, which itself sits after the activator and
    // an 8-pixel gap.
    TBounds b{x + anchor.selectorWidth + 8, y, popupWidth, popupHeight};
    // If the popup would run off the bottom, its bottom is aligned with the activator's bottom,
    // but its top never goes above 0.
    if (b.Bottom() > parentHeight) b.top = std::max(0, y + anchor.activatorHeight - popupHeight);
    // If it would run off the right, it flips to the left side, clearing the activator with 16
    // pixels of gaps, and its left never goes below 0.
    if (b.Right() > parentWidth) b.left = std::max(0, b.left - popupWidth - anchor.activatorWidth - 16);
    return b;
}

double FitTextSize(double size, double smallest, double step, int room, const std::function<int(double)>& widthAt)
{
    if (step <= 0) return size;
    while (size - step >= smallest && widthAt(size) > room) size -= step;
    return size;
}

namespace {

// The largest size from size down by step, not below smallest, at which fits holds; none.
std::optional<double> LargestFitting(double size, double smallest, double step, const std::function<bool(double)>& fits)
{
    // The 1e-9 tolerance absorbs drift from repeated subtraction, so `smallest` itself is still
    // tried.
    for (double s = size; s >= smallest - 1e-9; s -= step) {
        if (fits(s)) return s;
        // With a non-positive step only `size` is tried, which keeps the loop from never ending.
        if (step <= 0) break;
    }
    return std::nullopt;
}

} // namespace

TFittedText FitTextLines(const std::string& text, double size, double smallest, double step, int roomWidth,
                         int roomHeight, const std::function<int(const std::string&, double)>& widthAt,
                         const std::function<int(double)>& lineHeightAt)
{
    // The break whose wider line is the narrowest, measured at the starting size.
    std::string first, second;
    int widest = -1;
    // Each run of blanks is a candidate break. Blanks at the very start, and a run that reaches
    // the end, are skipped.
    for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at)) {
        const size_t end = text.find_first_not_of(' ', at);
        if (at > 0 && end != std::string::npos) {
            const std::string a = text.substr(0, at), b = text.substr(end);
            const int w = std::max(widthAt(a, size), widthAt(b, size));
            if (widest < 0 || w < widest) widest = w, first = a, second = b;
        }
        if (end == std::string::npos) break;
        at = end;
    }
    const bool breakable = widest >= 0;
    const auto one = LargestFitting(size, smallest, step, [&](double s) {
        return widthAt(text, s) <= roomWidth && lineHeightAt(s) <= roomHeight;
    });
    const auto two = breakable ? LargestFitting(size, smallest, step, [&](double s) {
        return std::max(widthAt(first, s), widthAt(second, s)) <= roomWidth && 2 * lineHeightAt(s) <= roomHeight;
    })
                               : std::nullopt;
    // On equal sizes the single line wins.
    if (one && (!two || *one >= *two)) return {*one, text, true};
    if (two) return {*two, first + "\n" + second, true};
    // `least` is the last size the search reaches: size 12, smallest 9 and step 2 give floor(1.5)
    // = 1, so 12 - 2 = 10.
    const double least = step > 0 ? std::max(smallest, size - step * std::floor((size - smallest) / step + 1e-9)) : size;
    // Nothing fits: two lines when they are narrower and their height allows them.
    if (breakable && 2 * lineHeightAt(least) <= roomHeight &&
        std::max(widthAt(first, least), widthAt(second, least)) < widthAt(text, least))
        return {least, first + "\n" + second, false};
    return {least, text, false};
}

} // namespace tesk

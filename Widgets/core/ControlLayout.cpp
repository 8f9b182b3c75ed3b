#include "Widgets/core/ControlLayout.h"

#include <algorithm>

namespace tesk {

TBounds CenterInParent(TBounds control, int parentWidth, int parentHeight, bool fitToSquare) {
    if (fitToSquare) {
        control.width = std::min(parentWidth, parentHeight);
        control.height = control.width;
    }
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
    return panelWidth / 2 - left - (right - left) / 2;
}

TBounds EditButtonBounds(bool active, bool sunkenBorder, int editWidth, int editHeight, int buttonWidth) {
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
    TBounds b{x + anchor.selectorWidth + 8, y, popupWidth, popupHeight};
    if (b.Bottom() > parentHeight) b.top = std::max(0, y + anchor.activatorHeight - popupHeight);
    if (b.Right() > parentWidth) b.left = std::max(0, b.left - popupWidth - anchor.activatorWidth - 16);
    return b;
}

double FitTextSize(double size, double smallest, double step, int room, const std::function<int(double)>& widthAt)
{
    if (step <= 0) return size;
    while (size - step >= smallest && widthAt(size) > room) size -= step;
    return size;
}

} // namespace tesk

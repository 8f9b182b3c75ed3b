#pragma once
// Placement arithmetic of the program's controls and popups, in pixels; "div" truncates
// towards zero as integer division does.
#include <functional>
#include <string>
#include <vector>

namespace tesk {

struct TBounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    bool operator==(const TBounds&) const = default;
};

// Centred in a parent of that size; with fitToSquare first a square of the parent's smaller side.
TBounds CenterInParent(TBounds control, int parentWidth, int parentHeight, bool fitToSquare);
// The one shift that centres a group of controls (leftmost left to rightmost right) in a panel.
int CenterGroupShift(const std::vector<TBounds>& group, int panelWidth);

// The edit's inner button: at the right edge, or of no height when it is not active. The 3D
// variant sits inside a sunken border.
TBounds EditButtonBounds(bool active, bool sunkenBorder, int editWidth, int editHeight, int buttonWidth);
// The calendar's left: right edges aligned with the edit, unless that runs left of the main
// window's client area; then under the edit's left edge.
int CalendarPopupLeft(int editLeft, int editWidth, int calendarWidth, int mainClientLeft);

// Where a picture popup stands in its parent: right of the selector and its toggle button, moved
// up or to the left side when it would leave the parent, never at a negative position.
struct TPopupAnchor {
    int selectorLeft = 0; // the selector's position in the popup's parent
    int selectorTop = 0;
    int selectorWidth = 0;
    int activatorWidth = 0;
    int activatorHeight = 0;
};
TBounds PicturePopupBounds(const TPopupAnchor& anchor, int popupWidth, int popupHeight, int parentWidth,
                           int parentHeight);

// The size a text is written in to fit room pixels: from size down by step until widthAt (the
// text's width at a size) fits, never below smallest; a text that fits keeps its size.
double FitTextSize(double size, double smallest, double step, int room, const std::function<int(double)>& widthAt);

// A caption written whole in a box of roomWidth x roomHeight: on one line, or broken at one run
// of blanks into two lines when that lets it be written larger. Sizes go from size down by step,
// never below smallest; at smallest it is written as well as it goes and Fits is false.
struct TFittedText {
    double Size = 0;
    std::string Text; // the caption, with '\n' where it breaks
    bool Fits = true;
    bool operator==(const TFittedText&) const = default;
};
TFittedText FitTextLines(const std::string& text, double size, double smallest, double step, int roomWidth,
                         int roomHeight, const std::function<int(const std::string&, double)>& widthAt,
                         const std::function<int(double)>& lineHeightAt);

} // namespace tesk

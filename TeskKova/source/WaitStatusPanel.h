#pragma once
// The coloured box with a short text in the middle of the main window while a long settings
// operation runs. Hidden at start; it only ever grows, so a shorter text keeps the larger box.
#include "Application/core/MainWindowView.h"

#include <QLabel>

namespace tesk {

class TWaitStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TWaitStatusPanel(QWidget* window);
    // Shows the status over the window (or hides the box); true when the box was or is visible,
    // so the caller repaints what lies under it at once.
    bool Show(const TWaitStatus& status, bool visible);
    uint32_t Color() const { return FColor; }

private:
    uint32_t FColor = kWaitPanelColor;
};

} // namespace tesk

/*
 * A QLabel child of the main window. Show() sizes and places it with WaitPanelRect, which takes
 * the text's measured size, the label's current size and the window's size. It then colours the
 * label from the status and raises it over the window's other children.
 */
#include "WaitStatusPanel.h"

#include "Widgets/ControlUtils.h"

#include <QFontMetrics>

namespace tesk {

TWaitStatusPanel::TWaitStatusPanel(QWidget* window) : QLabel(window) {
    setObjectName("WaitStatusPanel");
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    // Starting at 0 x 0 means the label's own current size adds nothing to WaitPanelRect on the
    // first Show.
    resize(0, 0);
    hide();
}

bool TWaitStatusPanel::Show(const TWaitStatus& status, bool visible) {
    const bool wasVisible = isVisible();
    if (visible) {
        const QString text = QString::fromStdString(status.Text);
        // The text is measured in the parent's font, not in the label's bold one.
        const QFontMetrics metrics(parentWidget()->font());
        const QWidget* window = parentWidget();
        const TRect r = WaitPanelRect(metrics.horizontalAdvance(text), metrics.height(), width(), height(),
                                      window->width(), window->height());
        setText(text);
        setGeometry(r.Left, r.Top, r.Width, r.Height);
        FColor = status.Color;
        QPalette p = palette();
        p.setColor(QPalette::Window, ToQColor(status.Color));
        p.setColor(QPalette::WindowText, Qt::black);
        setPalette(p);
        raise();
        show();
        // repaint() paints at once instead of queuing an update for the event loop.
        repaint();
    } else if (!isHidden()) {
        hide();
    }
    // Hidden and asked to hide returns false, since nothing on screen changed; any showing, or
    // hiding a visible box, returns true.
    return wasVisible || isVisible();
}

} // namespace tesk

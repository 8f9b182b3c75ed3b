/*
 * Holds the whole program's tool-tip switch and rewrite hook as one event filter on the
 * application. Every widget ToolTip event passes through eventFilter. The filter either suppresses
 * the event, lets Qt show it unchanged, or shows the handler's rewritten text itself.
 */
#include "Application/ui/QtApplicationHints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

namespace tesk {

TQtApplicationHints::TQtApplicationHints() : QObject(qApp) {
    setObjectName(QStringLiteral("ApplicationHints"));
    qApp->installEventFilter(this);
}

TQtApplicationHints& TQtApplicationHints::Instance() {
    static QPointer<TQtApplicationHints> instance;
    // The QPointer turns null if the application deletes the object, so the next call builds a new
    // one.
    if (!instance) instance = new TQtApplicationHints();
    return *instance;
}

void TQtApplicationHints::SetShowHint(bool show) {
    FShow = show;
    if (!show) QToolTip::hideText();
}

bool TQtApplicationHints::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    if (!FShow) {
        QToolTip::hideText();
        // Returning true consumes the event, so the widget shows no hint at all.
        return true;
    }
    auto* widget = static_cast<QWidget*>(watched);
    const QString tip = widget->toolTip();
    if (!FHandler || tip.isEmpty()) return false;
    const std::string original = tip.toStdString();
    std::string shown = original;
    FHandler(shown);
    // A hint the handler leaves alone shows as Qt shows it, with the widget's own handling.
    if (shown == original) return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), QString::fromStdString(shown), widget, {},
                       FHidePauseMs);
    return true;
}

} // namespace tesk

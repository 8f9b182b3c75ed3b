#include "Widgets/HintPauseStyle.h"

#include <QApplication>
#include <QStyleFactory>

namespace tesk {

THintPauseStyle::THintPauseStyle(int hintPauseMs, QStyle* base) : QProxyStyle(base), FHintPause(hintPauseMs) {}

int THintPauseStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay) return FHintPause;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void SetApplicationHintPause(int milliseconds) {
    if (auto* style = qobject_cast<THintPauseStyle*>(QApplication::style())) {
        style->SetHintPause(milliseconds);
        return;
    }
    // The application owns its style: the proxy gets a fresh copy of the look in use.
    QApplication::setStyle(new THintPauseStyle(milliseconds, QStyleFactory::create(QApplication::style()->name())));
}

} // namespace tesk

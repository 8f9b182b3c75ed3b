/*
 * Looks up each gate state's control by object name: root itself first, then any descendant found
 * by findChild's recursive search. It then passes the enabled flag, the child flag and the hint to
 * EnableControls.
 */
#include "Widgets/ReleaseGates.h"

#include <QWidget>

#include "Widgets/ControlUtils.h"

namespace tesk {

void ApplyReleaseGates(QWidget* root, const std::vector<TReleaseGateState>& states) {
    if (!root) return;
    for (const TReleaseGateState& state : states) {
        const QString name = QString::fromStdString(state.control);
        QWidget* control = root->objectName() == name ? root : root->findChild<QWidget*>(name);
        if (control) EnableControls(control, state.enabled, state.enableChildren, QString::fromStdString(state.hint));
    }
}

} // namespace tesk

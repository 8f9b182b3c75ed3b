/*
 * Ties a dialog's Read, Standard and Write buttons to the commands the actions lookup finds by
 * name. Each attached button copies its command's text, tooltip, enabled state and icon, and a
 * click triggers the command.
 */
#include "Application/ui/SettingsButtons.h"

#include <QAction>
#include <QPushButton>

#include <utility>

namespace tesk {

void AttachSettingsButtons(QPushButton* read, QPushButton* standard, QPushButton* write, bool readWriteShown,
                           const std::function<QAction*(const std::string&)>& actions) {
    const std::pair<QPushButton*, const char*> buttons[] = {
        {read, "ActViewSettingsRead"}, {standard, "ActViewSettingsStandard"}, {write, "ActViewSettingsWrite"}};
    for (const auto& [button, name] : buttons) {
        QPushButton* const b = button; // a lambda below captures it
        // Standard is attached whatever readWriteShown says; when it is false, Read and Write are
        // hidden and skipped.
        const bool attached = readWriteShown || b == standard;
        b->setVisible(attached);
        QAction* action = actions ? actions(name) : nullptr;
        if (!attached || action == nullptr) continue;
        b->setText(action->text());
        b->setToolTip(action->toolTip());
        b->setEnabled(action->isEnabled());
        b->setIcon(action->icon());
        // Only the enabled state and icon follow later changes of the command; text and tooltip
        // are copied once here.
        QObject::connect(action, &QAction::changed, b, [b, action] {
            b->setEnabled(action->isEnabled());
            b->setIcon(action->icon());
        });
        QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    }
}

} // namespace tesk

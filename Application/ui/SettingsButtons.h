#pragma once
// The Read, Standard and Write buttons of a settings dialog on the view twins of the settings
// commands, as every such dialog wires them.
#include <functional>
#include <string>

class QAction;
class QPushButton;

namespace tesk {

// Each attached button takes its command's text, hint and icon, follows its enabled state and
// triggers it. readWriteShown false (automatic writing) hides Read and Write and leaves them
// unattached; Standard is always shown. A command that actions does not know leaves its button
// as it is.
void AttachSettingsButtons(QPushButton* read, QPushButton* standard, QPushButton* write, bool readWriteShown,
                           const std::function<QAction*(const std::string&)>& actions);

} // namespace tesk

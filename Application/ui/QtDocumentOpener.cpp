#include "Application/ui/QtDocumentOpener.h"

#include "Services/Translation.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <system_error>

namespace tesk {

bool TQtDocumentOpener::OpenDocument(const std::string& path, std::string& reason) {
    const QString file = QString::fromStdString(path);
    // The desktop only says whether it opened the document; a missing one is told as the system does.
    if (!QFileInfo::exists(file)) {
        reason = std::error_code(ENOENT, std::generic_category()).message();
        return false;
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(file))) return true;
    reason = _("No application is set up to open this document.");
    return false;
}

} // namespace tesk

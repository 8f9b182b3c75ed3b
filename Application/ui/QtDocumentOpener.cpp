/*
 * Opens a local path with the desktop's associated application. When the desktop cannot open it,
 * the function returns false with a translated reason.
 */
#include "Application/ui/QtDocumentOpener.h"

#include "Services/Translation.h"

#include <QDesktopServices>
#include <QUrl>

namespace tesk {

bool TQtDocumentOpener::OpenDocument(const std::string& path, std::string& reason) {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)))) return true;
    reason = _("No application is set up to open this document.");
    return false;
}

} // namespace tesk

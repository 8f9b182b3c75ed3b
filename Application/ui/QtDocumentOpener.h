#pragma once
// Opens the installed documents and folders with the desktop's own applications.
#include "Application/core/ControllerNavigation.h"

namespace tesk {

class TQtDocumentOpener : public IDocumentOpener {
public:
    bool OpenDocument(const std::string& path, std::string& reason) override;
};

} // namespace tesk

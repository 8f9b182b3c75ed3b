/*
 * Looks English message ids up in gettext catalogues; Translate is TranslateIn with the program's
 * own text domain.
 */
#include "Translation.h"

#include <libintl.h>

namespace tesk {

std::string Translate(const char* msgid) {
    return TranslateIn(kTextDomainProgram, msgid);
}

std::string TranslateIn(const char* domain, const char* msgid) {
    // A null or empty id yields the empty string and is never passed to dgettext.
    if (!msgid || !*msgid) return {};
    return ::dgettext(domain, msgid);
}

} // namespace tesk

#pragma once
// Translation of user-visible texts through gettext catalogues.
#include <string>

namespace tesk {

inline constexpr const char* kTextDomainProgram = "Teskapp";
inline constexpr const char* kTextDomainHints = "Vevavured";

// Translates an English message id in the program's text domain.
std::string Translate(const char* msgid);
// Translates in the given text domain.
std::string TranslateIn(const char* domain, const char* msgid);

} // namespace tesk

// The short form core code uses for user-visible texts.
inline std::string _(const char* msgid) { return tesk::Translate(msgid); }

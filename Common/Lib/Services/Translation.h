#pragma once
// Translation of user-visible texts through gettext catalogues, and the switch of the
// user-interface language at run time.
#include <string>

namespace tesk {

inline constexpr const char* kTextDomainProgram = "Teskapp";
inline constexpr const char* kTextDomainHints = "Vevavured";
// Qt's own texts (its dialogs' labels, buttons and column headers) keyed by Qt's context: those
// the distribution's translation of Qt lacks for a language.
inline constexpr const char* kTextDomainQt = "Qt";

// Translates an English message id in the program's text domain.
std::string Translate(const char* msgid);
inline std::string Translate(const std::string& msgid) { return Translate(msgid.c_str()); }
// Translates in the given text domain.
std::string TranslateIn(const char* domain, const char* msgid);

// Binds both text domains to the catalogue folder (<dir>/<lang>/LC_MESSAGES/<domain>.mo), with
// UTF-8 output whatever the process locale.
void SetCatalogueDir(const std::string& dir);
std::string CatalogueDir();
// Binds both text domains to the first existing of <program folder>/locale and
// <program folder>/../locale (the build tree); without one, to the system's folder.
void BindCatalogues();
// Makes the domain the default one of plain gettext calls.
void SetDefaultTextDomain(const std::string& domain);

// Qt's text in the language in force from the program's catalogue of Qt's texts; empty when that
// has none, so that Qt's own translation (or Qt's English) stands.
std::string TranslateQtText(const char* context, const char* source);
// The distribution's translation of Qt for a language of the program, as Qt names its file
// ("qtbase_it" for "it", "qtbase_el" for "gr"); empty for English, which Qt speaks itself.
std::string QtBaseCatalogueName(const std::string& language);
// The standard code of a language of the program, as catalogues are named ("el" for "gr").
std::string CatalogueLanguageCode(const std::string& language);

// Switches the language of every later translation ("it", "gr", "en", or a code with a country
// part such as "pt_BR"). Leaves the number formats of the process alone.
void SetTranslationLanguage(const std::string& code);
// The language in use: the last one switched to, else the one the environment asks for.
std::string TranslationLanguage();
// Counts the switches of language and catalogue folder: a text kept translated is made again
// once this differs from the count it was made at.
unsigned TranslationGeneration();
// The language the user's environment asks for (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), without
// codeset or modifier; empty for the "C" and "POSIX" locales.
std::string DetectSystemLanguage();

} // namespace tesk

// The short form core code uses for user-visible texts.
inline std::string _(const char* msgid) { return tesk::Translate(msgid); }

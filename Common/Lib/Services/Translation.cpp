#include "Services/Translation.h"
#include "Services/TranslationContext.h"

#include "Services/Resources.h"

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <libintl.h>
#include <mutex>

// glibc caches translations per message; bumping this counter makes it look them up again
// after the language changed, or texts seen before would stay in the old language.
extern "C" int _nl_msg_cat_cntr;

namespace tesk {

namespace {

struct TranslationState {
    std::mutex lock;
    std::string catalogueDir;
    std::string language;
    bool languageSet = false;
};

TranslationState& State() {
    static TranslationState state;
    return state;
}

std::atomic<unsigned>& Generation() {
    static std::atomic<unsigned> generation{0};
    return generation;
}

void BindDomain(const char* domain, const char* dir) {
    if (dir) ::bindtextdomain(domain, dir);
    ::bind_textdomain_codeset(domain, "UTF-8");
}

std::string StripCodeset(std::string code) {
    code = code.substr(0, code.find_first_of(".@"));
    if (code == "C" || code == "POSIX") return {};
    return code;
}

} // namespace

std::string Translate(const char* msgid) {
    return TranslateIn(kTextDomainProgram, msgid);
}

std::string TranslateIn(const char* domain, const char* msgid) {
    if (!msgid || !*msgid) return {};
    return ::dgettext(domain, msgid);
}

std::string TranslateContext(const char* context, const char* msgid) {
    if (!msgid || !*msgid) return {};
    // A catalogue keys a context's entry as context EOT message id; a miss gives the key back.
    const std::string key = std::string(context) + '\004' + msgid;
    const char* found = ::dgettext(kTextDomainProgram, key.c_str());
    return found == key ? std::string(msgid) : std::string(found);
}

std::string TranslateQtText(const char* context, const char* source) {
    if (!context || !source || !*source) return {};
    const std::string key = std::string(context) + '\004' + source;
    const char* found = ::dgettext(kTextDomainQt, key.c_str());
    return found == key ? std::string() : std::string(found);
}

std::string CatalogueLanguageCode(const std::string& language) {
    // The program's own codes where they differ from the standard ones.
    if (language == "gr") return "el";
    if (language == "ua") return "uk";
    if (language == "cz") return "cs";
    return language;
}

std::string QtBaseCatalogueName(const std::string& language) {
    const std::string code = CatalogueLanguageCode(language);
    if (code.empty() || code.rfind("en", 0) == 0) return {};
    return "qtbase_" + code;
}

void SetCatalogueDir(const std::string& dir) {
    TranslationState& s = State();
    std::lock_guard guard(s.lock);
    s.catalogueDir = dir;
    ++Generation();
    for (const char* domain : {kTextDomainProgram, kTextDomainHints, kTextDomainQt}) BindDomain(domain, dir.c_str());
}

std::string CatalogueDir() {
    TranslationState& s = State();
    std::lock_guard guard(s.lock);
    return s.catalogueDir;
}

void BindCatalogues() {
    namespace fs = std::filesystem;
    fs::path exe(ExecutableDir());
    for (const fs::path& candidate : {exe / "locale", exe / ".." / "locale"}) {
        std::error_code ec;
        if (fs::is_directory(candidate, ec)) {
            SetCatalogueDir(fs::weakly_canonical(candidate, ec).string());
            return;
        }
    }
    for (const char* domain : {kTextDomainProgram, kTextDomainHints, kTextDomainQt}) BindDomain(domain, nullptr);
}

void SetDefaultTextDomain(const std::string& domain) {
    ::textdomain(domain.c_str());
}

void SetTranslationLanguage(const std::string& code) {
    TranslationState& s = State();
    std::lock_guard guard(s.lock);
    // gettext ignores LANGUAGE while the messages locale is "C"; C.UTF-8 is built into glibc.
    // Only LC_MESSAGES is touched: numbers keep their "." everywhere.
    const char* current = std::setlocale(LC_MESSAGES, nullptr);
    if (!current || std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    // The switch runs on the UI thread; glibc never frees replaced environment strings, so a
    // translation running meanwhile on another thread reads either the old or the new value.
    // The program calls Greek "gr"; its catalogues carry the standard code "el".
    ::setenv("LANGUAGE", CatalogueLanguageCode(code).c_str(), 1);
    ++_nl_msg_cat_cntr;
    s.language = code;
    s.languageSet = true;
    ++Generation();
}

unsigned TranslationGeneration() { return Generation().load(std::memory_order_acquire); }

std::string TranslationLanguage() {
    {
        TranslationState& s = State();
        std::lock_guard guard(s.lock);
        if (s.languageSet) return s.language;
    }
    return DetectSystemLanguage();
}

std::string DetectSystemLanguage() {
    if (const char* language = std::getenv("LANGUAGE"); language && *language) {
        std::string first(language);
        first = first.substr(0, first.find(':'));
        if (!first.empty()) return StripCodeset(first);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return StripCodeset(value);
    }
    return {};
}

} // namespace tesk

/*
 * Checks the translation layer against catalogues compiled into the build folder. It covers the
 * starting language taken from the environment, language switches at run time with their change
 * callback, lookups in several text domains, and the names of Qt's catalogue files. The catalogue
 * folder and the language are set through global calls, so each test sets what it relies on before
 * looking up any text.
 */
#include "TestPaths.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Services/UserInterface.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

using namespace tesk;

namespace {

const char* kWarranty = "Changing settings may invalidate warranty.";
const char* kWarrantyIt = "La modifica delle impostazioni può invalidare la garanzia.";

} // namespace

TEST(Translation, InitialLanguageComesFromTheEnvironment) {
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    struct Case { const char* lang; const char* defaultLanguage; const char* initial; };
    const Case cases[] = {
        {"it_IT.UTF-8", "", "it"}, {"el_GR.UTF-8", "", "gr"}, {"en_US.UTF-8", "it", "en"},
        {"fr_FR.UTF-8", "it", "it"}, {"C.UTF-8", "en", "en"},
    };
    for (const Case& c : cases) {
        ::unsetenv("LANGUAGE");  // a switch before sets it
        ::setenv("LANG", c.lang, 1);
        TCommon common;
        common.InitGnuGetText("Teskapp", c.defaultLanguage);
        EXPECT_EQ(common.InitialLanguage(), c.initial) << c.lang;
        EXPECT_EQ(common.DefaultGnuGetTextDomain(), "Teskapp");
    }
}

TEST(Translation, RoundTripThroughACompiledCatalogue) {
    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    SetTranslationLanguage("en");
    TCommon common;
    int changes = 0;
    common.SetOnLanguageChange([&] { ++changes; });
    EXPECT_EQ(_(kWarranty), kWarranty) << "looked up once in English";
    EXPECT_EQ(common.GetLanguage(), "en");

    common.SetLanguage("it");
    EXPECT_EQ(_(kWarranty), kWarrantyIt) << "the earlier lookup must not stick";
    EXPECT_EQ(common.GetLanguageShort(), "it");
    // Dialog button captions and the hints domain follow the switch too, and a text without an
    // entry comes back unchanged.
    EXPECT_EQ(DialogButtonCaption(mrYes), "&Sì");
    EXPECT_EQ(TranslateIn(kTextDomainHints, "Number of cylinders|Enter amount of cylinders."),
              "Numero di cilindri|Inserire il numero di cilindri.");
    EXPECT_EQ(_("A text without translation"), "A text without translation");
    bool warning = false;
    EXPECT_EQ(common.WarrantyQuestionString("", warning),
              std::string(kWarrantyIt) + "\r\n\r\nContinuare e scrivere le modifiche nel dispositivo?");

    common.SetLanguage("it");
    EXPECT_EQ(changes, 1) << "switching to the language in use changes nothing";

    common.SetLanguage("en");
    EXPECT_EQ(_(kWarranty), kWarranty);
    EXPECT_EQ(changes, 2);

    // "pt_BR" is reported in short form as "pt".
    common.SetLanguage("pt_BR");
    EXPECT_EQ(common.GetLanguageShort(), "pt");
    EXPECT_EQ(_(kWarranty), kWarranty) << "a language without catalogue keeps the English text";
}

TEST(Translation, NumberFormatsStayUntouched) {
    // The numeric locale is saved before a language is set, so the test can show that only the
    // messages change and number formats stay as they were.
    std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    SetTranslationLanguage("it");
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), numeric);
    // The messages category must move off "C", since gettext returns untranslated text under the C
    // locale.
    EXPECT_STRNE(std::setlocale(LC_MESSAGES, nullptr), "C");
}

// Qt's texts: the distribution's file by the standard code of the language, none for English;
// the program's own catalogue answers only where it has an entry in the language in force.
TEST(Translation, QtTextsComeFromTheFileOfTheLanguageInForce) {
    const std::pair<const char*, const char*> files[] = {
        {"it", "qtbase_it"}, {"gr", "qtbase_el"}, {"ua", "qtbase_uk"}, {"cz", "qtbase_cs"}, {"en", ""}, {"", ""}};
    for (const auto& [language, file] : files) EXPECT_EQ(QtBaseCatalogueName(language), file) << language;

    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    SetTranslationLanguage("gr");
    EXPECT_EQ(TranslateQtText("QFileDialog", "Look in:"), "Αναζήτηση σε:");
    // Lookups are keyed by context and text together, so a missing text, or a known text under
    // another context, gives "".
    EXPECT_EQ(TranslateQtText("QFileDialog", "No such text"), "");
    EXPECT_EQ(TranslateQtText("QLineEdit", "Look in:"), "");
    SetTranslationLanguage("en");
    // With English in force there is no Qt catalogue, so even a known text gives "".
    EXPECT_EQ(TranslateQtText("QFileDialog", "Look in:"), "");
}

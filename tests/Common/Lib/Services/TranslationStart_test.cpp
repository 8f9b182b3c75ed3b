// Runs in a process of its own: the language layer must be untouched when the test starts, as
// at program start.
#include "TestPaths.h"
#include "Services/Common.h"
#include "Services/Translation.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tesk;

TEST(TranslationStart, initPutsTheDefaultLanguageInForceWithoutALanguageChange) {
    // The configured language is also the one the environment asks for.
    ::setenv("LANGUAGE", "it", 1);
    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    TCommon common;
    int changes = 0;
    common.SetOnLanguageChange([&] { ++changes; });

    common.InitGnuGetText("Teskapp", "it");

    EXPECT_EQ(_("Changing settings may invalidate warranty."),
              "La modifica delle impostazioni può invalidare la garanzia.");
    EXPECT_EQ(common.GetLanguage(), "it");

    common.InitGnuGetText("Teskapp", "en");
    EXPECT_EQ(_("Changing settings may invalidate warranty."), "Changing settings may invalidate warranty.");
    EXPECT_EQ(changes, 0) << "start-up is no language change";
}

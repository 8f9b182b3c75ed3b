#pragma once
// A change of language as the program makes it: the catalogue, then the form translator over
// every registered form and window, then each page's own retranslation.
#include "Application/core/Logic.h"
#include "Services/Translation.h"
#include "TestPaths.h"
#include "ui/FormTranslator.h"

#include <QWidget>

#include <string>

inline void SwitchLanguageLikeTheProgram(tesk::TLogic& logic, const std::string& code) {
    tesk::SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    tesk::SetTranslationLanguage(code);
    tesk::TFormTranslator::Instance().Retranslate();
    logic.AllPagesRetranslateUI();
}

// The page as the program shows it: its texts known to the form translator in English.
inline void RegisterWithTheFormTranslator(QWidget& page) {
    tesk::SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    tesk::SetTranslationLanguage("en");
    tesk::TFormTranslator::Instance().Translate(&page);
}

// The compiled catalogues for a test that switches the language itself; English again when it
// ends, also after a failed check.
struct TEnglishAfterwards {
    TEnglishAfterwards() { tesk::SetCatalogueDir(TESK_LOCALE_BUILD_DIR); }
    ~TEnglishAfterwards() { tesk::SetTranslationLanguage("en"); }
    TEnglishAfterwards(const TEnglishAfterwards&) = delete;
    TEnglishAfterwards& operator=(const TEnglishAfterwards&) = delete;
};

/*
 * Keeps two translators on the application for Qt's own texts. FBase is loaded from Qt's
 * translations folder; FCatalogue answers through TranslateQtText. Apply removes both before
 * installing, so repeated calls never stack translators, and Qt asks the last installed,
 * FCatalogue, first.
 */
#include "ui/QtTranslations.h"

#include "Services/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace tesk {

TQtTranslations& TQtTranslations::Instance() {
    static TQtTranslations translations;
    return translations;
}

QString TQtTranslations::TCatalogueTranslator::translate(const char* context, const char* sourceText,
                                                         const char* /*disambiguation*/, int /*n*/) const {
    const std::string text = TranslateQtText(context, sourceText);
    // A null QString tells Qt this translator has no text, so it asks the next installed
    // translator.
    return text.empty() ? QString() : QString::fromStdString(text);
}

void TQtTranslations::Remove() {
    if (FBaseInstalled) QCoreApplication::removeTranslator(&FBase);
    if (FCatalogueInstalled) QCoreApplication::removeTranslator(&FCatalogue);
    // Flags are cleared so a second Remove does not remove again.
    FBaseInstalled = FCatalogueInstalled = false;
}

void TQtTranslations::Apply(const std::string& language) {
    Remove();
    const std::string base = QtBaseCatalogueName(language);
    // With no catalogue name for the language, both translators stay removed.
    if (base.empty()) return;
    // A system without the distribution's translations still shows the catalogue's texts.
    FBaseInstalled = FBase.load(QString::fromStdString(base), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                     QCoreApplication::installTranslator(&FBase);
    // Installed last, asked first.
    FCatalogueInstalled = QCoreApplication::installTranslator(&FCatalogue);
}

} // namespace tesk

/*
 * Names a regular file's type for file dialogs by reading that MIME type's XML file from the
 * shared MIME data and taking the comment element in the provider's language. It falls back first
 * to the language without its country part, then to the untagged comment. Results are cached per
 * MIME name under a mutex, empty ones included, so each type's file is parsed at most once per
 * provider. A type with no description gets Qt's own name.
 */
#include "ui/FileTypeNames.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeType>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace tesk {

TFileTypeNames::TFileTypeNames(std::string language) : FLanguage(std::move(language)) {}

QString TFileTypeNames::Describe(const QString& mimeName, const std::string& language) {
    // Where Qt reads a type's descriptions too: the type's own file beside the database's cache.
    QFile file(QStandardPaths::locate(QStandardPaths::GenericDataLocation, "mime/" + mimeName + ".xml"));
    // An empty name yields an empty description, and so does a type without its own file.
    if (mimeName.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
    const QString wanted = QString::fromStdString(language);
    // "pt_BR" gives the base "pt"; an empty language gives an empty base and counts as English, so
    // only the untagged comment is used.
    const QString base = wanted.section('_', 0, 0);
    const bool english = base.isEmpty() || base == "en";
    QString plain, ofBase;
    QXmlStreamReader xml(&file);
    // The type's own descriptions are the comments right under its root element.
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) --depth;
        if (token != QXmlStreamReader::StartElement) continue;
        // The root element is depth 1 and its direct children are depth 2, so comments nested
        // deeper in the file are skipped.
        if (++depth != 2 || xml.name() != QLatin1String("comment")) continue;
        const QString lang = xml.attributes().value(QLatin1String("xml:lang")).toString();
        const QString text = xml.readElementText();
        --depth; // readElementText consumed the element's end
        // An exact language match returns at once, while a base match is kept in case an exact one
        // follows; for "pt_BR", a "pt" comment is kept and a later "pt_BR" comment wins.
        if (lang.isEmpty()) plain = text;
        else if (!english && lang == wanted) return text;
        else if (!english && lang == base) ofBase = text;
    }
    return ofBase.isEmpty() ? plain : ofBase;
}

QString TFileTypeNames::type(const QFileInfo& info) const {
    if (!info.isFile()) return QFileIconProvider::type(info);
    const QString name = FDatabase.mimeTypeForFile(info).name();
    QMutexLocker lock(&FLock);
    auto known = FDescriptions.constFind(name);
    // Empty descriptions are stored too, so a type without a file is not searched for again.
    if (known == FDescriptions.cend()) known = FDescriptions.insert(name, Describe(name, FLanguage));
    return known->isEmpty() ? QFileIconProvider::type(info) : *known;
}

} // namespace tesk

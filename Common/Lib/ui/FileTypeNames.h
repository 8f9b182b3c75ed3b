#pragma once
// The type a file dialog lists for a file, in the program's language.
//
// Qt names a file's type by the MIME database's description in the language of its user
// interface locale, which it reads from LANGUAGE at its first use and keeps: after a switch of
// language its dialogs would go on naming types in the first language they met. This provider
// names them in the language in force when it is made, from the same database.
#include <QFileIconProvider>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>

#include <string>

namespace tesk {

class TFileTypeNames : public QFileIconProvider {
public:
    // `language` as the catalogues name it ("it", "el", "pt_BR"); English takes the database's
    // own description.
    explicit TFileTypeNames(std::string language);

    // A file's type; folders, drives and the like as Qt names them (in Qt's translation).
    QString type(const QFileInfo& info) const override;

    // A MIME type's description in the language, from the type's file in the shared MIME
    // database; empty where the database has no file for it.
    static QString Describe(const QString& mimeName, const std::string& language);

private:
    std::string FLanguage;
    QMimeDatabase FDatabase;
    // The dialog's model may ask from its gatherer's thread as well.
    mutable QMutex FLock;
    mutable QHash<QString, QString> FDescriptions;
};

} // namespace tesk

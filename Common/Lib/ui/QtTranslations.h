#pragma once
// Qt's own texts (the file and colour dialogs, the message boxes' buttons, the edit menus) in the
// language in force: the program's catalogue of Qt's texts first, for what the distribution's
// translation of Qt lacks, then that translation.
#include <QTranslator>

#include <string>

namespace tesk {

class TQtTranslations {
public:
    static TQtTranslations& Instance();

    // Puts the translations of the language in place of the last ones; English takes none.
    void Apply(const std::string& language);

private:
    // Answers from the program's catalogue of Qt's texts; nothing where it has none.
    class TCatalogueTranslator : public QTranslator {
    public:
        QString translate(const char* context, const char* sourceText, const char* disambiguation,
                          int n) const override;
        bool isEmpty() const override { return false; }
    };

    TQtTranslations() = default;
    void Remove();

    QTranslator FBase;
    TCatalogueTranslator FCatalogue;
    bool FBaseInstalled = false;
    bool FCatalogueInstalled = false;
};

} // namespace tesk

// A registered form follows the language both ways from its English texts, controls added to it
// later too; a text the program sets at run time is translated from then on; a window shown while
// another language is in force appears in it.
#include "QTestMain.h"
#include "TestPaths.h"
#include "Services/Translation.h"
#include "ui/FormTranslator.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

namespace tesk {
// One of the program's own captioned controls, with no room for a caption longer than six letters.
class TNarrowCaptionForTranslation : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    using QWidget::QWidget;
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value) {
        if (value.size() > 6) throw std::length_error("Caption too long");
        FCaption = value;
    }

private:
    QString FCaption;
};
} // namespace tesk

namespace FormTranslator_qtest {

using namespace tesk;

class FormTranslatorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetCatalogueDir(TESK_LOCALE_BUILD_DIR); }

    void retranslatesAFormAndBack() {
        SetTranslationLanguage("en");
        QWidget form;
        form.setWindowTitle("Settings have been changed. Write to device?");
        auto* layout = new QVBoxLayout(&form);
        auto* label = new QLabel("Changing settings may invalidate warranty.");
        auto* status = new QLabel("Cancel");
        auto* button = new QPushButton("Cancel");
        button->setToolTip("Continue and write changes to device?");
        auto* combo = new QComboBox;
        combo->addItems({"OK", "Cancel"});
        auto* action = new QAction("Cancel", &form);
        auto* tabs = new QTabBar; // a tab bar of its own, as the ribbon's
        tabs->addTab("Cancel");
        for (QWidget* w : std::initializer_list<QWidget*>{label, status, button, combo, tabs}) layout->addWidget(w);

        TFormTranslator& translator = TFormTranslator::Instance();
        translator.Translate(&form);
        QVERIFY(translator.IsRegistered(&form));
        QCOMPARE(button->text(), QString("Cancel"));

        SetTranslationLanguage("it");
        status->setText("COM3"); // set at run time: no longer the translator's
        translator.Retranslate();
        QCOMPARE(label->text(), QString("La modifica delle impostazioni può invalidare la garanzia."));
        QCOMPARE(button->text(), QString("Annulla"));
        QCOMPARE(button->toolTip(), QString("Continuare e scrivere le modifiche nel dispositivo?"));
        QCOMPARE(combo->itemText(1), QString("Annulla"));
        QCOMPARE(action->text(), QString("Annulla"));
        QCOMPARE(tabs->tabText(0), QString("Annulla"));
        QCOMPARE(form.windowTitle(), QString("Le impostazioni sono state modificate. Scriverle nel dispositivo?"));
        QCOMPARE(status->text(), QString("COM3"));
        form.resize(420, 160);
        const QString dir = qEnvironmentVariable("TESK_SCREENSHOT_DIR");
        if (!dir.isEmpty() && QDir().mkpath(dir)) QVERIFY(form.grab().save(dir + "/form-translated-it.png"));

        SetTranslationLanguage("en");
        translator.Retranslate();
        QCOMPARE(label->text(), QString("Changing settings may invalidate warranty."));
        QCOMPARE(combo->itemText(1), QString("Cancel"));
        QCOMPARE(tabs->tabText(0), QString("Cancel"));
        QCOMPARE(status->text(), QString("COM3"));

        translator.UnTranslate(&form);
        QVERIFY(!translator.IsRegistered(&form));
    }

    void controlsAddedLaterAndFormsShownLaterFollowTheLanguage() {
        TFormTranslator& translator = TFormTranslator::Instance();
        translator.TranslateOnShow();
        SetTranslationLanguage("en");
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        translator.Translate(&form);
        // Built after the form was registered, and a text the program puts in later.
        auto* later = new QPushButton("Cancel");
        layout->addWidget(later);
        auto* status = new QLabel("COM3");
        layout->addWidget(status);
        SetTranslationLanguage("it");
        translator.Retranslate();
        QCOMPARE(later->text(), QString("Annulla"));
        status->setText("Cancel");
        SetTranslationLanguage("en");
        translator.Retranslate();
        QCOMPARE(later->text(), QString("Cancel"));
        SetTranslationLanguage("it");
        translator.Retranslate();
        QCOMPARE(status->text(), QString("Annulla"));

        // A window built while Italian is in force shows Italian once it is shown, and a caption
        // with a colon of its own takes the catalogue's text.
        QWidget dialog;
        auto* button = new QPushButton("Cancel", &dialog);
        auto* label = new QLabel("Computer code:", &dialog);
        dialog.show();
        QCOMPARE(button->text(), QString("Annulla"));
        QCOMPARE(label->text(), QString("Codice computer:"));
        SetTranslationLanguage("en");
        translator.Retranslate();
        QCOMPARE(button->text(), QString("Cancel"));
        QCOMPARE(label->text(), QString("Computer code:"));
    }

    void aFormThatCannotBeTranslatedIsNamedWithTheCause() {
        SetTranslationLanguage("en");
        TFormTranslator& translator = TFormTranslator::Instance();
        QWidget before, failing, after;
        auto* first = new QLabel("Cancel", &before);
        auto* narrow = new TNarrowCaptionForTranslation(&failing);
        narrow->SetCaption("Cancel");
        auto* last = new QLabel("Cancel", &after);
        for (QWidget* form : {&before, &failing, &after}) translator.Translate(form);

        SetTranslationLanguage("it");
        QString message;
        try {
            translator.Retranslate();
        } catch (const std::runtime_error& e) {
            message = QString::fromStdString(e.what());
        }
        // Raised in the language being put in force.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^Impossibile tradurre il componente \\[(\\d+)\\] - QWidget\\. Causa: "
                                              "\\(std::length_error\\) Caption too long$"))
                .match(message);
        QVERIFY2(match.hasMatch(), qPrintable(message));
        QVERIFY(match.captured(1).toInt() >= 1); // the form registered before it came first
        QCOMPARE(first->text(), QString("Annulla"));
        QCOMPARE(narrow->Caption(), QString("Cancel"));
        QCOMPARE(last->text(), QString("Cancel"));

        SetTranslationLanguage("en");
        for (QWidget* form : {&before, &failing, &after}) translator.UnTranslate(form);
    }

    void aDestroyedFormLeavesTheRegister() {
        auto* form = new QWidget;
        new QLabel("Cancel", form);
        TFormTranslator::Instance().Translate(form);
        delete form;
        QVERIFY(!TFormTranslator::Instance().IsRegistered(form));
        TFormTranslator::Instance().Retranslate();
    }
};

TESK_QTEST_MAIN(FormTranslatorTest)
} // namespace FormTranslator_qtest
#include "FormTranslator_qtest.moc"

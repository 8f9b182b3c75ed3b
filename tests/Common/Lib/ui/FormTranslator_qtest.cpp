// A registered form follows the language both ways from its English texts; a text the program
// set at run time stays as set.
#include "QTestMain.h"
#include "TestPaths.h"
#include "Services/Translation.h"
#include "ui/FormTranslator.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest>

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

// The status page on the application logic: quick-start buttons carry exactly six actions, the
// version panel shows the product information (off-line: not connected), and the adapter-alone
// program shows the adapter in the controller's row with the adapter row cut off.
#include "QTestMain.h"
#include "TestPaths.h"
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Pages/PageStatus.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "WidgetShot.h"

#include <QAction>
#include <QLabel>
#include <QtTest>

#include <memory>
#include <vector>

namespace PageStatus_qtest {

using namespace tesk;

// Each slot builds its own LogicRig and page, so no state is carried from one test to the next.
// Text looks a QLabel up by its object name and returns its caption.
class PageStatusTest : public QObject {
    Q_OBJECT

    static QString Text(QWidget& page, const char* label) { return page.findChild<QLabel*>(label)->text(); }

private slots:
    void quickStartButtonsTakeSixActionsInGridOrder() {
        test::LogicRig rig;
        TPageStatus page(rig.logic);
        // owned keeps the six QActions alive for the whole test, and actions is the raw-pointer
        // view that PrepareActionButtons takes.
        std::vector<std::unique_ptr<QAction>> owned;
        std::vector<QAction*> actions;
        for (const char* caption : {"Automatic setting [F6]", "Diagnostics [F3]", "Manual configuration [F7]",
                                    "Manual calibration [F9]", "Manuals", "Connection schemas"}) {
            owned.push_back(std::make_unique<QAction>(caption));
            actions.push_back(owned.back().get());
        }
        page.PrepareActionButtons(actions);
        for (int i = 0; i < 6; ++i) {
            // Button object names count from one, so index 0 is "BtBAction1" and index 5 is
            // "BtBAction6".
            QCOMPARE(page.ActionButton(i)->objectName(), QString("BtBAction%1").arg(i + 1));
            QCOMPARE(page.ActionButton(i)->text(), actions[static_cast<size_t>(i)]->text());
        }
        // Index 4 is "Manuals", and the spy proves that a click on the button fires that action's
        // triggered signal exactly once.
        QSignalSpy manuals(actions[4], &QAction::triggered);
        page.ActionButton(4)->click();
        QCOMPARE(manuals.count(), 1);
        // A retranslation gives the buttons the new captions.
        actions[0]->setText("Impostazione automatica [F6]");
        // The caption follows setText without another call to PrepareActionButtons, so each button
        // tracks its action's text.
        QCOMPARE(page.ActionButton(0)->text(), actions[0]->text());

        // The grid is indexed by position: five or seven actions are refused, the buttons kept.
        for (size_t count : {5, 7}) {
            // For 5 the copy takes the first five actions; for 7 it takes all six and then appends
            // action 0 a second time.
            std::vector<QAction*> wrong(actions.begin(), actions.begin() + std::min<size_t>(count, 6));
            if (count == 7) wrong.push_back(actions[0]);
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, page.PrepareActionButtons(wrong));
            // After each refused call, button 5 still has action 5 as its default action, so the
            // earlier set was kept.
            QCOMPARE(page.ActionButton(5)->defaultAction(), actions[5]);
        }
    }

    void versionPanelShowsTheProductInformation() {
        test::LogicRig rig;
        TPageStatus page(rig.logic);
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        // Before any connection, the firmware and adapter labels read "(not connected)", while the
        // software label comes from the piSWVer entry of PrepareProductInfo.
        page.UpdateUI(true);
        QCOMPARE(Text(page, "LblVersionSoftware"), QString::fromStdString(rig.logic.PrepareProductInfo()[piSWVer].Caption));
        QCOMPARE(Text(page, "LblVersionFirmware"), QString("(not connected)"));
        QCOMPARE(Text(page, "LblVersionAdapter"), QString("(not connected)"));
        // isVisibleTo checks visibility relative to the page, so it works although the page is
        // never shown.
        QVERIFY(page.findChild<QLabel*>("LblObdAdapterVersion")->isVisibleTo(&page));

        QVERIFY(rig.Connect());
        page.UpdateUI(true);
        // Only containment is checked: the firmware label must hold the full-format firmware
        // version somewhere in its text.
        QVERIFY(Text(page, "LblVersionFirmware").contains(
            QString::fromStdString(rig.logic.Setup().Tesk().GetAppFirmwareVersion(foFull))));
        QCOMPARE(Text(page, "LblGasEcuVersion"), QString("Gas ECU version:"));
        QVERIFY(SaveWidgetShot(page, "PageStatus"));
    }

    void languageChangeRebuildsEveryCaptionOfTheVersionPanel() {
        test::LogicRig rig;
        TPageStatus page(rig.logic);
        SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
        SetTranslationLanguage("it");
        page.RetranslateUI();
        // For each label the caption must equal its translation and also differ from the English
        // text, so a missing Italian catalogue fails the test instead of passing with English.
        for (const auto& [label, caption] : {std::pair{"LblProgramVersion", "Program version:"},
                                             std::pair{"LblGasEcuVersion", "Gas ECU version:"},
                                             std::pair{"LblObdAdapterVersion", "OBD Adapter version:"}}) {
            QCOMPARE(Text(page, label), QString::fromStdString(Translate(caption)));
            QVERIFY(Text(page, label) != caption);
        }
        // Switching back to "en" and retranslating proves the captions also return to English.
        SetTranslationLanguage("en");
        page.RetranslateUI();
        QCOMPARE(Text(page, "LblProgramVersion"), QString("Program version:"));
    }

    void adapterAloneShowsTheAdapterInTheControllerRow() {
        // The rig's second argument configures the logic before use, and "-ADAPTERONLY" makes
        // AdapterStandalone true.
        test::LogicRig rig({}, [](TLogic& logic) { logic.SetCommandLine({"-ADAPTERONLY"}); });
        QVERIFY(rig.logic.AdapterStandalone());
        TPageStatus page(rig.logic);
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        page.RetranslateUI();
        // In this mode the controller row is captioned as the adapter and shows the adapter's
        // version text. The adapter row is hidden, and the panel's minimum height falls below
        // kVersionPanelHeight.
        QCOMPARE(Text(page, "LblGasEcuVersion"), QString("OBD Adapter version:"));
        QCOMPARE(Text(page, "LblVersionFirmware"), Text(page, "LblVersionAdapter"));
        QVERIFY(!page.findChild<QLabel*>("LblObdAdapterVersion")->isVisibleTo(&page));
        QVERIFY(page.VersionPanel()->minimumHeight() < TPageStatus::kVersionPanelHeight);
        QVERIFY(SaveWidgetShot(page, "PageStatusAdapterAlone"));
    }
};

TESK_QTEST_MAIN(PageStatusTest)
} // namespace PageStatus_qtest
#include "PageStatus_qtest.moc"

// The diagnostic codes page on the application logic: the recorded codes from the UI state with
// their freeze frame and the reducer warning, the release gates of the freeze-frame columns, and
// the way to the action settings dialog (remembered code, logic event, command gate).
#include "Application/core/ControllerActions.h"
#include "Application/core/Logic.h"
#include "LanguageSwitch.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/PageDiagnosticCodes.h"
#include "QTestMain.h"
#include "Services/Translation.h"
#include "TestPaths.h"
#include "Simulator/SimControl.h"
#include "WidgetShot.h"
#include "Widgets/ControlUtils.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QtTest>

namespace PageDiagnosticCodes_qtest {

using namespace tesk;

class PageDiagnosticCodesTest : public QObject {
    Q_OBJECT

    static QString Text(QWidget& page, const char* name) { return page.findChild<QLabel*>(name)->text(); }

    // E003 (twice, not present) and E017 (present, with freeze frame 2).
    static void RecordTwoCodes(test::LogicRig& rig) {
        // The helper writes every value through ProgramWrite as a double, so counts, times, the
        // action index and the frame values are all set the same way.
        auto set = [&rig](const std::string& name, double value) {
            ProgramWrite(rig.UI(name), [value](TVariable& v) { v.SetDoubleValue(value); });
        };
        set("EepromError_2_OccursCount", 2);
        set("EepromError_2_Action", 1);
        set("EepromError_16_OccursCount", 1);
        set("EepromError_16_TimeOfLastOccur", 250);
        set("ActualErrorsByte_2_", 1);
        set("FreezeFrame_1_ErrorCode", 17);
        set("FreezeFrame_1_Rpm", 2450);
        set("FreezeFrame_1_SupplyVolt", 13.8);
        set("FreezeFrame_1_Tgas", 35);
        set("FreezeFrame_1_Tred", 12);
        set("RealWorkTimeOnGas", 3 * 3600);
        // Clearing the flag after the setup writes means that the later Modified() checks start
        // from false and only see what the page itself does.
        rig.logic.UIState()->SetModified(false);
    }

private slots:
    // Each slot builds its own LogicRig and page, and it places the page at notebook index 0
    // before constructing it, so no state carries from one slot to the next.
    void recordedCodesShowWithTheirFreezeFrameAndTheReducerWarning() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageDiagnosticCodes"] = INotebook::TPlacement{0, false};
        TPageDiagnosticCodes page(&rig.logic);
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        page.show();
        page.UpdateUI(false);
        // With nothing recorded, the grid still keeps one row, and the zero-codes label is shown
        // instead of any code.
        QCOMPARE(page.Grid()->rowCount(), 1);
        QVERIFY(page.findChild<QLabel*>("LblZeroDiagnosticCodes")->isVisible());
        QCOMPARE(Text(page, "PnlFreezeFrameText"), QString("No freeze frame"));

        RecordTwoCodes(rig);
        page.UpdateUI(false);
        QTableWidget* grid = page.Grid();
        // Index 2 is expected in row 0 as E003 and index 16 in row 1 as E017, one above each
        // index; column 7 gives the action text for Action 1.
        QCOMPARE(grid->rowCount(), 2);
        QVERIFY(!page.findChild<QLabel*>("LblZeroDiagnosticCodes")->isVisible());
        QCOMPARE(grid->item(0, 0)->text(), QString("E003"));
        QCOMPARE(grid->item(0, 7)->text(), QString("Switch to petrol"));
        QCOMPARE(grid->item(1, 0)->text(), QString("E017"));
        // Column 4 of E017 is derived from its recorded time of last occurrence together with the
        // gas working time set in RecordTwoCodes.
        QCOMPARE(grid->item(1, 4)->text(), QString("8 h"));
        QVERIFY(page.findChild<QLabel*>("PnlDiagnCodeWarning")->isVisible());

        // Row 1 is E017, which matches FreezeFrame_1_ErrorCode 17, so the panel fills; the rpm box
        // is checked with startsWith because more text may follow the 2450.
        grid->setCurrentCell(1, 0);
        QCOMPARE(Text(page, "PnlFreezeFrameText"), QString("Freeze frame for selected error:"));
        QVERIFY(page.findChild<QWidget*>("PnlFreezeFrameInfo")->isVisible());
        QCOMPARE(Text(page, "PnlFreeze1"), QString("E017"));
        QVERIFY(Text(page, "PnlFreeze2").startsWith("2450"));
        // Choosing a row is no edit.
        QVERIFY(!rig.logic.UIState()->Modified());
        QVERIFY(SaveWidgetShot(page, "PageDiagnosticCodes"));

        // Row 0 is E003, which no freeze frame names, so the panel returns to its empty text and
        // hides the info boxes.
        grid->setCurrentCell(0, 0);
        QCOMPARE(Text(page, "PnlFreezeFrameText"), QString("No freeze frame"));
        QVERIFY(!page.findChild<QWidget*>("PnlFreezeFrameInfo")->isVisible());
    }

    // Every header reads whole in each language the program offers; the description column gives
    // way for the longer ones.
    void everyHeaderFitsItsColumnInEachLanguage() {
        test::LogicRig rig;
        rig.notebook.placements["PageDiagnosticCodes"] = INotebook::TPlacement{0, false};
        TPageDiagnosticCodes page(&rig.logic);
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        page.show();
        const TEnglishAfterwards english; // for the next tests, also when a check below fails
        // Each pass retranslates the page so that the headers and column widths are rebuilt for
        // that language before they are measured.
        for (const char* language : {"it", "gr", "en"}) {
            SetTranslationLanguage(language);
            page.RetranslateUI();
            QTableWidget* grid = page.Grid();
            QHeaderView* header = grid->horizontalHeader();
            int total = 0;
            for (int c = 0; c < grid->columnCount(); ++c) {
                const QString text = grid->horizontalHeaderItem(c)->text();
                // The text width plus 8 pixels of padding must fit in the column; on failure the
                // message names the language and the header.
                QVERIFY2(header->fontMetrics().horizontalAdvance(text) + 8 <= grid->columnWidth(c),
                         qPrintable(QString(language) + ": " + text));
                total += grid->columnWidth(c);
            }
            // The widths together must also fit in the viewport, so the grid needs no horizontal
            // scrolling.
            QVERIFY(total <= grid->viewport()->width());
            // Only the Italian and Greek shots are saved here; the English view is captured by the
            // first slot.
            if (QString(language) != "en") QVERIFY(SaveWidgetShot(page, QString("PageDiagnosticCodes_") + language));
        }
    }

    // A recorded code's description reads in the language in force, as its action does.
    void theRecordedCodesReadInTheLanguageInForce() {
        test::LogicRig rig;
        rig.notebook.placements["PageDiagnosticCodes"] = INotebook::TPlacement{0, false};
        TPageDiagnosticCodes page(&rig.logic);
        // The codes are recorded once before the loop, and each pass runs RetranslateUI and then
        // UpdateUI, so the rows are rebuilt in the new language.
        RecordTwoCodes(rig);
        const TEnglishAfterwards english;
        const struct {
            const char* language;
            const char* description;
            const char* action;
        } cases[] = {
            {"it", "Iniettore benzina 3: nessun segnale", "Passaggio a benzina"},
            {"gr", "Μπεκ βενζίνης 3: χωρίς σήμα", "Μετάβαση σε βενζίνη"},
            {"en", "Petrol injector 3: no signal", "Switch to petrol"},
        };
        for (const auto& c : cases) {
            SetTranslationLanguage(c.language);
            page.RetranslateUI();
            page.UpdateUI(false);
            QCOMPARE(page.Grid()->item(0, 0)->text(), QString("E003"));
            QCOMPARE(page.Grid()->item(0, 2)->text(), QString::fromUtf8(c.description));
            QCOMPARE(page.Grid()->item(0, 7)->text(), QString::fromUtf8(c.action));
        }
    }

    // Without a controller's identity the first eight boxes still show the frame; only the
    // boxes of later releases show dashes.
    void withoutAReleaseTheFirstEightBoxesShowTheFrame() {
        test::LogicRig rig;
        rig.notebook.placements["PageDiagnosticCodes"] = INotebook::TPlacement{0, false};
        TPageDiagnosticCodes page(&rig.logic);
        // No Connect is made here, so the page has no controller identity when it shows the frame.
        RecordTwoCodes(rig);
        page.UpdateUI(false);
        page.Grid()->setCurrentCell(1, 0);
        QCOMPARE(Text(page, "PnlFreeze1"), QString("E017"));
        QVERIFY(Text(page, "PnlFreeze2").startsWith("2450"));
        // PnlFreeze9 is the first box after the eight, and it shows dashes even though a frame
        // exists.
        QCOMPARE(Text(page, "PnlFreeze9"), QString("---"));
    }

    void releaseBGatesTheThirdFreezeFrameColumn() {
        test::LogicRig rig;
        std::string reply;
        // The simulator is set to release B before Connect, so the identity read on connecting
        // carries that release.
        QVERIFY(sim::ApplyControlLine(rig.sim, nullptr, "release controller B", reply));
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageDiagnosticCodes"] = INotebook::TPlacement{0, false};
        TPageDiagnosticCodes page(&rig.logic);
        RecordTwoCodes(rig);
        page.UpdateUI(false);
        // The release gates are applied by UpdateGUIToHardware, after UpdateUI has filled the
        // grid.
        page.UpdateGUIToHardware();
        page.Grid()->setCurrentCell(1, 0);
        for (const char* box : {"PnlFreeze9", "PnlFreeze10", "PnlFreeze11", "PnlFreeze12"}) QCOMPARE(Text(page, box), QString("---"));
        QWidget* col3 = page.findChild<QWidget*>("PnlFreezeCol3");
        // Column 3 is disabled, and the control overlay's tooltip is expected to contain "4.0C".
        QVERIFY(!col3->isEnabled());
        QVERIFY(ControlOverlay(col3) && ControlOverlay(col3)->toolTip().contains("4.0C"));
    }

    void actionSettingsRemembersTheCodeAndAsksTheLogic() {
        test::LogicRig rig;
        TControllerActions actions;
        rig.notebook.placements["PageDiagnosticCodes"] = INotebook::TPlacement{0, false};
        TPageDiagnosticCodes page(&rig.logic);
        // The actions object is the command gate: the menu item works only while
        // ActDiagnosticErrorSettings is enabled there.
        page.SetActions(&actions, nullptr);
        int asked = 0;
        // The counter records each time the logic is asked to open the action settings.
        rig.logic.SetOnDiagnosticErrorSettings([&asked] { ++asked; });
        // Only code index 25 is recorded, so it is the one row, at row 0.
        ProgramWrite(rig.UI("EepromError_25_OccursCount"), [](TVariable& v) { v.SetIntValue(1); });
        page.UpdateUI(false);
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        page.show();
        QTableWidget* grid = page.Grid();
        const QRect cell = grid->visualItemRect(grid->item(0, 2));
        // The single click selects the row; the double click on the description cell then asks the
        // logic for the action settings.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(asked, 1);
        // The remembered code is 26, one above index 25, in the same way that index 2 shows as
        // E003; writing it does not mark the state modified.
        QCOMPARE(rig.UI("LocalEditErrorAction").IntValue(), 26);
        QVERIFY(!rig.logic.UIState()->Modified());

        // The menu's default item does the same; a disabled command does nothing.
        QCOMPARE(page.PopupMenu()->defaultAction()->text(), QString("Action settings"));
        // With the command disabled, triggering the default item leaves the counter at 1; once it
        // is enabled again, the count reaches 2.
        actions.SetEnabled("ActDiagnosticErrorSettings", false);
        page.PopupMenu()->defaultAction()->trigger();
        QCOMPARE(asked, 1);
        actions.SetEnabled("ActDiagnosticErrorSettings", true);
        page.PopupMenu()->defaultAction()->trigger();
        QCOMPARE(asked, 2);
    }
};

TESK_QTEST_MAIN(PageDiagnosticCodesTest)
} // namespace PageDiagnosticCodes_qtest
#include "PageDiagnosticCodes_qtest.moc"

// The corrections page on the application logic against the simulated controller: the map group
// gated from release "B", the banks sent only when edited, a bank edit that reaches the
// controller under auto-save although the page was left before the queued write, and pictures at
// releases "J" (older map colouring) and "K" (newer).
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Pages/PageCorrections.h"
#include "QTestMain.h"
#include "RecordingFormFactory.h"
#include "Simulator/SimControl.h"
#include "Tesk/TeskCommands.h"
#include "WidgetShot.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/CtlCorrectionsMap.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

namespace PageCorrections_qtest {

using namespace tesk;

class PageCorrectionsTest : public QObject {
    Q_OBJECT

    static void Release(test::LogicRig& rig, const char* letter) {
        std::string reply;
        QVERIFY(sim::ApplyControlLine(rig.sim, nullptr, std::string("release controller ") + letter, reply));
    }
    static void EditBank1(TPageCorrections& page) {
        TCtlCorrectionsMap* map = page.CorrectionsMap();
        map->Grid(1)->setRangeSelected(QTableWidgetSelectionRange(2, 3, 3, 5), true);
        page.findChild<QPushButton*>("BtnPlus5Bank1")->click();
    }
    static size_t BankWrites(test::LogicRig& rig, int bank) {
        return rig.Received(bank == 1 ? cmdTeskWriteMapCorrsValuesB1Block : cmdTeskWriteMapCorrsValuesB2Block);
    }

private slots:
    void mapGroupGatedFromReleaseB() {
        test::LogicRig rig;
        Release(rig, "A");
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageCorrections"] = INotebook::TPlacement{0, false};
        TPageCorrections page(&rig.logic);
        page.UpdateGUIToHardware();
        auto* group = page.findChild<QGroupBox*>("GrBMapCorrs");
        QVERIFY(!group->isEnabled());
        QVERIFY(ControlOverlay(group) && ControlOverlay(group)->toolTip().contains("4.0B"));
        QVERIFY(!page.LinearTabs()->isTabVisible(2));
        QVERIFY(!page.LinearTabs()->isTabVisible(3));
        QVERIFY(page.SettingsAction(sbWrite, true));
        QCOMPARE(BankWrites(rig, 1), size_t{0});
    }

    // The map and the first correction row come with their form translated; the other rows move
    // as they are, and each lands in the page's panel of its name.
    void panelsMoveInThroughTheLogic() {
        test::LogicRig rig;
        test::RecordingFormFactory forms(rig.logic);
        rig.notebook.placements["PageCorrections"] = INotebook::TPlacement{0, false};
        TPageCorrections page(&rig.logic);
        const std::vector<std::string> expected{"translate PageCorrections", "move PnlCorrsMap -> PnlCorrsMap",
                                                "translate PageCorrections", "move PnlTgasCorr -> PnlTgasCorr",
                                                "move PnlTredCorr -> PnlTredCorr", "move PnlPsysCorr -> PnlPsysCorr"};
        QCOMPARE(forms.calls, expected);
        for (const char* name : {"PnlCorrsMap", "PnlTgasCorr", "PnlTredCorr", "PnlPsysCorr"}) {
            const QList<QWidget*> both = page.findChildren<QWidget*>(name);
            QCOMPARE(both.size(), 2);
            QVERIFY2(both[0]->parentWidget() == both[1] || both[1]->parentWidget() == both[0], name);
        }
    }

    void banksAreWrittenOnlyWhenEdited() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageCorrections"] = INotebook::TPlacement{0, false};
        TPageCorrections page(&rig.logic);
        page.show();
        QVERIFY(page.SettingsAction(sbRead, true));
        QVERIFY(page.SettingsAction(sbWrite, true));
        QCOMPARE(BankWrites(rig, 1), size_t{0});
        EditBank1(page);
        QVERIFY(page.SettingsAction(sbWrite, true));
        QVERIFY(BankWrites(rig, 1) > 0);
        QCOMPARE(BankWrites(rig, 2), size_t{0});
        QVERIFY(!page.CorrectionsMap()->BankFlags().Changed(1));
    }

    void aBankEditReachesTheControllerAfterLeavingUnderAutoSave() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageCorrections"] = INotebook::TPlacement{0, false};
        TPageCorrections page(&rig.logic);
        rig.AddPage("PageOther", 0);
        rig.logic.SetOnUIStateChange([&rig](const TUIStateChange& change) {
            if (change.Variable && rig.logic.AutoSaveChanges()) rig.logic.PerformSettingsAction(sbWrite);
        });
        rig.logic.SetAutoSaveChanges(true);
        rig.logic.SetSendUIStateChange(true); // as the program's start leaves it
        QVERIFY(rig.logic.ChangePage("PageCorrections", 0, ""));
        page.show();
        rig.logic.UIState()->SetModified(false);
        EditBank1(page);
        QVERIFY(!rig.manager.PendingSettingsWrites().empty());
        // Left at once, well before the queued write runs.
        QVERIFY(rig.logic.ChangePage("PageOther", 0, ""));
        rig.Advance(TManager::kPendingWriteDelay);
        rig.manager.TimerThreadWorkStep();
        QVERIFY(BankWrites(rig, 1) > 0);
        QCOMPARE(BankWrites(rig, 2), size_t{0});
        QVERIFY(!page.CorrectionsMap()->BankFlags().Changed(1));
    }

    // The type's binding refreshes the ranges section, the type among it: a tick with nothing
    // changed must not refresh them again, or every tick would postpone the queued write.
    void anUnchangedMapTypeLeavesTheRangesAlone() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageCorrections"] = INotebook::TPlacement{0, false};
        TPageCorrections page(&rig.logic);
        rig.logic.SetSendUIStateChange(true); // as the program's start leaves them
        rig.logic.UIState()->SetMonitorChanges(true);
        rig.logic.Bindings().ForceBindingEvents("PageCorrections");
        rig.logic.UIState()->SetModified(false);
        int changes = 0;
        rig.logic.SetOnUIStateChange([&changes](const TUIStateChange&) { ++changes; });
        for (int tick = 0; tick < 3; ++tick) rig.logic.Bindings().ProcessBindingEvents("");
        QCOMPARE(changes, 0);
    }

    void picturesAtReleasesJAndK() {
        for (const char* release : {"J", "K"}) {
            test::LogicRig rig;
            Release(rig, release);
            QVERIFY(rig.Connect());
            rig.notebook.placements["PageCorrections"] = INotebook::TPlacement{0, false};
            TPageCorrections page(&rig.logic);
            page.resize(1280, 800);
            page.PnlBasePage()->setGeometry(0, 0, 1280, 800);
            page.PnlPage()->setGeometry(0, 0, 1280, 800);
            page.show();
            QCoreApplication::processEvents();
            page.UpdateUI(true);
            page.UpdateGUIToHardware();
            rig.logic.Bindings().ForceBindingEvents("PageCorrections");
            page.UpdateCyclicValues();
            QVERIFY(page.findChild<QGroupBox*>("GrBMapCorrs")->isEnabled());
            QCOMPARE(page.CorrectionsMap()->Style(), std::string(release) == "J" ? TMapStyle::Older : TMapStyle::Newer);
            QVERIFY(SaveWidgetShot(page, QString("PageCorrections_%1").arg(release)));
        }
    }
};

TESK_QTEST_MAIN(PageCorrectionsTest)
} // namespace PageCorrections_qtest
#include "PageCorrections_qtest.moc"

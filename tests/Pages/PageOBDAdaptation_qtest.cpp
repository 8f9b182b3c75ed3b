// The OBD adaptation page on the application logic against the simulated controller: the learnt
// tables with the operating cell, the range labels, the logo while the tables are hidden, the
// release gates ("F": grids off and every cell "0"; "B": the page off with its warning) and the
// status overlay over the page.
#include "Application/core/AccessoryHosts.h"
#include "Application/core/Logic.h"
#include "LanguageSwitch.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Pages/OBDStatusOverlay.h"
#include "Pages/PageOBDAdaptation.h"
#include "ProgramWalk.h"
#include "QTestMain.h"
#include "Simulator/SimControl.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"
#include "WidgetShot.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/Indicators.h"

#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

namespace PageOBDAdaptation_qtest {

using namespace tesk;

// Each slot builds its own rig and page, so no state carries from one slot to the next. The static
// helpers only shorten repeated calls on a rig.
class PageOBDAdaptationTest : public QObject {
    Q_OBJECT

    static void Release(test::LogicRig& rig, const char* letter) {
        // The simulator applies the control line and fills reply. The null second argument is
        // passed as given. A QVERIFY failure here marks the test failed but returns only from this
        // helper.
        std::string reply;
        QVERIFY(sim::ApplyControlLine(rig.sim, nullptr, std::string("release controller ") + letter, reply));
    }
    // Gives the OBD module held by the rig's logic; its UI state is what the slots write into and
    // read back.
    static TModuleOBD& OBD(test::LogicRig& rig) { return *OBDModuleOf(&rig.logic); }
    // Forces the binding events of this page's name so the page redraws from the variables just
    // written, without waiting for a UI tick.
    static void Refresh(test::LogicRig& rig) { rig.logic.Bindings().ForceBindingEvents("PageOBDAdaptation"); }

private slots:
    // On release "K" the tables are read and shown. Release "F" and "B", in releaseGates, gate
    // them.
    void tablesWithTheOperatingCellAndTheLogo() {
        test::LogicRig rig(DeviceAccessoryFactories());
        Release(rig, "K");
        QVERIFY(rig.Connect());
        rig.sim.Locked([](sim::Simulator& s) {
            // Bank 1 holds i % 7 and bank 2 the byte of -(i % 5). For example, i = 1 gives 1 and
            // 255, and i = 4 gives 4 and 252.
            sim::Bytes b1(25), b2(25);
            for (int i = 0; i < 25; ++i) {
                b1[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 7);
                b2[static_cast<size_t>(i)] = static_cast<uint8_t>(-(i % 5));
            }
            s.Controller().tesk->SetBlock(cmdTeskReadOBDAdaptTableB1, 0, b1);
            s.Controller().tesk->SetBlock(cmdTeskReadOBDAdaptTableB2, 0, b2);
        });
        // The placement is set before the page is constructed, as in every slot here.
        rig.notebook.placements["PageOBDAdaptation"] = INotebook::TPlacement{0, false};
        TsPageOBDAdaptation page(&rig.logic);
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        page.show();
        // Until the tables are switched on, the logo shows in their place.
        QVERIFY(page.Logo()->isVisible());
        QVERIFY(!page.Grid(1)->isVisible());
        // The read must succeed, or the tables would keep no device bytes to compare.
        QVERIFY(page.SettingsAction(sbRead, true));
        // With base -20 and range 10, the label expected below spans -20 - 10 = -30 to -20 + 10 =
        // -10.
        ProgramWrite(OBD(rig).UIState().Var("OBDAdaptStFtBase_EE"), [](TVariable& v) { v.SetIntValue(-20); });
        ProgramWrite(OBD(rig).UIState().Var("OBDAdaptStFtRange_EE"), [](TVariable& v) { v.SetIntValue(10); });
        ProgramWrite(OBD(rig).UIState().Var("OBDConfig_1_EE_isCorrectionsInverted"), [](TVariable& v) { v.SetIntValue(1); });
        // This speed and time pick the operating cell whose background is checked below.
        ProgramWrite(rig.UI("RealRPM"), [](TVariable& v) { v.SetIntValue(3500); });
        ProgramWrite(rig.UI("RealAvgTb"), [](TVariable& v) { v.SetIntValue(7); });
        Refresh(rig);
        // The range label and the highlighted cell are compared only after this cyclic update.
        page.UpdateCyclicValues();
        QCOMPARE(page.findChild<QLabel*>("LblOBDAdaptStFtValue")->text(), QString("STFT [%]:   -30   -:-   -10"));
        QCOMPARE(page.Grid(1)->item(0, 1)->text(), QString("1"));
        // A byte of 255 shows as -1, so bank 2's bytes are read as signed.
        QCOMPARE(page.Grid(2)->item(0, 1)->text(), QString("-1"));
        // 3500 r/min and 7 ms: grid column 3, row 3.
        QCOMPARE(page.Grid(1)->item(2, 2)->background().color(), QColor(166, 202, 240));
        QCOMPARE(page.findChild<QFrame*>("PnlOBDCorrectionsInverted")->property("color").value<QColor>(), QColor(255, 0, 0));

        // Switching the tables on shows both grids and the bank 2 label, and hides the logo.
        page.findChild<QCheckBox*>("AChBEzuAdaptTable")->click();
        QVERIFY(page.Grid(1)->isVisible());
        QVERIFY(page.findChild<QLabel*>("LblOBDCorrsBank2")->isVisible());
        QVERIFY(!page.Logo()->isVisible());
        page.UpdateGUIToHardware();
        // On release "K" the grid stays enabled after the hardware update, unlike the release
        // gates.
        QVERIFY(page.Grid(1)->isEnabled());
        // As connected: the overlay stays hidden.
        ProgramWrite(OBD(rig).UIState().OBDConnectionStatus(), [](TVariable& v) { v.SetIntValue(obdconn_HIDDEN); });
        Refresh(rig);
        QVERIFY(!page.StatusOverlay()->isVisible());
        QCoreApplication::processEvents(); // the layout after the logo went
        QVERIFY(SaveWidgetShot(page, "PageOBDAdaptation"));
        // Narrower, the tables' corner still reads "Tb\Rpm" whole.
        page.resize(TBasePage::kFormWidth - 200, TBasePage::kFormHeight);
        QCoreApplication::processEvents();
        page.UpdateControlSize(nullptr);
        auto* corner = page.Grid(1)->findChild<QLabel*>(page.Grid(1)->objectName() + "Corner");
        QVERIFY(corner->width() >= corner->sizeHint().width());
        // The full size is restored so the overlay's geometry below is measured on the normal
        // form.
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        QCoreApplication::processEvents();
        page.UpdateControlSize(nullptr);

        // While connecting, the overlay shows together with its progress indicator.
        ProgramWrite(OBD(rig).UIState().OBDConnectionStatus(), [](TVariable& v) { v.SetIntValue(obdconn_CONNECTING); });
        Refresh(rig);
        QVERIFY(page.StatusOverlay()->isVisible());
        QVERIFY(page.StatusOverlay()->Progress()->isVisible());
        // Events are processed so the overlay's geometry has settled before it is measured.
        QCoreApplication::processEvents();
        // It covers no row of the tables and none of the settings' units.
        const auto area = [&page](QWidget* w) { return QRect(w->mapTo(&page, QPoint()), w->size()); };
        QList<QWidget*> covered{page.Grid(1), page.Grid(2)};
        // The settings' unit labels are found by their text "[%]".
        for (QLabel* label : page.findChildren<QLabel*>())
            if (label->text() == "[%]") covered << label;
        for (QWidget* w : covered)
            QVERIFY2(!area(page.StatusOverlay()).intersects(area(w)), qPrintable(w->objectName()));
        QVERIFY(SaveWidgetShot(page, "PageOBDAdaptation_Connecting"));
        // Going back to hidden takes the overlay away again.
        ProgramWrite(OBD(rig).UIState().OBDConnectionStatus(), [](TVariable& v) { v.SetIntValue(obdconn_HIDDEN); });
        Refresh(rig);
        QVERIFY(!page.StatusOverlay()->isVisible());
    }

    // In Greek the page names the banks one way: "B1" and "B2" beside the OBD's terms, as the live
    // data and the hints do, never "Σ1" or "Σ2".
    void inGreekTheBanksReadOneWay() {
        test::LogicRig rig(DeviceAccessoryFactories());
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageOBDAdaptation"] = INotebook::TPlacement{0, false};
        TsPageOBDAdaptation page(&rig.logic);
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        // Registering with the form translator lets the language switch below retranslate this
        // page.
        RegisterWithTheFormTranslator(page);
        page.show();
        // The guard switches back to "en" on scope exit, also when a QVERIFY returns early, so
        // later slots do not run in Greek.
        struct English {
            test::LogicRig& rig;
            ~English() { SwitchLanguageLikeTheProgram(rig.logic, "en"); }
        } english{rig};
        SwitchLanguageLikeTheProgram(rig.logic, "gr");
        // With the tables shown, their headers and bank labels are among the texts checked.
        page.findChild<QCheckBox*>("AChBEzuAdaptTable")->click();
        Refresh(rig);
        page.UpdateCyclicValues();
        QStringList texts;
        // Collects what every widget shows and its tooltip.
        for (QWidget* w : page.findChildren<QWidget*>()) texts << ShownTexts(w) << w->toolTip();
        // Header items are not widgets, so the grids' column headers are added on their own.
        for (QTableWidget* grid : {page.Grid(1), page.Grid(2)})
            for (int c = 0; c < grid->columnCount(); ++c)
                if (QTableWidgetItem* head = grid->horizontalHeaderItem(c)) texts << head->text();
        // greekMark finds Σ followed by 1 or 2. latinMark finds B1 or B2 as whole words.
        const QRegularExpression greekMark(QString::fromUtf8("Σ[12]")), latinMark("\\bB[12]\\b");
        QStringList mixed;
        for (const QString& text : texts)
            if (text.contains(greekMark)) mixed << text;
        QVERIFY2(mixed.isEmpty(), qPrintable(mixed.join("\n")));
        // At least four texts must carry a Latin bank mark.
        QVERIFY(texts.filter(latinMark).size() >= 4);
        QVERIFY(texts.contains(QString::fromUtf8("Βάση LTFT B1")));
        QVERIFY(SaveWidgetShot(page, "PageOBDAdaptation_Greek"));
    }

    void releaseGates() {
        // Each release gets a fresh rig, since the release is set before connecting.
        for (const char* letter : {"F", "B"}) {
            test::LogicRig rig(DeviceAccessoryFactories());
            Release(rig, letter);
            // A controller of release "B" has no OBD function: the adapter behind it serves OBD.
            if (std::string(letter) == "B")
                rig.sim.Locked([](sim::Simulator& s) {
                    s.UseAdapterBehindController();
                    return s.Controller().identity.applicationType = 1;
                });
            QVERIFY(rig.Connect());
            rig.notebook.placements["PageOBDAdaptation"] = INotebook::TPlacement{0, false};
            TsPageOBDAdaptation page(&rig.logic);
            page.show();
            page.findChild<QCheckBox*>("AChBEzuAdaptTable")->click();
            // A nonzero cell is written so that the grid's "0" below shows the gate, not an empty
            // table.
            ProgramWrite(rig.UI("OBDAdaptTableB1_00"), [](TVariable& v) { v.SetIntValue(5); });
            Refresh(rig);
            page.UpdateGUIToHardware();
            // The module counts as compatible under both releases, so the gating below comes from
            // the release alone.
            QVERIFY(OBD(rig).ModuleCompatible());
            QCOMPARE(page.Grid(1)->item(0, 0)->text(), QString("0"));
            QVERIFY(!page.Grid(1)->isEnabled());
            auto* warning = page.findChild<QFrame*>("AdvPanelOBDAdaptUnavail");
            // Release "B" shows the warning and disables the whole body. Release "F" does neither,
            // yet still shows "0" cells in a disabled grid.
            const bool b = std::string(letter) == "B";
            QCOMPARE(warning->isVisible(), b);
            QCOMPARE(page.findChild<QWidget*>("PnlOBDAdaptationBody")->isEnabled(), !b);
            if (b) QVERIFY(SaveWidgetShot(page, "PageOBDAdaptation_ReleaseB"));
        }
    }
};

TESK_QTEST_MAIN(PageOBDAdaptationTest)
} // namespace PageOBDAdaptation_qtest
#include "PageOBDAdaptation_qtest.moc"

// The OBD live data page against the simulated car: values and boxes by supported PID and the
// adaptation's lock, the extra value and UEGO choices, a "Read from OBD" click written at once,
// refused with a beep on a locked controller, and put back (with a warning) when the device
// does not take it; the recorder's OBD rows mirror the boxes once the page hands them over.
#include "Application/core/AccessoryHosts.h"
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "OBD/OBDTypes.h"
#include "Pages/OBDStatusOverlay.h"
#include "Pages/PageOBDLiveData.h"
#include "Pages/PageRecorder.h"
#include "QTestMain.h"
#include "TestPaths.h"
#include "Recorder/DataRecorder.h"
#include "Services/Translation.h"
#include "Pages/core/OBDLiveDataRules.h"
#include "WidgetShot.h"
#include "Widgets/DigitalDisplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace PageOBDLiveData_qtest {

using namespace tesk;

// Each slot builds its own rig and page. Only the helpers' statics are shared, and they keep no
// state.
class PageOBDLiveDataTest : public QObject {
    Q_OBJECT

    template <class F>
    static bool StepUntil(TModuleOBD& obd, F done) {
        // Runs up to 300 steps with 10 ms sleeps, about three seconds plus the steps' own time.
        // done is checked after each step, and false is returned on timeout.
        for (int i = 0; i < 300; ++i) {
            obd.TimerThreadWorkStep();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Connects the car and shows its values on the page.
    static void ConnectCar(test::LogicRig& rig, TModuleOBD& obd) {
        // The connect action must be accepted before stepping. StepUntil then waits for the device
        // state to report the system connected.
        QVERIFY(obd.DoAction(doACT_OBD_CONNECT));
        QVERIFY(StepUntil(obd, [&] { return obd.DevState().OBDSystemConnected(); }));
        // One more step polls readings after the connection.
        obd.TimerThreadWorkStep();
        // Copies the readings, the extended readings and the allows from device state into the UI
        // state. Forcing the page's bindings then shows them.
        rig.logic.CopySectionsFromDevState(TSectionNames{snOBDReadings, snOBDExtdReadings, snOBDAllows},
                                           TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
        rig.logic.Bindings().ForceBindingEvents("PageOBDLiveData");
    }
    static bool SimAllows(test::LogicRig& rig, int pid) {
        // The settings block starts with the allow map.
        const TOBDPidBit bit = OBDPidBit(pid);
        // The simulator's config is indexed directly by the PID bit's byte index. at() throws if
        // that index is past its end.
        return rig.sim.Locked([&](sim::Simulator& s) { return (s.OBD().config.at(static_cast<size_t>(bit.byteIndex)) & bit.mask) != 0; });
    }

private slots:
    void valuesBoxesAndChoices() {
        test::LogicRig rig(DeviceAccessoryFactories());
        // This car knows no ethanol percentage.
        rig.sim.Locked([](sim::Simulator& s) {
            // Only PID 0x52's bit is cleared from the supported map, and before connecting, so the
            // car reports it unsupported.
            const TOBDPidBit bit = OBDPidBit(0x52);
            return s.OBD().supportedPids[static_cast<size_t>(bit.byteIndex)] &= static_cast<uint8_t>(~bit.mask);
        });
        QVERIFY(rig.Connect());
        TModuleOBD& obd = *OBDModuleOf(&rig.logic);
        rig.notebook.placements["PageOBDLiveData"] = INotebook::TPlacement{0, false};
        TPageOBDLiveData page(&rig.logic);
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        page.show();
        // The page holds 26 allow bindings before any connection.
        QCOMPARE(page.GetAllowsBindings().size(), size_t{26});
        ConnectCar(rig, obd);
        // Closed loop on both banks: green.
        QCOMPARE(page.findChild<QLabel*>("LblOBDFuelSystemStatusB1")->palette().color(QPalette::Window), QColor(0, 234, 0));
        auto* rpm = page.findChild<QCheckBox*>("ChBOBDRPM");
        QVERIFY(rpm->isVisible());
        QVERIFY(page.findChild<TDigitalDisplay*>("DgDOBDRPM")->text() != "-----");
        // An unsupported PID hides its box from the page and leaves its display at dashes.
        QVERIFY(!obd.UIState().GetOBDPIDSupported(0x52));
        QVERIFY(!page.findChild<QCheckBox*>("ChBOBDEthanolFuelPerc")->isVisibleTo(&page));
        QCOMPARE(page.findChild<TDigitalDisplay*>("DgDOBDEthanolFuelPerc")->text(), QString("-----"));

        // With adaptation enabled, the short-term trim box is disabled but stays visible. RPM is
        // unaffected.
        ProgramWrite(obd.UIState().Var("OBDConfig_1_EE_isAdaptationEnabled"), [](TVariable& v) { v.SetIntValue(1); });
        rig.logic.Bindings().ForceBindingEvents("PageOBDLiveData");
        QVERIFY(!page.findChild<QCheckBox*>("ChBOBDStFtB1")->isEnabled());
        QVERIFY(page.findChild<QCheckBox*>("ChBOBDStFtB1")->isVisible());
        QVERIFY(rpm->isEnabled());

        auto* extra = page.findChild<QComboBox*>("CmBOBDExtraLiveData");
        // setCurrentIndex does not emit activated, which Qt sends only on user choice, so the test
        // emits it to run the page's handler.
        extra->setCurrentIndex(3);
        emit extra->activated(3);
        QCOMPARE(obd.UIState().Var("OBDExtraLiveDataType").IntValue(), 3);
        rig.logic.Bindings().ForceBindingEvents("PageOBDLiveData");
        // After the bindings run, the stacked widget follows the stored choice.
        QCOMPARE(page.findChild<QStackedWidget*>("NtBkOBDExtraLiveData")->currentIndex(), 3);
        QVERIFY(SaveWidgetShot(page, "PageOBDLiveData"));

        auto* book = page.findChild<QStackedWidget*>("NtBkOBDUego");
        const int before = book->currentIndex();
        // Clicks the label of the mode not shown. For example, 0 before gives page 1 and an
        // OBDUegoType of 1.
        QTest::mouseClick(page.findChild<QLabel*>(before == 0 ? "LblOBDUegoCurr" : "LblOBDUegoVolt"), Qt::LeftButton);
        QCOMPARE(book->currentIndex(), 1 - before);
        QCOMPARE(obd.UIState().Var("OBDUegoType").IntValue(), 1 - before);

        // Connection errors bring up the status overlay over the page.
        ProgramWrite(obd.UIState().OBDConnectionStatus(), [](TVariable& v) { v.SetIntValue(obdconn_CONNECTING_ERRORS); });
        rig.logic.Bindings().ForceBindingEvents("PageOBDLiveData");
        QVERIFY(page.StatusOverlay()->isVisible());
        QVERIFY(SaveWidgetShot(page, "PageOBDLiveData_ConnectingErrors"));
    }

    // The fuel trims' captions are shortened in Italian and Greek; their hints keep the full wording.
    void theFuelTrimsHintsKeepTheFullWording() {
        // Translations load from the build's locale directory.
        SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
        // The guard restores English when the slot ends, also after a failed check.
        struct English {
            ~English() { SetTranslationLanguage("en"); }
        } english;
        const struct {
            const char* language;
            const char* label;
            const char* hint;
        } cases[] = {
            {"it", "LblOBDLtFtB1", "Correzione a lungo termine (LTFT) - Banco 1"},
            {"it", "LblOBDStFtB2", "Correzione a breve termine (STFT) - Banco 2"},
            {"el", "LblOBDLtFtB2", "Μακροπρόθεσμη διόρθωση καυσίμου (LTFT) - Σειρά 2"},
            {"el", "LblOBDStFtB1", "Βραχυπρόθεσμη διόρθωση καυσίμου (STFT) - Σειρά 1"},
            {"en", "LblOBDStFtB1", "Short term fuel trim (STFT) - Bank 1"},
        };
        test::LogicRig rig(DeviceAccessoryFactories());
        rig.notebook.placements["PageOBDLiveData"] = INotebook::TPlacement{0, false};
        // A fresh page is built after each language switch, so its captions and hints come from
        // that language.
        for (const auto& c : cases) {
            SetTranslationLanguage(c.language);
            TPageOBDLiveData page(&rig.logic);
            auto* label = page.findChild<QLabel*>(c.label);
            QVERIFY2(label, c.label);
            QCOMPARE(label->toolTip(), QString::fromUtf8(c.hint));
        }
    }

    // Every value panel, the UEGO ratios' beside their values' included, carries its own value's hint.
    void everyValuePanelCarriesItsValuesHint() {
        test::LogicRig rig(DeviceAccessoryFactories());
        rig.notebook.placements["PageOBDLiveData"] = INotebook::TPlacement{0, false};
        TUIStateOBD& ui = OBDModuleOf(&rig.logic)->UIState();
        TPageOBDLiveData page(&rig.logic);
        rig.logic.Bindings().ForceBindingEvents("PageOBDLiveData");
        // Panels are found by their "PnlOBD_" prefix. Exactly 30 are expected.
        const QList<QWidget*> panels = page.findChildren<QWidget*>(QRegularExpression("^PnlOBD_"));
        QCOMPARE(panels.size(), 30);
        for (QWidget* panel : panels) {
            // Strips the prefix to get the short name matched against the live rows.
            const QString name = panel->objectName().mid(QString("PnlOBD_").size());
            const char* variable = nullptr;
            // A panel named like a row takes that row's variable. One named like the row plus
            // "Ratio" takes the row's companion, as the UEGO ratio panels do.
            for (const TOBDLiveRow& row : OBDLiveRows()) {
                if (name == row.shortName) variable = row.variable;
                if (name == QString(row.shortName) + "Ratio") variable = row.companion;
            }
            // On failure the message names the panel that matched no row.
            QVERIFY2(variable, qPrintable(panel->objectName()));
            // The hint is read through UserRead and must be non-empty and equal the panel's
            // tooltip.
            const QString hint = QString::fromStdString(UserRead([&] { return ui.Var(variable).VarHint(); }));
            QVERIFY2(!hint.isEmpty(), variable);
            QCOMPARE(panel->toolTip(), hint);
        }
    }

    // Every readings copy redraws the status panel and the fuel status, also when the number they
    // are bound to stays: a detection names each protocol it tries, and the fuel status of a car
    // that does not report it is red only while the car is connected.
    void theStatusPanelAndFuelStatusFollowEveryReadingsCopy() {
        // Atomic, since the simulator's clock reads it while the test writes it.
        std::atomic<double> simTime{0};
        test::LogicRig rig(DeviceAccessoryFactories());
        rig.sim.Locked([&simTime](sim::Simulator& s) {
            // The simulator's clock reads simTime, so the test decides when the car answers.
            s.OBD().clock = [&simTime] { return simTime.load(); };
            // PID 0x03 is cleared from the supported map, so the car does not report its fuel
            // status.
            const TOBDPidBit bit = OBDPidBit(0x03);
            s.OBD().supportedPids[static_cast<size_t>(bit.byteIndex)] &= static_cast<uint8_t>(~bit.mask);
        });
        QVERIFY(rig.Connect());
        TModuleOBD& obd = *OBDModuleOf(&rig.logic);
        rig.notebook.placements["PageOBDLiveData"] = INotebook::TPlacement{0, false};
        TPageOBDLiveData page(&rig.logic);
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        page.show();
        rig.logic.Bindings().ForceBindingEvents("PageOBDLiveData");
        // One poll and the UI tick's pass over the marked bindings.
        const auto step = [&] {
            obd.TimerThreadWorkStep();
            rig.logic.CopySectionsFromDevState(TSectionNames{snOBDReadings, snOBDExtdReadings, snOBDAllows},
                                               TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
            rig.logic.Bindings().ProcessBindingEvents("");
        };
        QVERIFY(obd.DoAction(doACT_OBD_DETECT_PROTOCOL));
        QLabel* message = page.StatusOverlay()->Message();
        for (const int protocol : {1, 2, 3}) {
            rig.sim.Locked([protocol](sim::Simulator& s) {
                // Sets the detection's state and the protocol being tried. Two steps then carry it
                // through the poll and the copy.
                s.OBD().actionDetect = 3;
                s.OBD().actualProtocol = static_cast<uint8_t>(protocol);
            });
            step();
            step();
            // The overlay's message must name the tried protocol by its formatted value.
            const QString tried = QString::fromStdString(UserRead([&] { return obd.UIState().Var("OBDactualProtocol").Formatted(); }));
            QVERIFY(page.StatusOverlay()->isVisible());
            QCOMPARE(message->text(), QString("Detecting OBD protocol (%1)...").arg(tried));
        }

        simTime = 1; // the car answers: found
        step();
        QVERIFY(obd.DoAction(doACT_OBD_CONNECT));
        simTime = 2;
        // Detection finished at simTime 1. The connection is made at simTime 2 and awaited.
        QVERIFY(StepUntil(obd, [&] { return obd.DevState().OBDSystemConnected(); }));
        step();
        QLabel* fuel = page.findChild<QLabel*>("LblOBDFuelSystemStatusB1");
        // Connected with the fuel status unsupported, the panel shows its red.
        QCOMPARE(fuel->palette().color(QPalette::Window), QColor(242, 0, 0));
        // With the ignition off, the car stops answering. Once the device state reports the
        // disconnect, the red goes away.
        rig.sim.Locked([](sim::Simulator& s) { s.OBD().ignition = false; }); // the car stops answering
        QVERIFY(StepUntil(obd, [&] { return !obd.DevState().OBDSystemConnected(); }));
        step();
        QVERIFY(fuel->palette().color(QPalette::Window) != QColor(242, 0, 0));
    }

    // In the window's notebook the page fills a tall area: the extra value's row stays right under
    // its drop-down rather than halfway down the group.
    void theExtraValueSitsUnderItsChoice() {
        test::LogicRig rig(DeviceAccessoryFactories());
        rig.notebook.placements["PageOBDLiveData"] = INotebook::TPlacement{0, false};
        TPageOBDLiveData page(&rig.logic);
        // The page's panel is placed in a tall window with a vertical layout, as the window's
        // notebook gives it.
        QWidget notebook;
        auto* layout = new QVBoxLayout(&notebook);
        layout->addWidget(page.PnlPage());
        notebook.resize(1050, 690);
        notebook.show();
        // The window must be exposed so that the geometry read below is final.
        QVERIFY(QTest::qWaitForWindowExposed(&notebook));
        auto* extra = notebook.findChild<QComboBox*>("CmBOBDExtraLiveData");
        auto* book = notebook.findChild<QStackedWidget*>("NtBkOBDExtraLiveData");
        QVERIFY(extra != nullptr && book != nullptr);
        // The combo's bottom edge in window coordinates.
        const int comboBottom = extra->mapTo(&notebook, QPoint(0, extra->height())).y();
        const auto* display = book->currentWidget()->findChild<TDigitalDisplay*>();
        QVERIFY(display != nullptr);
        const int rowTop = display->mapTo(&notebook, QPoint(0, 0)).y();
        // The extra value's row must start less than 20 px below the drop-down. The message gives
        // the gap.
        QVERIFY2(rowTop - comboBottom < 20, qPrintable(QString("%1 below").arg(rowTop - comboBottom)));
    }

    // At the size the window gives the page on a 1280 x 800 screen, each group's values stand in
    // one column (the extra value's too), and the status panel shown while the car is not
    // connected covers no row.
    void eachGroupsValuesLineUpAndTheStatusPanelCoversNoRow() {
        test::LogicRig rig(DeviceAccessoryFactories());
        rig.notebook.placements["PageOBDLiveData"] = INotebook::TPlacement{0, false};
        TPageOBDLiveData page(&rig.logic);
        QWidget notebook;
        auto* layout = new QVBoxLayout(&notebook);
        // Zero margins so the page gets the whole 900 x 560 area.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page.PnlPage());
        notebook.resize(900, 560);
        notebook.show();
        QVERIFY(QTest::qWaitForWindowExposed(&notebook));
        ProgramWrite(OBDModuleOf(&rig.logic)->UIState().OBDConnectionStatus(), [](TVariable& v) { v.SetIntValue(obdconn_CONNECTING_ERRORS); });
        rig.logic.Bindings().ForceBindingEvents("PageOBDLiveData");
        // A short wait lets the layout settle after the overlay shows.
        QTest::qWait(50);
        QWidget* overlay = page.StatusOverlay();
        QVERIFY(overlay->isVisible());
        const QRect covered(overlay->mapTo(&notebook, QPoint(0, 0)), overlay->size());
        for (const char* group : {"GrBOBDCorrections", "GrBOBDLiveData", "GrBOBDOxygenSensors"}) {
            QSet<int> lefts;
            // Hidden displays are skipped. Each visible one must stay clear of the overlay.
            for (TDigitalDisplay* d : notebook.findChild<QWidget*>(group)->findChildren<TDigitalDisplay*>()) {
                if (!d->isVisible()) continue;
                const QRect at(d->mapTo(&notebook, QPoint(0, 0)), d->size());
                QVERIFY2(!at.intersects(covered), qPrintable(d->objectName()));
                // UEGO displays are left out of the column check. A single distinct left edge
                // means the group's values stand in one column.
                if (!d->objectName().contains("UEGO")) lefts << at.left();
            }
            QVERIFY2(lefts.size() == 1, qPrintable(QString("%1: %2 columns").arg(group).arg(lefts.size())));
        }
        // Every visible label named "LblOBD…" must stay clear of the overlay too.
        for (QLabel* label : notebook.findChildren<QLabel*>(QRegularExpression("^LblOBD"))) {
            if (!label->isVisible()) continue;
            QVERIFY2(!QRect(label->mapTo(&notebook, QPoint(0, 0)), label->size()).intersects(covered), qPrintable(label->objectName()));
        }
        QVERIFY(SaveWidgetShot(notebook, "PageOBDLiveData_NotConnected"));
    }

    void allowClicks() {
        bool locked = true;
        // The device-locked callback reads locked by reference, so clearing it later unlocks the
        // device without rebuilding the rig.
        test::LogicRig rig(DeviceAccessoryFactories(), [&locked](TLogic& logic) { logic.SetDeviceLocked([&locked] { return locked; }); });
        QVERIFY(rig.Connect());
        TModuleOBD& obd = *OBDModuleOf(&rig.logic);
        rig.notebook.placements["PageOBDLiveData"] = INotebook::TPlacement{0, false};
        TPageOBDLiveData page(&rig.logic);
        page.show();
        ConnectCar(rig, obd);
        auto* speed = page.findChild<QCheckBox*>("ChBOBDSpeed");
        // The simulator's bit for vehicle speed, against which every box state is compared.
        const bool was = SimAllows(rig, 0x0D);
        QCOMPARE(speed->isChecked(), was);
        // The count of config writes so far, to tell whether a click sent one.
        const size_t writes = rig.Received(cmdOBDWriteConfig);
        // When locked, a click gives one beep, sends no write and leaves the box and the UI allow
        // unchanged.
        speed->click();
        QCOMPARE(rig.ui.beeps.size(), size_t{1});
        QCOMPARE(rig.Received(cmdOBDWriteConfig), writes);
        QCOMPARE(speed->isChecked(), was);
        QCOMPARE(obd.UIState().GetOBDAllow(0x0D).IntValue() != 0, was);

        locked = false;
        // Unlocked, one write goes out at once and flips the simulator's bit and the box. The UI
        // state is not left modified.
        speed->click();
        QCOMPARE(rig.Received(cmdOBDWriteConfig), writes + 1);
        QCOMPARE(SimAllows(rig, 0x0D), !was);
        QCOMPARE(speed->isChecked(), !was);
        QVERIFY(!rig.logic.UIState()->Modified());

        // The device does not take the next one: the box shows the device's bit again.
        rig.sim.Locked([](sim::Simulator& s) {
            sim::Fault fault;
            fault.kind = sim::FaultKind::ErrorFrame;
            fault.command = cmdOBDWriteConfig;
            fault.count = -1;
            s.InjectFault(fault);
        });
        // The failed write puts the box, the UI allow and the device's allow bits back to the last
        // written value. It also shows one message box with the text compared below.
        speed->click();
        QCOMPARE(speed->isChecked(), !was);
        QCOMPARE(obd.UIState().GetOBDAllow(0x0D).IntValue() != 0, !was);
        QCOMPARE((obd.DevState().Var("OBDAllows09to10").IntValue() & OBDPidBit(0x0D).mask) != 0, !was);
        QCOMPARE(rig.ui.boxes.size(), size_t{1});
        QCOMPARE(QString::fromStdString(rig.ui.boxes[0].text), QString("Configuration could not be written into device!"));
    }

    void recorderRowsMirrorTheReadFromOBDBoxes() {
        test::LogicRig rig(DeviceAccessoryFactories());
        QVERIFY(rig.Connect());
        TModuleOBD& obd = *OBDModuleOf(&rig.logic);
        rig.notebook.placements["PageOBDLiveData"] = INotebook::TPlacement{0, false};
        rig.notebook.placements["PageRecorder"] = INotebook::TPlacement{3, false};
        TPageOBDLiveData page(&rig.logic);
        page.show();
        ConnectCar(rig, obd);
        auto* speed = page.findChild<QCheckBox*>("ChBOBDSpeed");
        // Starts from speed not polled, so the handover below must turn it on.
        if (speed->isChecked()) speed->click();
        QVERIFY(!SimAllows(rig, 0x0D));

        // An OBD channel and the same kind of value under another category.
        TDataRecorder recorder(&rig.common);
        TVariableRecList& channels = recorder.CurrentVariables();
        // Only the speed channel is under the OBD category. RPM is under another category, so its
        // box must stay hidden.
        channels.SetCategory("OBD ");
        channels.Add(&obd.DevState().Var("OBDSpeed"), 0, 250, 0xFF, true, true, false);
        channels.SetCategory("Gas");
        channels.Add(&obd.DevState().Var("OBDRPM"), 0, 8000, 0xFF00, true, true, false);
        TPageRecorder recorderPage(recorder, &rig.logic);
        recorderPage.resize(1000, 480);
        recorderPage.show();
        auto* mirror = recorderPage.findChild<QCheckBox*>("ChBValueAllow_Rec0");
        auto* other = recorderPage.findChild<QCheckBox*>("ChBValueAllow_Rec1");
        QVERIFY(mirror != nullptr && other != nullptr);
        // Before the handover, the recorder's allow box is hidden.
        QVERIFY(!mirror->isVisibleTo(&recorderPage));

        // Handed over: a recorded value the device does not poll is asked for at once.
        const size_t writes = rig.Received(cmdOBDWriteConfig);
        // Handing over the page's allow bindings sends one write at once, so the recorded speed
        // becomes polled.
        recorderPage.SetAllowsBindings(&page.GetAllowsBindings(), &page, &rig.logic.Bindings());
        QCOMPARE(rig.Received(cmdOBDWriteConfig), writes + 1);
        QVERIFY(SimAllows(rig, 0x0D));
        QVERIFY(speed->isChecked());
        QVERIFY(mirror->isVisibleTo(&recorderPage));
        QVERIFY(mirror->isChecked());
        QCOMPARE(mirror->toolTip(), QString("Read from OBD"));
        // RPM is an OBD value but sits in another category, so its box stays hidden.
        QVERIFY(!other->isVisibleTo(&recorderPage));

        // The recorder's box goes through the page's: device, page box and mirror follow.
        mirror->click();
        QCOMPARE(rig.Received(cmdOBDWriteConfig), writes + 2);
        QVERIFY(!SimAllows(rig, 0x0D));
        QVERIFY(!speed->isChecked());
        QVERIFY(!mirror->isChecked());
        // And the page's box reaches the mirror.
        speed->click();
        // The page's click reaches the mirror only when the marked bindings are processed.
        rig.logic.Bindings().ProcessBindingEvents("");
        QVERIFY(SimAllows(rig, 0x0D));
        QVERIFY(mirror->isChecked());
    }
};

TESK_QTEST_MAIN(PageOBDLiveDataTest)
} // namespace PageOBDLiveData_qtest
#include "PageOBDLiveData_qtest.moc"

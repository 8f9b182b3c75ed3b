// The auto-setup page and dialog against the simulated controller: a full auto-setup with
// calibration to "Auto-Setup finished." and on to the model page once the dialog is gone, a
// cancel with its stop, petrol and emulator actions, a refused configuration write that starts
// nothing, going off-line, and the pictures of the page and the dialog.
#include "Application/core/Logic.h"
#include "Application/ui/EventEngineQt.h"
#include "Application/ui/QtFormFactory.h"
#include "Device/Manager.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/DlgAutoSetup.h"
#include "Pages/EngineConfiguration.h"
#include "Pages/PageAutoSetup.h"
#include "QTestMain.h"
#include "Services/Format.h"
#include "Simulator/SimDevices.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCatalogues.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "WidgetShot.h"
#include "Widgets/ControlUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace DlgAutoSetup_qtest {

using namespace tesk;

namespace {

// The logic gets a form factory that builds TDlgAutoSetup by name, registered before the factory
// is handed over, so the logic can open the dialog itself, as the page's StartExecute does.
struct Rig {
    test::LogicRig rig;
    TQtFormFactory forms{rig.logic, nullptr};
    // sim() reaches the simulated controller without the simulator's lock; the tests set its
    // procedure fields before the dialog starts.
    sim::SimTeskController& sim() { return *rig.sim.Controller().tesk; }
    Rig() {
        forms.RegisterForm("TDlgAutoSetup", [this](QWidget* owner) { return new TDlgAutoSetup(rig.logic, owner); });
        rig.logic.SetFormFactory(&forms);
    }
    // One polling step as the dialog sees it: the readings, their copy and the UI tick.
    void Tick(TDlgAutoSetup& dialog) {
        // The order matters: the readings are fetched, then the binding events copy them to the UI
        // state, then the dialog takes its cyclic values, so it sees this step's readings.
        rig.logic.Setup().Tesk().GetReadings();
        rig.logic.Bindings().ProcessBindingEvents("");
        dialog.UpdateCyclicValues();
    }
    QString Info(TDlgAutoSetup& d) { return d.findChild<QLabel*>("LblInfo")->text(); }
    // The cancel and the refusal show LblInfo in red; the finished run must not.
    bool Red(TDlgAutoSetup& d) {
        return d.findChild<QLabel*>("LblInfo")->palette().color(QPalette::WindowText) == QColor(Qt::red);
    }
    // The actions list is copied while rig.sim.Locked holds the simulator.
    std::vector<int> Actions() { return rig.sim.Locked([this](sim::Simulator&) { return sim().actions; }); }
};

// isVisibleTo asks whether the child would show once root does, so it works whether or not root is
// on screen yet.
bool Visible(QWidget& root, const char* name) { return root.findChild<QWidget*>(name)->isVisibleTo(&root); }

} // namespace

class DlgAutoSetupTest : public QObject {
    Q_OBJECT

private slots:
    void aFullAutoSetupRunsToItsEndAndShowsTheModelAfterTheDialog() {
        Rig r;
        QVERIFY(r.rig.Connect());
        r.sim().procedure.readingsPerPhase = 3;
        r.rig.notebook.placements["PageAutoSetup"] = INotebook::TPlacement{0, false};
        TEventEngine events(r.rig.logic.Bindings());
        TEngineConfiguration engine(events, r.rig.logic.Setup().Tesk().UIState(),
                                    TEngineConfiguration::THost{[] { return TReleaseContext{true, "K"}; }, {}, {}, {}, {}, {}, {}, {}});
        std::vector<std::string> executed;
        // Records whether the dialog was already gone when the model action ran; the model must
        // open only after the dialog closes.
        bool dialogGoneWhenModel = false;
        TPageAutoSetup::THost host;
        host.execute = [&](const std::string& name) {
            executed.push_back(name);
            if (name == "ActCalibrationModel") dialogGoneWhenModel = r.rig.logic.DlgAutoSetup == nullptr;
        };
        TPageAutoSetup page(&r.rig.logic, events, host);
        bool pictured = false;
        // StartExecute returns only when the run is over, as the checks after it show, so the
        // timer's handler, every 10 ms, ticks the dialog, takes the picture and presses the close
        // button.
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<TDlgAutoSetup*>(r.rig.logic.DlgAutoSetup);
            // Ticks before the dialog exists or is shown, or after it hides, do nothing.
            if (!dialog || !dialog->isVisible()) return;
            r.Tick(*dialog);
            // One picture is taken mid-run, after the info line stops mentioning Auto-Calibration;
            // the elapsed time is fixed to 00:07 and the layout activated so the picture does not
            // depend on how long the run took.
            if (dialog->InProgress() && !pictured && r.Info(*dialog).contains("Auto-Calibration") == false) {
                dialog->findChild<QLabel*>("LblElapsedTime")->setText("Elapsed time: 00:07");
                dialog->layout()->activate();
                pictured = SaveWidgetShot(*dialog, "DlgAutoSetup_progress");
            }
            // The close panel appears only at the end; the handler then checks the finished state
            // and closes the dialog through the show-model button.
            if (Visible(*dialog, "PnlCloseButtons")) {
                QVERIFY(r.Info(*dialog).startsWith("Auto-Setup finished."));
                QVERIFY(!r.Red(*dialog));
                // The headline no longer says the calibration is in progress.
                QCOMPARE(dialog->findChild<QLabel*>("LblStatus")->text(), QString("Finished."));
                auto* bar = dialog->findChild<QProgressBar*>("PrBSetupStep");
                QCOMPARE(bar->maximum(), 320); // 20 configuration and 300 calibration steps
                QCOMPARE(bar->value(), bar->maximum());
                QVERIFY(SaveWidgetShot(*dialog, "DlgAutoSetup_finished"));
                QTest::mouseClick(dialog->findChild<QPushButton*>("BtBCloseShowModel"), Qt::LeftButton);
            }
        });
        driver.start();
        page.StartExecute();
        driver.stop();
        QVERIFY(pictured);
        QVERIFY(r.rig.logic.DlgAutoSetup == nullptr);
        const std::vector<int> actions = r.Actions();
        QVERIFY(std::find(actions.begin(), actions.end(), doACT_APP_autoSetupWithAutoCalibration_START) != actions.end());
        QVERIFY(executed.empty());
        // The model action does not run inside StartExecute but arrives afterwards, so
        // QTRY_COMPARE lets the event loop run until it does.
        QTRY_COMPARE(executed, std::vector<std::string>{"ActCalibrationModel"});
        QVERIFY(dialogGoneWhenModel);
        // After a full run the timer thread has not taken its short exit, and the UI state
        // monitors changes again.
        QVERIFY(!r.rig.manager.TimerThreadShortExit());
        QVERIFY(r.rig.logic.UIState()->MonitorChanges());
    }

    void aCancelStopsTheRunningWorkTypeThenPetrolAndTheEmulators() {
        Rig r;
        QVERIFY(r.rig.Connect());
        // A stalled procedure keeps the dialog in progress, so the cancel can be tried at any
        // point.
        r.sim().procedure.stalled = true;
        TDlgAutoSetup dialog(r.rig.logic);
        dialog.SetAutoSetupType(astAutoCalibration);
        dialog.FormShow();
        dialog.show();
        QTRY_VERIFY(dialog.InProgress());
        // Change monitoring is off while the procedure runs, and comes back once the dialog
        // closes.
        QVERIFY(!r.rig.logic.UIState()->MonitorChanges());
        r.Tick(dialog);
        QVERIFY(Visible(dialog, "BtnCancel"));
        QVERIFY(!Visible(dialog, "BtnClose"));
        // Declined: the procedure goes on.
        r.rig.ui.answers = {mrNo};
        dialog.CancelExecute();
        QVERIFY(dialog.InProgress());
        r.rig.ui.answers = {mrYes};
        // Only the actions sent by the accepted cancel are compared: stop auto-calibration, petrol
        // immediately, then the emulator state, with the mask at 255.
        const size_t before = r.Actions().size();
        dialog.CancelExecute();
        const std::vector<int> actions = r.Actions();
        QCOMPARE(std::vector<int>(actions.begin() + static_cast<long>(before), actions.end()),
                 (std::vector<int>{doACT_APP_autoCalibration_STOP, doACT_APP_toPetrolImmediately, doACT_APP_setGasEmulatorState}));
        QCOMPARE(r.sim().emulatorsMask, 255);
        // A cancel ends in red with "Aborted!" as its status, and the close button takes the
        // cancel button's place.
        QCOMPARE(r.Info(dialog), QString("Auto-Calibration cancelled."));
        QVERIFY(r.Red(dialog));
        QCOMPARE(dialog.findChild<QLabel*>("LblStatus")->text(), QString("Aborted!"));
        QVERIFY(Visible(dialog, "BtnClose"));
        QVERIFY(!Visible(dialog, "BtnCancel"));
        dialog.findChild<QPushButton*>("BtnClose")->click();
        QVERIFY(!dialog.isVisible());
        QVERIFY(r.rig.logic.UIState()->MonitorChanges());
    }

    void aRefusedConfigurationWriteStartsNothingAndLeavesTheDialogClosable() {
        Rig r;
        QVERIFY(r.rig.Connect());
        // The simulated controller refuses the configuration write, so the dialog never enters
        // progress.
        r.sim().procedure.refuseConfiguration = true;
        TDlgAutoSetup dialog(r.rig.logic);
        dialog.SetAutoSetupType(astAutoSetup);
        dialog.FormShow();
        dialog.show();
        QTRY_VERIFY(Visible(dialog, "BtnClose"));
        QVERIFY(!dialog.InProgress());
        // The refusal shows in red and the close button is offered at once.
        QCOMPARE(r.Info(dialog), QString("The controller did not take the configuration."));
        QVERIFY(r.Red(dialog));
        // No action reaches the controller, and the timer thread has not taken its short exit.
        QVERIFY(r.Actions().empty());
        QVERIFY(!r.rig.manager.TimerThreadShortExit());
        dialog.findChild<QPushButton*>("BtnClose")->click();
        QVERIFY(!dialog.isVisible());
    }

    void goingOffLineClosesTheDialog() {
        Rig r;
        QVERIFY(r.rig.Connect());
        r.sim().procedure.stalled = true;
        TDlgAutoSetup dialog(r.rig.logic);
        dialog.SetAutoSetupType(astAutoSetup);
        dialog.FormShow();
        dialog.show();
        QTRY_VERIFY(dialog.InProgress());
        // One cyclic update after going off-line is enough to hide the dialog and turn change
        // monitoring back on.
        r.rig.manager.SetOffLineMode(true);
        dialog.UpdateCyclicValues();
        QVERIFY(!dialog.isVisible());
        QVERIFY(r.rig.logic.UIState()->MonitorChanges());
    }

    // The injector list is the configuration engine's: a stored injector selects its item and
    // suggests its offset; the user's choice is stored before its offset is suggested.
    // The page installs the controller's offset hook and keeps its connection: the hook goes with
    // the page (or with CleanDependencies), so the controller never calls into a page that is gone.
    void theOffsetHookGoesWithThePage() {
        Rig r;
        r.rig.notebook.placements["PageAutoSetup"] = INotebook::TPlacement{0, false};
        TEventEngine events(r.rig.logic.Bindings());
        TEngineConfiguration engine(events, r.rig.logic.Setup().Tesk().UIState(),
                                    TEngineConfiguration::THost{[] { return TReleaseContext{true, "K"}; }, {}, {}, {}, {}, {}, {}, {}});
        // The page connects through setOffsetHook and keeps the connection that Connect returns.
        THook<> offsetHook; // the controller's
        TPageAutoSetup::THost host;
        host.setOffsetHook = [&](std::function<void()> hook) { return offsetHook.Connect(std::move(hook)); };
        {
            TPageAutoSetup page(&r.rig.logic, events, host);
            page.InitDependencies();
            QVERIFY(offsetHook);
            QVERIFY(offsetHook());
            // CleanDependencies drops the connection and InitDependencies makes it again; leaving
            // the scope destroys the page and, with it, the connection.
            page.CleanDependencies();
            QVERIFY(!offsetHook);
            page.InitDependencies();
            QVERIFY(offsetHook);
        }
        QVERIFY(!offsetHook);
    }

    void theInjectorChoiceStoresItsCodeAndSuggestsItsOffset() {
        Rig r;
        QVERIFY(r.rig.Connect());
        r.rig.notebook.placements["PageAutoSetup"] = INotebook::TPlacement{0, false};
        TEventEngine events(r.rig.logic.Bindings());
        TEngineConfiguration engine(events, r.rig.logic.Setup().Tesk().UIState(),
                                    TEngineConfiguration::THost{[] { return TReleaseContext{true, "K"}; }, {}, {}, {}, {}, {}, {}, {}});
        TPageAutoSetup page(&r.rig.logic, events, {});
        TUIStateTesk& ui = r.rig.logic.Setup().Tesk().UIState();
        // Fuel type 1 is set first; which offset an injector suggests depends on the fuel, as the
        // last test shows.
        UserSetIntValue(ui.Var("ConfigFuelType"), 1);
        auto* combo = page.findChild<QComboBox*>("CmBConfGasInjectors");
        auto* upDown = page.findChild<QSpinBox*>("UpDAutoCalOffset");
        // Two injectors whose suggestions differ from each other and from the present one.
        std::vector<int> codes;
        // Picks the first two injectors whose suggested offset differs from the spin box's present
        // value and from each other, so each later offset check proves a change; items without
        // injector data count as the present value and are skipped.
        for (int i = 0; i < combo->count() && codes.size() < 2; ++i) {
            const TGasInjectorData* data = GasInjectorData(combo->itemData(i).toInt());
            const int position = data ? OffsetPosition(data->Ofs) : upDown->value();
            if (position == upDown->value()) continue;
            if (!codes.empty() && OffsetPosition(GasInjectorData(codes[0])->Ofs) == position) continue;
            codes.push_back(combo->itemData(i).toInt());
        }
        QCOMPARE(codes.size(), size_t(2));

        // A stored injector reaches the page only once the binding events run; the combo then
        // selects it and the spin box shows its offset.
        UserSetIntValue(ui.Var("ConfigGasInjectors"), codes[0]);
        r.rig.logic.Bindings().ProcessBindingEvents("");
        QCOMPARE(combo->currentData().toInt(), codes[0]);
        QCOMPARE(upDown->value(), OffsetPosition(GasInjectorData(codes[0])->Ofs));

        const int index = combo->findData(codes[1]);
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the test emits it to act as the user.
        emit combo->activated(index);
        QCOMPARE(ui.Var("ConfigGasInjectors").IntValue(), codes[1]);
        QCOMPARE(upDown->value(), OffsetPosition(GasInjectorData(codes[1])->Ofs));

        // A language change refills the names: the chosen injector stays chosen, nothing is written.
        r.rig.logic.UIState()->SetModified(false);
        r.rig.logic.AllPagesRetranslateUI();
        QCOMPARE(combo->currentData().toInt(), codes[1]);
        QVERIFY(!combo->currentText().isEmpty());
        QVERIFY(!r.rig.logic.UIState()->Modified());
    }

    // "Detect" needs release "K" and the car on ignition or petrol, also as the car's state
    // changes; an invalid sequence shows in red.
    void theIgnitionSequenceFollowsTheReleaseAndTheCarsState() {
        Rig r;
        r.rig.notebook.placements["PageAutoSetup"] = INotebook::TPlacement{0, false};
        TEventEngine events(r.rig.logic.Bindings());
        TModuleTesk& tesk = r.rig.logic.Setup().Tesk();
        // release is captured by reference, so the page sees each later change on its next update.
        TReleaseContext release{true, "K"};
        TEngineConfiguration::THost engineHost{[&release] { return release; }, {}, {}, {}, {}, {}, {}, {}};
        engineHost.ignitionSequence = [&tesk](bool& error) { return tesk.GetIgnitionSequenceString(error); };
        TEngineConfiguration engine(events, tesk.UIState(), engineHost);
        TPageAutoSetup page(&r.rig.logic, events, {});
        page.show();
        TUIStateTesk& ui = tesk.UIState();
        auto* group = page.findChild<QWidget*>("GrBIgnitionSequence");
        auto* detect = page.findChild<QPushButton*>("BtnDetectIgnitionSeq");
        QVERIFY(group && detect);
        // Writes the car's state as the program does and runs the binding events, which
        // re-evaluate the Detect button.
        const auto carState = [&](int state) {
            ProgramWrite(ui.Var("RealSystemState"), [state](TVariable& v) { v.SetIntValue(state); });
            r.rig.logic.Bindings().ProcessBindingEvents("");
        };
        // Of these states only 3 enables Detect under release K; while it is off, the group's
        // overlay lists the allowed states.
        carState(5);
        QVERIFY(!detect->isEnabled());
        QCOMPARE(ControlOverlay(group)->toolTip(), QString("Available with: [IGNITION, PETROL]"));
        carState(3);
        QVERIFY(detect->isEnabled());
        carState(4);
        QVERIFY(!detect->isEnabled());
        // Under release J, Detect is off in state 1 and the overlay names 4.0K.
        release = {true, "J"};
        carState(1);
        QVERIFY(!detect->isEnabled());
        QVERIFY(ControlOverlay(group)->toolTip().contains("4.0K"));
        // Without identity the release no longer blocks Detect once the page updates to the
        // hardware.
        release = {false, ""};
        page.UpdateGUIToHardware();
        QVERIFY(detect->isEnabled());

        auto* sequence = page.findChild<QLabel*>("LblIgnitionSequence");
        const auto firing = [&](std::initializer_list<int> order) {
            // For four cylinders, each cylinder N gets its place in the firing order in
            // ConfigIgnitionSequence_N_.
            UserSetIntValue(ui.Var("ConfigCylindersCount"), 4);
            int cylinder = 1;
            for (int position : order) UserSetIntValue(ui.Var(Format("ConfigIgnitionSequence_%d_", {cylinder++})), position);
            r.rig.logic.Bindings().ProcessBindingEvents("");
        };
        firing({0, 3, 1, 2});
        // Places {0, 3, 1, 2} put cylinder 1 first, 3 second, 4 third and 2 last, so the label
        // reads 1 - 3 - 4 - 2.
        QCOMPARE(sequence->text(), QString("1 - 3 - 4 - 2"));
        QVERIFY(sequence->palette().color(QPalette::WindowText) != QColor(Qt::red));
        // Two cylinders at place 0 and two at place 1 make the sequence invalid, shown in red.
        firing({0, 0, 1, 1});
        QCOMPARE(sequence->text(), QString("Invalid sequence"));
        QCOMPARE(sequence->palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    void thePageEnablesItsStartAndOffersTheInjectorsOffset() {
        Rig r;
        QVERIFY(r.rig.Connect());
        r.rig.notebook.placements["PageAutoSetup"] = INotebook::TPlacement{0, false};
        TEventEngine events(r.rig.logic.Bindings());
        // The controller's offset hook, as the program keeps it: the page installs it, a fuel
        // choice runs it.
        THook<> offsetHook;
        TEngineConfiguration::THost engineHost{[] { return TReleaseContext{true, "K"}; }, {}, {}, {}, {}, {}, {}, {}};
        // The engine configuration's offset change calls the hook, which the page fills through
        // setOffsetHook once AllPagesInitDependencies has run.
        engineHost.changeOffset = [&offsetHook] { offsetHook(); };
        TEngineConfiguration engine(events, r.rig.logic.Setup().Tesk().UIState(), engineHost);
        TPageAutoSetup::THost host;
        host.setOffsetHook = [&offsetHook](std::function<void()> hook) { return offsetHook.Connect(std::move(hook)); };
        TPageAutoSetup page(&r.rig.logic, events, host);
        r.rig.logic.AllPagesInitDependencies();
        page.resize(TBasePage::kFormWidth + 200, TBasePage::kFormHeight + 150);
        auto* config = page.findChild<QCheckBox*>("ChBAutoConfig");
        auto* calibration = page.findChild<QCheckBox*>("ChBAutoCalibration");
        auto* start = page.findChild<QPushButton*>("BtBAutoStart");
        config->click();
        calibration->click();
        // After these two clicks Start is disabled; StartExecute then only beeps once and opens no
        // dialog.
        QVERIFY(!start->isEnabled());
        page.StartExecute();
        QCOMPARE(r.rig.ui.beeps.size(), size_t(1));
        QVERIFY(r.rig.logic.DlgAutoSetup == nullptr);
        calibration->click();
        // A second click on the calibration box enables Start.
        QVERIFY(start->isEnabled());

        // Another injector: its LPG offset, or its CNG offset once the user chooses CNG, times ten.
        TUIStateTesk& ui = r.rig.logic.Setup().Tesk().UIState();
        auto* injectors = page.findChild<QComboBox*>("CmBConfGasInjectors");
        const TGasInjectorData* data = nullptr;
        int code = -1;
        // Needs an injector whose LPG and CNG offsets give different positions, so the fuel change
        // can be seen to move the spin box.
        for (int i = 0; i < injectors->count() && !data; ++i)
            if (const TGasInjectorData* d = GasInjectorData(injectors->itemData(i).toInt());
                d && OffsetPosition(d->Ofs) != OffsetPosition(d->OfsCng)) {
                data = d;
                code = injectors->itemData(i).toInt();
            }
        QVERIFY(data);
        UserSetIntValue(ui.Var("ConfigFuelType"), 1);
        r.rig.logic.Bindings().ProcessBindingEvents("");
        const int index = injectors->findData(code);
        injectors->setCurrentIndex(index);
        emit injectors->activated(index);
        QCOMPARE(ui.Var("ConfigGasInjectors").IntValue(), code);
        auto* upDown = page.findChild<QSpinBox*>("UpDAutoCalOffset");
        QCOMPARE(upDown->value(), OffsetPosition(data->Ofs));
        // The edit shows the spin box value divided by ten with one decimal, so a value of 35
        // reads 3.5.
        QCOMPARE(page.findChild<QLineEdit*>("EdtAutoCalOffset")->text(), QString::asprintf("%.01f", upDown->value() / 10.0));
        auto* fuel = page.findChild<QComboBox*>("CmBConfFuelType");
        fuel->setCurrentIndex(1);
        // Fuel combo index 1 stores fuel type 2, and the spin box moves to the injector's CNG
        // offset.
        emit fuel->activated(1);
        QCOMPARE(ui.Var("ConfigFuelType").IntValue(), 2);
        QCOMPARE(upDown->value(), OffsetPosition(data->OfsCng));

        page.show();
        // The two tool buttons swap the info group and the auto-calibration group, and a picture
        // is taken of each.
        page.findChild<QToolButton*>("SpBAdvancedInfo")->click();
        QVERIFY(Visible(page, "GrBInfo"));
        QVERIFY(!Visible(page, "GrBAutoCalibration"));
        QVERIFY(SaveWidgetShot(page, "PageAutoSetup_info"));
        page.findChild<QToolButton*>("SpBAdvancedOptions")->click();
        QVERIFY(!Visible(page, "GrBInfo"));
        QVERIFY(Visible(page, "GrBAutoCalibration"));
        QVERIFY(SaveWidgetShot(page, "PageAutoSetup_options"));
    }
};

TESK_QTEST_MAIN(DlgAutoSetupTest)
} // namespace DlgAutoSetup_qtest
#include "DlgAutoSetup_qtest.moc"

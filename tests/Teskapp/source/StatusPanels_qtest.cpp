// The status panel, the driver switch panel and the feature buttons column on real widgets, bound
// to a small UI state, against a fake controller's actions.
#include "QTestMain.h"
#include "TestPaths.h"
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Model/VariableList.h"
#include "Model/Variables.h"
#include "Services/Translation.h"
#include "Teskapp/DriverPanel.h"
#include "Teskapp/FeaturesPanel.h"
#include "Teskapp/StatusPanel.h"
#include "Widgets/ControlUtils.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QtTest>

#include <map>
#include <vector>

namespace StatusPanels_qtest {

using namespace tesk;

namespace {

// The UI state every test starts from: init makes one integer variable per name here with an
// "App:" prefix, and the tests then find and write them by the bare names listed. The last four
// are the options the features column is expected to turn into its four buttons.
const char* const kVariables[] = {
    "RealSystemState", "OptionAutoVerifyEnabled", "IdlePointIsReady", "RealPanelOutputs", "RealMalfunction",
    "RealEepromErrorsCount", "RealActualErrorsCount", "OBDnumberOfTroubleCodes", "DriverPanelType",
    "RealPanelLedLevel0", "RealPanelLedLevel1", "RealPanelLedLevel2", "RealPanelLedLevel3", "RealPanelLedLevel4",
    "RealPanelLedState", "RealPanelLedStateColor", "RealPanelRgbLedSwitchActive", "DisplayPanelRgbLedLevelR",
    "DisplayPanelRgbLedLevelG1", "DisplayPanelRgbLedLevelG2", "DisplayPanelRgbLedLevelG3", "DisplayPanelRgbLedLevelG4",
    "DisplayPanelRgbLedState", "BorderPanelRgbLedLevelR", "BorderPanelRgbLedLevelG1", "BorderPanelRgbLedLevelG2",
    "BorderPanelRgbLedLevelG3", "BorderPanelRgbLedLevelG4", "BorderPanelRgbLedState", "PanelRgbLedSwitch",
    "OptionPcolCorrActive", "OptionTgasCorrActive", "OptionMapAdaptationEnabled", "OBDConfig_1_EE_isAdaptationEnabled"};

// Screenshots are taken only when TESK_SCREENSHOT_DIR is set; with it empty the call returns at
// once, so a normal run writes no files. mkpath also creates missing parent folders, and the
// picture lands at dir/name.png.
void Save(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("TESK_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w.grab().save(dir + "/" + name + ".png");
}

// Counts the hint changes a widget is told of.
class TToolTipChanges : public QObject {
public:
    // The counter installs itself on the widget it is given, so it sees every event sent to that
    // widget from then on.
    explicit TToolTipChanges(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    // Returning false lets each event go on to the widget untouched. Only QEvent::ToolTipChange
    // raises the count, so it counts how often the widget's hint was set.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ToolTipChange) ++count;
        return false;
    }
};

} // namespace

// Each test slot gets a fresh binding engine and variable list from init, and cleanup frees them.
// The panels read the controller's state through the flags and context fields, and they ask for
// actions by name through Lookup, whose fake actions count their triggers.
class StatusPanelsTest : public QObject {
    Q_OBJECT
    TBindingEngine* engine = nullptr;
    // Owned by the test: created in init and deleted in cleanup before the engine.
    TVariableList* ui = nullptr;
    // Filled lazily by Lookup and deleted by cleanup after each test, so no action or connection
    // survives into the next test.
    std::map<std::string, QAction*> actions;
    // operator[] yields 0 for a name never triggered, so a test can expect 0 for an action that
    // was never even created.
    std::map<std::string, int> triggered;
    // The panels call their source lambdas to get a copy of these two fields, so a test changes
    // what a panel sees by assigning the field and then asking the panel to refresh.
    TPanelContext context;
    TStatusFlags flags;

    // The name must be one of kVariables, because the found variable is dereferenced without a
    // check. The write goes through the variable's change hook from init, which only marks its
    // bindings. A bound widget shows the new value only after engine->ProcessBindingEvents.
    void Set(const char* name, int32_t value) {
        ProgramWrite(*ui->FindVariable(name), [value](TVariable& v) { v.SetIntValue(value); });
    }
    // The same name always gets the same action. The first request for a name creates a QAction
    // parented to the test and connects its trigger to the counter. For example, two lookups of
    // "ActDeviceConnect" followed by one trigger leave triggered["ActDeviceConnect"] at 1.
    TActionLookup Lookup() {
        return [this](const std::string& name) -> QAction* {
            auto& a = actions[name];
            if (!a) {
                a = new QAction(QString::fromStdString(name), this);
                connect(a, &QAction::triggered, this, [this, name] { ++triggered[name]; });
            }
            return a;
        };
    }
    // Both sources are installed before the Prepare calls, and they capture this, so each later
    // refresh reads whatever the test has just put in flags and context. The fixed size makes the
    // screenshots comparable.
    std::unique_ptr<TCtlStatusPanel> NewStatusPanel() {
        auto panel = std::make_unique<TCtlStatusPanel>(*engine, *ui, Lookup());
        panel->SetStatusSource([this] { return flags; });
        panel->SetContextSource([this] { return context; });
        panel->PrepareStatusPanel();
        panel->PrepareDriverPanel();
        panel->resize(200, 140);
        return panel;
    }

private slots:
    // QtTest calls init before every test slot. Each variable's change hook marks the engine's
    // bindings for that variable, so writes from Set reach the bound widgets on the next
    // ProcessBindingEvents.
    void init() {
        engine = new TBindingEngine;
        ui = new TVariableList;
        for (const char* name : kVariables) {
            auto v = std::make_unique<TIntVariable>(std::string("App:") + name);
            v->SetOnChange([this](TVariable& x, TVariableReasonChange) { engine->MarkBindingsForUpdate(x); });
            ui->Add(std::move(v));
        }
        // The description and hint of this option become the caption and tooltip base of its
        // feature button. The tests expect hints such as "Vacuum correction - disabled".
        ui->FindVariable("OptionPcolCorrActive")->SetVarDesc("VAC*");
        ui->FindVariable("OptionPcolCorrActive")->SetVarHint("Vacuum correction");
        context = {};
        flags = {};
        triggered.clear();
    }
    // QtTest calls cleanup after every slot. Setting the language back to English keeps a test
    // that switched languages from changing the expected texts of the next test.
    void cleanup() {
        SetTranslationLanguage("en");
        for (auto& [name, a] : actions) delete a;
        actions.clear();
        delete ui;
        delete engine;
    }

    // Runs through eight status cases in turn. Each case must give its expected caption and leave
    // exactly one label visible in the status line. After that, repeating a refresh with the same
    // flags must write no widget.
    void statusLineShowsOneLabelAndWritesOnlyOnChange() {
        auto panel = NewStatusPanel();
        struct Case {
            const char* shot;
            TStatusFlags f;
            QString caption;
        };
        TStatusFlags reconnecting;
        reconnecting.PollingEnabled = true;
        reconnecting.PortNumber = 2;
        reconnecting.InitCommunicationErrorCount = 4;
        TStatusFlags locked;
        locked.DeviceCompatible = locked.DeviceLocked = locked.WritingSettingsToDevice = true;
        TStatusFlags service;
        service.DeviceCompatible = service.ServiceModeActive = true;
        service.PortNumber = 3;
        TStatusFlags update;
        update.DeviceCompatible = true;
        update.UpdateAdvice = "Firmware update available";
        update.PortNumber = 1;
        TStatusFlags off;
        off.OffLineMode = true;
        TStatusFlags boot;
        boot.BootloaderMode = boot.UpdateInProgress = true;
        TStatusFlags fast;
        fast.ChangingBaudRateFast = true;
        // The cases run in order, so each one also checks that the label shown for the case before
        // it is hidden again. For example, the reconnecting case (polling on, port 2, 4 failed
        // attempts) must read "Connecting... (COM2) / 4".
        const Case cases[] = {
            {"status_offline", off, "OFF-LINE"},
            {"status_reconnecting", reconnecting, "Connecting... (COM2) / 4"},
            {"status_locked", locked, "Device locked"},
            {"status_service", service, "Service device (COM3)"},
            {"status_update", update, "Old version (COM1)"},
            {"status_updating", boot, "Updating firmware..."},
            {"status_baudrate_fast", fast, "Fast communication..."},
            {"status_disconnected", TStatusFlags{}, "Device disconnected"},
        };
        for (const Case& c : cases) {
            flags = c.f;
            panel->ShowStatusLabel();
            QCOMPARE(panel->StatusLabelCaption(), c.caption);
            int shown = 0;
            // isVisibleTo is measured against the panel, which is never shown in this test, so it
            // counts the labels that would be visible if the panel were shown.
            for (auto* label : panel->findChild<QWidget*>("MainPanelStatus")->findChildren<QLabel*>())
                shown += label->isVisibleTo(panel.get());
            QCOMPARE(shown, 1);
            Save(*panel, c.shot);
        }
        // The loop ends on the disconnected case, whose hint offers the double-click auto connect.
        // The update case then replaces that hint with its own advice text.
        QCOMPARE(panel->StatusLabelHint(), QString("Double-click to auto connect"));
        flags = update;
        panel->ShowStatusLabel();
        QCOMPARE(panel->StatusLabelHint(), QString("Firmware update available"));
        // WidgetWrites must stay the same across a second ShowStatusLabel with unchanged flags and
        // a CheckErrorsWarning tick. Either call writing again would raise the count.
        const int writes = panel->WidgetWrites();
        panel->ShowStatusLabel();
        panel->CheckErrorsWarning();
        QCOMPARE(panel->WidgetWrites(), writes);
    }

    // Every status text shows whole in the status line as wide as the window gives it (the
    // readings column's 220 px less the 30 px of feature buttons), in every language, and at once:
    // the program shows some of them while it is busy (saving settings), with no turn of the event
    // loop to lay the line out before they are painted.
    void everyStatusTextFitsTheStatusLineInEveryLanguage() {
        auto panel = NewStatusPanel();
        // 190 px is the status line's width described above.
        panel->setFixedWidth(190);
        panel->show();
        // Only the first layout waits for the window. Every later label is measured right after
        // ShowStatusLabel, with no event processing in between.
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        // Sixteen cases. The last one keeps default flags, which is the disconnected state. Port
        // 12 gives every case that names a port the two-digit "COM12", and case 14 also shows a
        // two-digit error count.
        std::vector<TStatusFlags> cases(16);
        cases[0].OffLineMode = true;
        cases[1].ChangingBaudRateFast = true;
        cases[2].ChangingBaudRateSafe = true;
        cases[3].ConnectionDialogOpen = true;
        cases[4].DeviceCompatible = cases[4].InitCommunicationInProgress = true;
        cases[5].DeviceCompatible = cases[5].PrepareBootloaderInProgress = true;
        cases[6].DeviceCompatible = cases[6].DeviceLocked = true;
        cases[7].DeviceCompatible = cases[7].WritingSettingsToDevice = true;
        cases[8].DeviceCompatible = cases[8].ServiceModeActive = true;
        cases[9].DeviceCompatible = true;
        cases[9].UpdateAdvice = "x";
        cases[10].DeviceCompatible = true;
        cases[11].BootloaderMode = true;
        cases[12].BootloaderMode = cases[12].PrepareApplicationInProgress = true;
        cases[13].BootloaderMode = cases[13].UpdateInProgress = true;
        cases[14].PollingEnabled = true;
        cases[14].InitCommunicationErrorCount = 12;
        for (TStatusFlags& f : cases) f.PortNumber = 12;
        // The catalogue folder is set before any language switch, so "it" and "el" load their
        // catalogues from the build tree.
        SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
        QStringList cut;
        for (const char* language : {"en", "it", "el"}) {
            SetTranslationLanguage(language);
            panel->RetranslateUI();
            for (const TStatusFlags& f : cases) {
                flags = f;
                panel->ShowStatusLabel();
                for (auto* label : panel->findChild<QWidget*>("MainPanelStatus")->findChildren<QLabel*>()) {
                    // Only visible labels are measured, against contentsRect, which leaves out the
                    // frame and margins. Every overflow is collected, so one failure message lists
                    // them all.
                    if (!label->isVisible()) continue;
                    const int wide = label->fontMetrics().horizontalAdvance(label->text());
                    if (wide > label->contentsRect().width())
                        cut << QString("%1: \"%2\" %3 px in %4").arg(language, label->text()).arg(wide).arg(label->contentsRect().width());
                }
            }
            Save(*panel, QString("status_line_") + language);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    }

    // One rule names the port of a connected or locked device, from the first showing on and
    // after every language change alike.
    void connectedAndLockedNameTheirPortInEveryLanguage() {
        auto panel = NewStatusPanel();
        TStatusFlags connected;
        connected.DeviceCompatible = true;
        connected.PortNumber = 2;
        TStatusFlags locked = connected;
        locked.DeviceLocked = true;
        SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
        // The languages run en, it, en, so a switch back to English is also checked. Expected
        // texts are built with Translate, so the same comparisons hold in every language.
        for (const char* language : {"en", "it", "en"}) {
            SetTranslationLanguage(language);
            panel->RetranslateUI();
            flags = connected;
            panel->ShowStatusLabel();
            QCOMPARE(panel->StatusLabelCaption(), QString::fromStdString(Translate("Device connected") + " (COM2)"));
            flags = locked;
            panel->ShowStatusLabel();
            QCOMPARE(panel->StatusLabelHint(), QString::fromStdString(Translate("Device locked") + " (COM2) - " +
                                                                      Translate("Double-click to unlock")));
        }
        // After the loop the language is English and the flags say locked. The caption then omits
        // the port, which only the hint above carries.
        QCOMPARE(panel->StatusLabelCaption(), QString("Device locked"));
    }

    void labelClicksRunTheControllersActions() {
        auto panel = NewStatusPanel();
        flags.OffLineMode = true;
        panel->ShowStatusLabel();
        auto* offLine = panel->findChild<QLabel*>("LblStatusDeviceOffLine");
        // A double-click on the off-line label runs the connect action once.
        QTest::mouseDClick(offLine, Qt::LeftButton);
        QCOMPARE(triggered["ActDeviceConnect"], 1);
        // A label without a double-click action covers the line: nothing runs. Where no label
        // covers it, the line itself connects.
        auto* line = panel->findChild<QWidget*>("MainPanelStatus");
        // All labels are hidden and then only the connected label is shown, so that label alone
        // covers the line.
        for (QLabel* label : line->findChildren<QLabel*>()) label->hide();
        auto* connected = panel->findChild<QLabel*>("LblStatusDeviceConnected");
        connected->show();
        QTest::mouseDClick(connected, Qt::LeftButton);
        QCOMPARE(triggered["ActDeviceConnect"], 1);
        connected->hide();
        // With no label shown, the double-click lands on the line widget itself and raises the
        // connect count from 1 to 2.
        QTest::mouseDClick(line, Qt::LeftButton);
        QCOMPARE(triggered["ActDeviceConnect"], 2);
        flags = {};
        flags.BootloaderMode = true;
        panel->ShowStatusLabel();
        // The bootloader label reacts to a single click, not a double-click.
        QTest::mouseClick(panel->findChild<QLabel*>("LblStatusDeviceBootloader"), Qt::LeftButton);
        QCOMPARE(triggered["ActUpdateDevice"], 1);
        // Menu before opening: in bootloader mode update and reset show, the bootloader item is off.
        panel->PopMnConnectionPopup();
        QVERIFY(actions["ActDeviceReset"]->isVisible());
        QVERIFY(!actions["ActDeviceBootloader"]->isEnabled());
    }

    void systemStateLineFollowsItsVariables() {
        // The context is set before processing, because the panel reads it through its source when
        // it builds the state line.
        auto panel = NewStatusPanel();
        context.DeviceCompatible = true;
        Set("RealSystemState", 3);
        Set("OptionAutoVerifyEnabled", 1);
        Set("IdlePointIsReady", 1);
        // With state 3, auto verify on, idle point ready and these outputs, the line must read
        // "GAS".
        Set("RealPanelOutputs", 0x08);
        engine->ProcessBindingEvents("");
        QCOMPARE(panel->StateLabelCaption(), QString("GAS"));
        Save(*panel, "state_gas");
        // A malfunction replaces the state caption. With the malfunction cleared, state 9 has no
        // name and is shown as "UNKNOWN : 9".
        Set("RealMalfunction", 1);
        engine->ProcessBindingEvents("");
        QCOMPARE(panel->StateLabelCaption(), QString("MALFUNCTION"));
        Set("RealMalfunction", 0);
        Set("RealSystemState", 9);
        engine->ProcessBindingEvents("");
        QCOMPARE(panel->StateLabelCaption(), QString("UNKNOWN : 9"));
        Save(*panel, "state_unknown");
    }

    void warningButtonsBlinkOnTheInjectedClock() {
        // The injected clock starts one second past steady_clock's zero, and the test moves it by
        // hand, so the blink timing does not depend on real time.
        auto now = std::chrono::steady_clock::time_point{} + std::chrono::seconds(1);
        auto panel = NewStatusPanel();
        panel->SetClock([&] { return now; });
        context.ControllerCompatible = true;
        // The error counts make the diagnostic codes button visible. OBDnumberOfTroubleCodes stays
        // 0, so the OBD button stays hidden.
        Set("RealEepromErrorsCount", 2);
        Set("RealActualErrorsCount", 1);
        engine->ProcessBindingEvents("");
        auto* button = panel->findChild<TWarningGlyphButton*>("SpBDiagnosticCodesWarning");
        QVERIFY(button->isVisibleTo(panel.get()));
        QVERIFY(!panel->findChild<QWidget*>("SpBOBDTroubleCodesWarning")->isVisibleTo(panel.get()));
        panel->CheckErrorsWarning();
        QCOMPARE(button->Glyph(), kImageDiagnosticCodes);
        Save(*panel, "warning_plain");
        // Between two changes the tick's checks do not gather what the glyphs depend on.
        int contextReads = 0;
        panel->SetContextSource([this, &contextReads] {
            ++contextReads;
            return context;
        });
        // The clock is traced from the first tick at 1.000 s. At 1.350 s the glyph stays plain and
        // the context is not read. At 1.701 s, 701 ms after the first tick, the glyph switches to
        // the warning image and the context is read exactly once.
        now += std::chrono::milliseconds(350);
        panel->CheckErrorsWarning();
        QCOMPARE(contextReads, 0);
        QCOMPARE(button->Glyph(), kImageDiagnosticCodes);
        now += std::chrono::milliseconds(351);
        panel->CheckErrorsWarning();
        QCOMPARE(contextReads, 1);
        QCOMPARE(button->Glyph(), kImageDiagnosticCodesWarning);
        Save(*panel, "warning_blink");
        int clicks = 0;
        // A click on the warning button calls this callback once.
        panel->OnDiagnosticCodesWarningClick = [&] { ++clicks; };
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    // Each row gives a DriverPanelType value and the outer and inner page names expected for it.
    // The square design expects an empty inner page name.
    void driverPanelDesignsAndLeds_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("inner");
        QTest::newRow("square") << 1 << "square" << "";
        QTest::newRow("qvy_top_bit") << 130 << "round" << "QVY";
        QTest::newRow("oem") << 5 << "round" << "..QVn";
        QTest::newRow("rgb") << 4 << "round" << "QVWrgb";
    }
    void driverPanelDesignsAndLeds() {
        QFETCH(int, type);
        QFETCH(QString, page);
        QFETCH(QString, inner);
        // The panel is built on the stack and never shown. It reads the same UI variables as the
        // status panel.
        TCtlDriverPanel panel(*engine, *ui);
        panel.PreparePanel();
        Set("DriverPanelType", type);
        // This builds the names RealPanelLedLevel0 to RealPanelLedLevel2 and sets them to 1.
        // RealPanelLedLevel3 and RealPanelLedLevel4 keep 0, and the shape ShpLedStateThreshold3 is
        // then expected to stay hidden.
        for (int i = 0; i < 3; ++i) Set((std::string("RealPanelLedLevel") + char('0' + i)).c_str(), 1);
        Set("RealPanelLedState", 1);
        Set("DisplayPanelRgbLedLevelG1", 0x00C000);
        Set("DisplayPanelRgbLedLevelG2", 0x00C000);
        Set("DisplayPanelRgbLedLevelR", 0x0000FF);
        Set("DisplayPanelRgbLedState", 0xFF8000);
        Set("RealPanelRgbLedSwitchActive", 1);
        Set("PanelRgbLedSwitch", 0xFFC000);
        engine->ProcessBindingEvents("");
        QCoreApplication::processEvents(); // the deferred design selection
        QCOMPARE(panel.CurrentPage(), page);
        QCOMPARE(panel.CurrentInnerPage(), inner);
        QVERIFY(panel.Shape("ShpLedStateBlue")->State.Shown);
        QVERIFY(!panel.Shape("ShpLedStateThreshold3")->State.Shown);
        Save(*panel.PnlBSwitch(), "driver_panel_" + QString(QTest::currentDataTag()));
    }

    void deferredDesignSelectionSkipsAFreedPanel() {
        // The panel is on the heap so it can be deleted while the design selection triggered by
        // the type change is still queued.
        auto* panel = new TCtlDriverPanel(*engine, *ui);
        panel->PreparePanel();
        Set("DriverPanelType", 2);
        engine->ProcessBindingEvents("");
        delete panel; // before the deferred selection runs
        // After deletion the registry no longer lists the panel. The queued selection then runs in
        // processEvents and must skip it; the test passes if nothing touches the freed panel.
        QVERIFY(!TCtlDriverPanel::Registry().Alive(panel));
        QCoreApplication::processEvents();
    }

    void switchPressesReachTheControllerExceptRightHeld() {
        auto panel = NewStatusPanel();
        std::vector<TSwitchPress> presses;
        panel->SetSwitchHandler([&](const TSwitchPress& p) { presses.push_back(p); });
        panel->show();
        QWidget* view = panel->DriverPanel().PnlBSwitch()->findChild<QWidget*>("PnlSwitch");
        // Both presses land at (30, 40). Only the left press reaches the handler, and it keeps the
        // press's x coordinate of 30.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(30, 40));
        QTest::mousePress(view, Qt::RightButton, {}, QPoint(30, 40));
        QCOMPARE(presses.size(), size_t(1));
        QCOMPARE(presses[0].X, 30);
        // "Direct switch" sends the right button's immediate variant.
        panel->PopMnSwitch()->actions().at(1)->trigger();
        QCOMPARE(presses.size(), size_t(2));
        QVERIFY(presses[1].RightHeld);
        panel->PopMnSwitch()->actions().at(0)->trigger();
        QCOMPARE(triggered["ShowPanelConfigDialog"], 1);
    }

    // The switch's menu speaks the language chosen after the panel was built, and English again.
    void switchMenuFollowsALanguageChange() {
        auto panel = NewStatusPanel();
        SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
        // The texts are read again on every call, so each comparison sees the menu as it is after
        // the latest RetranslateUI.
        auto texts = [&] {
            QStringList t;
            for (QAction* a : panel->PopMnSwitch()->actions()) t << a->text();
            return t;
        };
        const QStringList english = texts();
        QCOMPARE(english, (QStringList{"Driver's panel configuration...", "Direct switch (without conditions)"}));
        for (const char* language : {"it", "el"}) {
            SetTranslationLanguage(language);
            panel->RetranslateUI();
            QCOMPARE(texts(), (QStringList{QString::fromStdString(Translate("Driver's panel configuration...")),
                                           QString::fromStdString(Translate("Direct switch (without conditions)"))}));
            // Requiring the texts to differ from English shows that the catalogue for this
            // language actually loaded, rather than Translate falling back to the same strings.
            QVERIFY2(texts() != english, language);
        }
        SetTranslationLanguage("en");
        panel->RetranslateUI();
        QCOMPARE(texts(), english);
    }

    void stylerColoursEachPanelsOwnPicture() {
        // Each panel gets its own styler, and each panel's switch picture must carry its own
        // window colour, so one styler does not recolour the other panel.
        TCtlDriverPanel a(*engine, *ui), b(*engine, *ui);
        a.SetPanelSwitchStyler(PanelStylerOf(psOffice2010Blue));
        b.SetPanelSwitchStyler(PanelStylerOf(psOffice2010Black));
        QCOMPARE(a.PnlBSwitch()->palette().color(QPalette::Window), ToQColor(PanelStylerOf(psOffice2010Blue).Color));
        QCOMPARE(b.PnlBSwitch()->palette().color(QPalette::Window), ToQColor(PanelStylerOf(psOffice2010Black).Color));
    }

    void featureButtonsShowTheirOptionsAndOpenTheirPages() {
        TCtlFeaturesPanel panel(*engine, *ui, Lookup());
        TCtlFeaturesPanel::TClickContext click;
        int beeps = 0;
        panel.SetClickContext([&] { return click; });
        panel.SetBeep([&] { ++beeps; });
        panel.PrepareStandardFeaturesPanel();
        engine->ForceBindingEvents(""); // the logic's start refreshes every binding
        QCOMPARE(panel.Buttons().size(), size_t(4)); // the options this UI state has
        auto* vac = panel.findChild<TFeatureButton*>("BtnFeature_OptionPcolCorrActive");
        QVERIFY(vac);
        // The tooltip joins the variable's hint with the option's state. The value is still 0
        // here, so it reads "disabled".
        QCOMPARE(vac->toolTip(), QString("Vacuum correction - disabled"));
        Set("OptionPcolCorrActive", 1);
        Set("OptionMapAdaptationEnabled", 1);
        engine->ProcessBindingEvents("");
        // Writing 1 gives the checked colour and the "enabled" hint. OptionMapAdaptationEnabled
        // set here gets its own colour, which is checked further down.
        QCOMPARE(vac->PaintedColor(), kFeatureChecked);
        QCOMPARE(vac->toolTip(), QString("Vacuum correction - enabled"));
        {
            // Each section the worker copies marks the buttons again: with nothing changed no hint
            // is set again, and a change still shows.
            TToolTipChanges tips(vac);
            // This marks every binding in the section without changing a value. The button must
            // then set no hint at all, so the counter stays at 0.
            engine->MarkAllBindingsForUpdate("AppReadings");
            engine->ProcessBindingEvents("");
            QCOMPARE(tips.count, 0);
            Set("OptionPcolCorrActive", 0);
            engine->ProcessBindingEvents("");
            QCOMPARE(vac->toolTip(), QString("Vacuum correction - disabled"));
            QCOMPARE(tips.count, 1);
            // Restoring 1 leaves the option enabled for the checks after this block.
            Set("OptionPcolCorrActive", 1);
            engine->ProcessBindingEvents("");
        }
        QCOMPARE(panel.findChild<TFeatureButton*>("BtnFeature_OptionMapAdaptationEnabled")->PaintedColor(),
                 kFeatureCheckedAdapt);
        panel.resize(30, 200);
        Save(panel, "features_column");
        // A caption as wide as "ZERA*" fits the column's button whole (it lost its ends).
        {
            // The standalone button has no parent and is sized like the column's 30 px buttons.
            TFeatureButton zera(nullptr);
            zera.resize(30, 30);
            zera.SetCaption("ZERA*");
            zera.SetPaintedColor(0x00FFFF);
            QVERIFY(QFontMetrics(zera.CaptionFont()).horizontalAdvance(zera.Caption()) <= zera.CaptionRect().width());
            Save(zera, "feature_button_zera");
        }

        // During the injector test a click beeps and opens nothing; off-line it opens the page.
        auto* tgs = panel.findChild<TFeatureButton*>("BtnFeature_OptionTgasCorrActive");
        // While the injector test is active, a click only beeps.
        click.InjectorsTestActive = true;
        QTest::mouseClick(tgs, Qt::LeftButton);
        QCOMPARE(beeps, 1);
        QCOMPARE(triggered["ActCalibrationCorrections"], 0);
        // InjectorsTestActive is still true here, yet the off-line click opens the page. OffLine
        // therefore decides ahead of the injector test.
        click.OffLine = true;
        std::vector<std::string> asked;
        panel.OnCheckFeatureClick = [&](TVariable& v, bool& allowed) {
            asked.push_back(v.Name());
            allowed = false; // refused, but this button does not wait for the answer
        };
        QTest::mouseClick(tgs, Qt::LeftButton);
        QCOMPARE(triggered["ActCalibrationCorrections"], 1);
        // The OBD adaptation opens only when the host allows it, without a beep when it does not.
        QTest::mouseClick(panel.findChild<TFeatureButton*>("BtnFeature_OBDConfig_1_EE_isAdaptationEnabled"),
                          Qt::LeftButton);
        QCOMPARE(triggered["ActOBDAdaptation"], 0);
        QCOMPARE(beeps, 1);
        // Two names were asked: the gas correction button and the OBD adaptation button. The
        // refusal stopped only the OBD page.
        QCOMPARE(asked.size(), size_t(2));

        // A variable with no button is ignored without an exception. Hiding the vacuum option
        // hides Buttons()[0], so that button comes first in the column.
        panel.ShowFeatureButton(*ui->FindVariable("RealSystemState"), false); // no such button: nothing
        panel.ShowFeatureButton(*ui->FindVariable("OptionPcolCorrActive"), false);
        QVERIFY(!panel.Buttons()[0]->Panel()->isVisibleTo(&panel));
        // A list holding a variable that is not an option is rejected with std::invalid_argument.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 panel.PrepareFeaturesPanel({ui->FindVariable("RealSystemState")}, {}));
    }

    // A hint kept between updates is made again in the language chosen since, and after the
    // column's strings were renewed, with no change of the option.
    void featureHintsFollowALanguageChangeAndARenewal() {
        // Only the " - enabled" suffix goes through Translate; the variable's hint stays as
        // written. Re-marking the section with the value unchanged still rebuilds the hint in
        // Italian.
        TCtlFeaturesPanel panel(*engine, *ui, Lookup());
        panel.PrepareStandardFeaturesPanel();
        engine->ForceBindingEvents("");
        auto* vac = panel.findChild<TFeatureButton*>("BtnFeature_OptionPcolCorrActive");
        Set("OptionPcolCorrActive", 1);
        engine->ProcessBindingEvents("");
        QCOMPARE(vac->toolTip(), QString("Vacuum correction - enabled"));
        SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
        SetTranslationLanguage("it");
        engine->MarkAllBindingsForUpdate("AppReadings");
        engine->ProcessBindingEvents("");
        const QString italian = QString::fromStdString("Vacuum correction" + Translate(" - enabled"));
        QVERIFY(italian != "Vacuum correction - enabled");
        QCOMPARE(vac->toolTip(), italian);
        // Renewing the strings puts back the bare hint. The next marked update adds the translated
        // suffix again without the option changing.
        panel.UpdateFeaturesPanelStrings();
        QCOMPARE(vac->toolTip(), QString("Vacuum correction"));
        engine->MarkAllBindingsForUpdate("AppReadings");
        engine->ProcessBindingEvents("");
        QCOMPARE(vac->toolTip(), italian);
    }

    void freedColumnLeavesNoBindingBehind() {
        // Every binding the column adds is counted here and must be gone once the column is
        // destroyed at the end of the block.
        const size_t before = engine->BindingCount();
        {
            TCtlFeaturesPanel panel(*engine, *ui, Lookup());
            panel.PrepareStandardFeaturesPanel();
            QVERIFY(engine->BindingCount() > before);
        }
        QCOMPARE(engine->BindingCount(), before);
        // After the column is gone, a change to one of its options is processed with no binding
        // left to reach the freed buttons.
        Set("OptionPcolCorrActive", 1);
        engine->ProcessBindingEvents("");
    }
};

TESK_QTEST_MAIN(StatusPanelsTest)
} // namespace StatusPanels_qtest
#include "StatusPanels_qtest.moc"

// The basic and strategies pages on the configuration engine: a value reaches the page's control
// through the engine's binding, "07" in the divider edit leaves "7", two cylinders on an older
// release warn and store nothing, the track bars' step buttons, the advanced cut-off hints and
// their reset, the cold-engine limits' release gate, and both pages are pictured.
#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/EngineConfiguration.h"
#include "Pages/PageConfig.h"
#include "QTestMain.h"
#include "Widgets/YEdit.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "WidgetShot.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/Indicators.h"
#include "ui/FormPicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace PageConfig_qtest {

using namespace tesk;

// Each slot builds its own Rig, so the host's replies and the recorded warnings, commands and
// questions start empty in every test, and nothing one slot changes carries into the next.
class PageConfigTest : public QObject {
    Q_OBJECT

    struct Rig {
        // Members are built in declaration order: events and ui read from rig, and engine takes
        // events and ui by reference. Keep rig first and engine last.
        test::LogicRig rig;
        TEventEngine events{rig.logic.Bindings()};
        TUIStateTesk& ui = rig.logic.Setup().Tesk().UIState();
        // The tests use {false, ""} as the off-line case and {true, letter} as a controller of
        // that release. The engine reads this through the host each time, so reassigning it takes
        // effect at the next binding pass or gate update.
        TReleaseContext release{false, ""};
        // Returned by the host's last callback; the filtration test sets it to grey out the
        // petrol-adding controls.
        bool noPetrolAdd = false;
        // Each host callback appends its text here, so a test can count the calls and read what
        // was shown or requested.
        std::vector<std::string> warnings;
        std::vector<std::string> commands;
        std::vector<std::string> questions;
        // The one reply given to every question. It starts false, so the first reset offer is
        // declined and changes nothing.
        bool answerYes = false;
        TEngineConfiguration engine{events, ui,
                                    TEngineConfiguration::THost{[this] { return release; },
                                                                [this](const std::string& q) {
                                                                    // The question is recorded before the fixed answer
                                                                    // is returned. A declined offer still counts, as the
                                                                    // cut-off test shows.
                                                                    questions.push_back(q);
                                                                    return answerYes;
                                                                },
                                                                [this](const std::string& w) { warnings.push_back(w); },
                                                                {},
                                                                [this](const std::string& c) { commands.push_back(c); },
                                                                {},
                                                                {},
                                                                [this] { return noPetrolAdd; }}};
        // Process delivers the binding events pending after a variable write. Force is used where
        // only release changed, since release is a plain field, not a variable.
        void Process() { rig.logic.Bindings().ProcessBindingEvents(""); }
        void Force() { rig.logic.Bindings().ForceBindingEvents(""); }
    };

private slots:
    // The first basic-page slot covers the binding to a combo, the divider and RPM edits' key
    // filtering, the cylinder-count guard, a release gate, the screenshot and the disabled
    // palette.
    void basicPageShowsAndEditsTheEnginesBindings() {
        Rig r;
        // The page gets no logic pointer; it is served only through the rig's event engine, and
        // bindings reach it when the engine processes events.
        TPageConfigBasic page(nullptr, r.events);
        page.resize(TBasePage::kFormWidth + 300, TBasePage::kFormHeight + 200);
        UserSetIntValue(r.ui.Var("ConfigInjectionSystem"), 3);
        r.rig.logic.Bindings().ProcessBindingEvents("");
        // The stored value 3 selects index 2, so this combo's index is not the stored value
        // itself.
        QCOMPARE(page.findChild<QComboBox*>("CmBConfInjectionSystem")->currentIndex(), 2);

        auto* divider = page.findChild<QLineEdit*>("YedRpmCamshaftDividerVal");
        QVERIFY(divider);
        // Emptied first so the typed keys alone decide the text.
        divider->setText({});
        QTest::keyClicks(divider, "07");
        // The leading zero of "07" is dropped as typed. The variable already holds 7 with no
        // explicit Process call, so the edit writes through its binding at once.
        QCOMPARE(divider->text(), QString("7"));
        QCOMPARE(r.ui.Var("CamshaftRpmDivider").IntValue(), 7);
        // Whole numbers only; Up and Down are the field's own, not the page's.
        QTest::keyClicks(divider, "x.");
        QTest::keyClick(divider, Qt::Key_Up);
        // After "x", "." and Up the text is still "7": neither character is accepted and Up leaves
        // the value alone.
        QCOMPARE(divider->text(), QString("7"));
        QCOMPARE(divider->maxLength(), 3);
        // The edit's FilterKeys property holds both arrow flags combined.
        QCOMPARE(divider->property("FilterKeys").toInt(), int(fkUpArrow | fkDownArrow));
        auto* rpm = page.findChild<QLineEdit*>("YedActualRpmValue");
        QVERIFY(rpm);
        rpm->setText({});
        QTest::keyClicks(rpm, "7a00");
        // Typing "7a00" keeps the digits in order and drops the letter, leaving "700".
        QCOMPARE(rpm->text(), QString("700"));

        auto* cylinders = page.findChild<QComboBox*>("CmBConfCylindersCount");
        // Four cylinders are stored first, so the refused choice can be seen to leave the old
        // value in place.
        UserSetIntValue(r.ui.Var("ConfigCylindersCount"), 4);
        r.rig.logic.Bindings().ProcessBindingEvents("");
        // Release "F" is older than the "4.0G" the warning names.
        r.release = {true, "F"};
        cylinders->setCurrentIndex(1);
        // setCurrentIndex alone is programmatic, so activated is emitted by hand to act as the
        // user's choice of index 1.
        emit cylinders->activated(1);
        QCOMPARE(r.ui.Var("ConfigCylindersCount").IntValue(), 4);
        QCOMPARE(r.warnings.size(), size_t(1));
        QVERIFY(r.warnings[0].find("4.0G") != std::string::npos);
        // The combo goes back to index 3, the item of the kept value 4, so the combo's index is
        // the count minus one.
        QCOMPARE(cylinders->currentIndex(), 3);

        r.release = {true, "I"};
        // Release gates are applied through the event wrapper of the page's form. The binding
        // passes used above do not reapply them.
        r.events.Wrapper(*TQtEventForm::For(&page)).UpdateGUIToHardware();
        auto* rpmFilter = page.findChild<QWidget*>("GrBRpmAvgSamplesCount");
        QVERIFY(rpmFilter);
        QVERIFY(!rpmFilter->isEnabled());
        // A disabled gated group gets an overlay widget carrying the tooltip that names the needed
        // release, here "4.0J" for release "I".
        QVERIFY(ControlOverlay(rpmFilter)->toolTip().contains("4.0J"));
        // The combo inside the gated group is disabled along with it.
        QVERIFY(!page.findChild<QWidget*>("CmBRpmAvgSamplesCount")->isEnabled());
        page.show();
        QVERIFY(SaveWidgetShot(page, "PageConfigBasic"));
        // Disabled, the amber group's texts still read: a dark amber, not the default light grey.
        auto* petrol = page.findChild<QGroupBox*>("GrBConfPetrolSwitching");
        QCOMPARE(petrol->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(80, 64, 5));
    }

    // Each catalogue item carries its type code: the stored code selects its item, the user's
    // choice stores the code, and a refill after a language change keeps the choice and writes nothing.
    void catalogueCombosStoreTheirCodesAndARefillWritesNothing() {
        Rig r;
        TPageConfigBasic page(nullptr, r.events);
        for (const TCatalogueControl& cat : kCatalogueControls) {
            auto* combo = page.findChild<QComboBox*>(cat.control);
            // At least three items means index 1 is neither the first nor the last item, so
            // choosing it below really changes the stored code.
            QVERIFY2(combo && combo->count() > 2, cat.control);
            // Item data is the catalogue's type code. The stored code is matched against it, not
            // against the row index.
            const int last = combo->itemData(combo->count() - 1).toInt();
            UserSetIntValue(r.ui.Var(cat.variable), last);
            r.Process();
            QCOMPARE(combo->currentData().toInt(), last);

            combo->setCurrentIndex(1);
            // As with the cylinders combo, activated is emitted by hand so the page treats index 1
            // as the user's choice.
            emit combo->activated(1);
            const int chosen = combo->itemData(1).toInt();
            QCOMPARE(r.ui.Var(cat.variable).IntValue(), chosen);

            // The modified flag is cleared so the check after RetranslateUI shows whether the
            // refill wrote anything.
            r.rig.logic.UIState()->SetModified(false);
            page.RetranslateUI();
            QCOMPARE(combo->currentData().toInt(), chosen);
            QCOMPARE(r.ui.Var(cat.variable).IntValue(), chosen);
            QVERIFY(!r.rig.logic.UIState()->Modified());
        }
    }

    // The input type applies only to pressure sensor type 2, on controllers from "J" on; another
    // sensor clears it to "not set".
    void thePressureInputPanelFollowsTheSensorAndRelease() {
        Rig r;
        TPageConfigBasic page(nullptr, r.events);
        page.show();
        auto* panel = page.findChild<QWidget*>("PnlPressureSensorOptions");
        QVERIFY(panel && panel->findChild<QComboBox*>("CmBPressureSensorInputType"));
        // The input type is stored before the sensor, so switching to sensor 1 visibly clears it
        // to 255.
        UserSetIntValue(r.ui.Var("ConfigPressureSensorInputType"), 3);
        UserSetIntValue(r.ui.Var("ConfigPressureSensor"), 1);
        r.Process();
        QVERIFY(!panel->isEnabled());
        // Disabled without the right sensor, the panel carries an overlay whose tooltip names the
        // sensor it needs.
        QVERIFY(ControlOverlay(panel));
        QCOMPARE(ControlOverlay(panel)->toolTip(), QString("Available with pressure sensor VRK6-D"));
        QCOMPARE(r.ui.Var("ConfigPressureSensorInputType").IntValue(), 255);

        const struct {
            TReleaseContext release;
            bool enabled;
        } cases[] = {{{false, ""}, true}, {{true, "I"}, false}, {{true, "J"}, true}, {{true, "K"}, true}};
        // Sensor type 2 is stored once. The Force inside the loop delivers it with each release in
        // turn.
        UserSetIntValue(r.ui.Var("ConfigPressureSensor"), 2);
        for (const auto& c : cases) {
            r.release = c.release;
            r.Force();
            QCOMPARE(panel->isEnabled(), c.enabled);
            // Only disabled cases are checked for the overlay's tooltip naming "4.0J".
            if (!c.enabled) QVERIFY(ControlOverlay(panel)->toolTip().endsWith("4.0J"));
        }
        UserSetIntValue(r.ui.Var("ConfigPressureSensorInputType"), 2);
        r.Process();
        QCOMPARE(r.ui.Var("ConfigPressureSensorInputType").IntValue(), 2); // type 2 keeps the input type
    }

    // The indicators follow their readings, the camshaft detection swaps its button for the busy
    // indicator, the merge mode explains itself when checked, and the buttons run the controller's
    // operations.
    void indicatorsMergeModeAndButtons() {
        Rig r;
        TPageConfigBasic page(nullptr, r.events);
        page.show();
        auto* lamp = page.findChild<TRoundIndicator*>("StIRealDriveGasInjFromRpm");
        QVERIFY(lamp);
        UserSetIntValue(r.ui.Var("RealDriveGasInjFromRpm"), 1);
        r.Process();
        // Off-line the lamp shows "-" whatever its variable holds; the stored 1 appears only once
        // a release is set.
        QCOMPARE(lamp->Caption(), QString("-")); // off-line
        r.release = {true, "K"};
        // Only the host's release changed, so Force rather than Process brings the lamp up to
        // date.
        r.Force();
        QCOMPARE(lamp->Caption(), QString("1"));
        QCOMPARE(lamp->FillColor(), QColor(Qt::red));
        UserSetIntValue(r.ui.Var("RealDriveGasInjFromRpm"), 0);
        r.Process();
        QCOMPARE(lamp->Caption(), QString("0"));
        QVERIFY(lamp->FillColor() != QColor(Qt::red));

        auto* merge = page.findChild<QGroupBox*>("GrBAutoConfigDriveGasInjFromRpm");
        // The merge group's visibility is set by the cyclic update, not by a binding pass, so it
        // stays hidden until UpdateCyclicValues runs.
        QVERIFY(!merge->isVisible());
        page.UpdateCyclicValues();
        QVERIFY(merge->isVisible());
        auto* determine = page.findChild<QPushButton*>("BtnDetermineCamshaftDiv");
        auto* busy = page.findChild<TBusyIndicator*>("AdvCirProgressCamshDivider");
        UserSetIntValue(r.ui.Var("ConfigRpmSource"), 4);
        r.Process();
        // Rpm source 4 shows page 2 of the rpm notebook, the page that holds the camshaft-divider
        // button.
        QCOMPARE(page.findChild<QStackedWidget*>("NtBRpmConfiguration")->currentIndex(), 2);
        QVERIFY(determine->isVisible() && !busy->isVisible());
        UserSetIntValue(r.ui.Var("RealPulsesPerRoundModeActiv"), 1);
        // The detection flag is read by the cyclic update: writing it changes nothing until
        // UpdateCyclicValues runs, and then the busy indicator replaces the button.
        page.UpdateCyclicValues();
        QVERIFY(!determine->isVisible() && busy->isVisible() && busy->Active());
        UserSetIntValue(r.ui.Var("RealPulsesPerRoundModeActiv"), 0);
        page.UpdateCyclicValues();
        QVERIFY(determine->isVisible() && !busy->isVisible());

        auto* mergeBox = page.findChild<QCheckBox*>("ChBAutoConfigDriveGasInjFromRpm");
        mergeBox->click();
        QVERIFY(r.ui.Var("OptionAutoConfigDriveGasInjFromRpm").IntValue() != 0);
        // Checking the box stores a non-zero option and issues the info command once.
        QCOMPARE(r.commands, std::vector<std::string>{"ShowAutoConfigDriveGasInjFromRpmInfo"});
        mergeBox->click();
        QCOMPARE(r.ui.Var("OptionAutoConfigDriveGasInjFromRpm").IntValue(), 0);
        QCOMPARE(r.commands.size(), size_t(1)); // unchecking explains nothing

        r.commands.clear();
        r.release = {};
        for (const char* button : {"BtnConfDriverPanel", "BtnConfGasInjectorsBanks", "BtnDetermineCamshaftDiv",
                                   "BtBAutoConfigDriveGasInjFromRpmInfo"})
            page.findChild<QPushButton*>(button)->click();
        // Each click issues one command in click order. The info button issues the same command as
        // checking the merge box.
        QCOMPARE(r.commands, (std::vector<std::string>{"ShowPanelConfigDialog", "ShowBanksConfigDialog",
                                                        "DetermineCamshaftDivider", "ShowAutoConfigDriveGasInjFromRpmInfo"}));
    }

    // A picture button down shows the chosen entry's picture and follows the selection, only
    // while the page is active; pressing another button lifts the first.
    void pictureButtonsShowTheChosenEntryWhileActive() {
        Rig r;
        TPageConfigBasic page(nullptr, r.events);
        page.show();
        auto* inj = page.findChild<QToolButton*>("SpBConfPhotoInj");
        auto* pressure = page.findChild<QToolButton*>("SpBConfPhotoPressureSensor");
        QVERIFY(inj && pressure && page.findChild<QToolButton*>("SpBConfPhotoRed"));
        inj->click();
        // Off the active page, a click either creates no popup or leaves it hidden.
        QVERIFY(!TFormPicture::PopupOf(inj) || !TFormPicture::PopupOf(inj)->isVisible()); // page not active
        page.SetIsActive(true);
        inj->click();
        // Three clicks in all leave the checkable button down: the first, on the inactive page,
        // pressed it; the next two lift and press it again now the page is active.
        inj->click();
        QVERIFY(inj->isChecked());
        QVERIFY(TFormPicture::PopupOf(inj) && TFormPicture::PopupOf(inj)->isVisible());
        auto* combo = page.findChild<QComboBox*>("CmBConfGasInjectors");
        // Storing the code of the combo's third item changes the selection through the variable,
        // and the open popup follows it.
        UserSetIntValue(r.ui.Var("ConfigGasInjectors"), combo->itemData(2).toInt());
        r.Process();
        QCOMPARE(TFormPicture::PopupOf(inj)->LblFilename()->text().isEmpty(), false);
        pressure->click();
        // Pressing the pressure button lifts the injector button and hides its popup, so one
        // picture shows at a time.
        QVERIFY(!inj->isChecked());
        QVERIFY(!TFormPicture::PopupOf(inj)->isVisible());
        QVERIFY(TFormPicture::PopupOf(pressure)->isVisible());
        // Hidden while the button is down, the picture shows again when the button is resized.
        TFormPicture::ActivateImages(&page, false);
        QVERIFY(!TFormPicture::PopupOf(pressure)->isVisible());
        pressure->resize(pressure->width() + 4, pressure->height());
        QVERIFY(TFormPicture::PopupOf(pressure)->isVisible());
        // Clearing the page's thread options is expected to hide the open picture as well.
        page.SetThreadOptions(false);
        QVERIFY(!TFormPicture::PopupOf(pressure)->isVisible());
    }

    // Once registered, a page's contents sit in the main notebook, outside the page widget: the
    // release gates, the cyclic update and the catalogue refill still reach them.
    void aRegisteredPageIsStillServedByTheEngine() {
        Rig r;
        // The placement lets the page register with the rig's notebook when built with a logic
        // pointer.
        r.rig.notebook.placements["PageConfigBasic"] = INotebook::TPlacement{0, false};
        TPageConfigBasic page(&r.rig.logic, r.events);
        QWidget notebook;
        // The page's panel is moved into a separate widget, so the asserts search that widget:
        // page.findChild would no longer see these controls.
        page.PnlPage()->setParent(&notebook);
        notebook.show();
        r.release = {true, "I"};
        // Called on the page directly rather than through the event wrapper; gates must still
        // reach the moved controls.
        page.UpdateGUIToHardware();
        auto* filter = notebook.findChild<QWidget*>("GrBRpmAvgSamplesCount");
        QVERIFY(filter && !filter->isEnabled());
        QVERIFY(ControlOverlay(filter) && ControlOverlay(filter)->toolTip().endsWith("4.0J"));
        // Release "I" is at or after "H", so the merge option stays enabled while the rpm filter
        // is gated.
        QVERIFY(notebook.findChild<QWidget*>("ChBAutoConfigDriveGasInjFromRpm")->isEnabled()); // from "H"
        page.UpdateCyclicValues();
        QVERIFY(notebook.findChild<QWidget*>("GrBAutoConfigDriveGasInjFromRpm")->isVisible());
        auto* injectors = notebook.findChild<QComboBox*>("CmBConfGasInjectors");
        // Emptied so that RetranslateUI's refill is seen in the item count.
        injectors->clear();
        page.RetranslateUI();
        QVERIFY(injectors->count() > 2);
    }

    // Every strategy indicator sits on the strategies page beside its setting and follows its
    // reading; the page's coloured groups paint their own colour.
    void strategiesIndicatorsFollowTheirReadings() {
        Rig r;
        TPageConfigStrategies page(nullptr, r.events);
        // A release is set first; off-line the lamps would show "-" instead of their reading.
        r.release = {true, "K"};
        // Each pair is a lamp name and the variable it reads. The loop drives every reading to 1
        // then 0, with a Process after each write.
        for (const auto& [name, reading] : TEngineConfiguration::IndicatorReadings()) {
            if (std::string_view(name) == "StIRealDriveGasInjFromRpm") continue; // the basic page's
            auto* lamp = page.findChild<TRoundIndicator*>(name);
            QVERIFY2(lamp, name);
            UserSetIntValue(r.ui.Var(reading), 1);
            r.Process();
            QCOMPARE(lamp->Caption(), QString("1"));
            UserSetIntValue(r.ui.Var(reading), 0);
            r.Process();
            QCOMPARE(lamp->Caption(), QString("0"));
        }
        auto* amber = page.findChild<QGroupBox*>("GrBConfAccelerationCorrect");
        // The group's own background role carries the amber colour, not just the text palette.
        QCOMPARE(amber->palette().color(amber->backgroundRole()), QColor(240, 192, 15));
    }

    void strategiesPageIsPictured() {
        Rig r;
        TPageConfigStrategies page(nullptr, r.events);
        page.resize(TBasePage::kFormWidth + 300, TBasePage::kFormHeight + 250);
        // The track bar shows the stored 15 as is: no scaling between variable and position.
        UserSetIntValue(r.ui.Var("ConfigInjectionSystemCorr"), 15);
        r.rig.logic.Bindings().ProcessBindingEvents("");
        QCOMPARE(page.findChild<QSlider*>("TrBConfInjectionSystemCorr")->value(), 15);
        page.show();
        QVERIFY(SaveWidgetShot(page, "PageConfigStrategies"));
    }

    // "-" and "+" beside each track bar move it by its line size, within its range, and the
    // value reaches the variable through the track bar's binding.
    void stepButtonsMoveTheirTrackBarByItsLineSize() {
        Rig r;
        TPageConfigStrategies page(nullptr, r.events);
        const struct {
            const char* stem;
            const char* bar;
            const char* variable;
            int step;
        } bars[] = {{"BtnConfAccelerationCorrect", "TrBConfAccelerationCorrect", "ConfigAccelerationCorrect", 1},
                    {"BtnConfAccAggressivenes", "TrBConfAccelerationAggressiveness", "ConfigAccelerationAggressiveness", 1},
                    {"BtnConfAddPetrolEnrich", "TrBConfPetrolAddPetrolTimeDiv", "ConfigPetrolAddPetrolTimeDiv", 1},
                    {"BtnConfInjectionSystemCorr", "TrBConfInjectionSystemCorr", "ConfigInjectionSystemCorr", 5},
                    {"BtnTbSignalFilterVal", "TbSignalFilterVal", "ConfigPollPetrolReadingsFilter", 1}};
        for (const auto& b : bars) {
            auto* bar = page.findChild<QSlider*>(b.bar);
            auto* less = page.findChild<QPushButton*>(QString(b.stem) + "Less");
            auto* more = page.findChild<QPushButton*>(QString(b.stem) + "More");
            QVERIFY2(bar && less && more, b.stem);
            // If the bar sits at its maximum, start one step lower so "+" has room. A maximum of
            // 100 with step 5 starts at 95, and "+" then reaches 100.
            const int start = bar->value() < bar->maximum() ? bar->value() : bar->value() - b.step;
            bar->setValue(start);
            more->click();
            QCOMPARE(bar->value(), start + b.step);
            // The variable is read through UserRead and must match the bar, so the value went
            // through the track bar's binding.
            QCOMPARE(UserRead([&] { return r.ui.Var(b.variable).IntValue(); }), start + b.step);
            less->click();
            QCOMPARE(bar->value(), start);
            bar->setValue(bar->maximum());
            more->click();
            // At the maximum "+" leaves the value there instead of passing the range.
            QCOMPARE(bar->value(), bar->maximum());
        }
        // The filtration's panel holds the track bar and its buttons, gated together from "D".
        auto* filtration = page.findChild<QWidget*>("PnlTbSignalFiltration");
        QVERIFY(filtration);
        auto* filterMore = filtration->findChild<QPushButton*>("BtnTbSignalFilterValMore");
        QVERIFY(filterMore && filtration->findChild<QSlider*>("TbSignalFilterVal"));
        for (const auto& [release, enabled] : {std::pair{"C", false}, std::pair{"D", true}}) {
            r.release = {true, release};
            r.events.Wrapper(*TQtEventForm::For(&page)).UpdateGUIToHardware();
            // Release "C" disables the panel's buttons and track bar; "D" enables both.
            QVERIFY2(filterMore->isEnabled() == enabled, release);
            QVERIFY2(page.findChild<QSlider*>("TbSignalFilterVal")->isEnabled() == enabled, release);
        }
    }

    // The advanced cut-off values show in the cut-off labels' hints, maroon with a hand cursor
    // while any differs from its default; a double click offers the defaults back.
    void advancedCutOffValuesShowInTheLabelsAndResetOnADoubleClick() {
        Rig r;
        TPageConfigStrategies page(nullptr, r.events);
        page.show();
        auto* letting = page.findChild<QLabel*>("LblConfCutOffPressLettingOff");
        auto* enrich = page.findChild<QLabel*>("LblConfCutOffEnrichTb");
        QVERIFY(letting && enrich);
        QCOMPARE(letting->text(), QString("Pressure letting off"));
        // Forced first, so the empty tooltip and arrow cursor reflect the default values and not a
        // page never bound.
        r.Force();
        QVERIFY(letting->toolTip().isEmpty());
        QCOMPARE(letting->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseDClick(letting, Qt::LeftButton);
        // With every value at its default a double click asks nothing, so no question is recorded.
        QVERIFY(r.questions.empty()); // every value at its default: nothing to ask

        UserSetDoubleValue(r.ui.Var("ConfigCutOffPressLettingOffSpace"), 60);
        UserSetDoubleValue(r.ui.Var("ConfigCutOffPressEnrichSpace"), 100);
        r.Process();
        // Each changed value adds one maroon line to the label's hint, with its value and unit.
        QCOMPARE(letting->toolTip(), QString("<FONT color=\"#800000\">Space between injs. = 60 [ms]</FONT>"));
        QCOMPARE(letting->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
        QCOMPARE(letting->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(enrich->toolTip().contains("Space between injs. = 100 ["));
        UserSetDoubleValue(r.ui.Var("ConfigCutOffPressLettingOffTg"), 6);
        r.Process();
        // Once the letting-off time also differs, its line comes first, joined to the space line
        // by a break.
        QVERIFY(letting->toolTip().startsWith("<FONT color=\"#800000\">Injection for letting off = 6 [ms]</FONT><br>"));

        QTest::mouseDClick(enrich, Qt::LeftButton); // answered No
        QCOMPARE(r.questions.size(), size_t(1));
        QVERIFY(r.questions[0].find("You do not have permissions to modify these parameters.") != std::string::npos);
        // The declined offer leaves the changed values as they were.
        QCOMPARE(r.ui.Var("ConfigCutOffPressLettingOffTg").DoubleValue(), 6.0);
        r.answerYes = true;
        // One double click, answered yes, restores all three cut-off values, including the
        // enrichment one not on this label.
        QTest::mouseDClick(letting, Qt::LeftButton);
        for (const char* name : {"ConfigCutOffPressLettingOffTg", "ConfigCutOffPressLettingOffSpace", "ConfigCutOffPressEnrichSpace"})
            QVERIFY2(UserRead([&] { return r.ui.Var(name).IsDefaultValue(); }), name);
        // The reset changes variables only; the hints and cursor clear once the next pass delivers
        // it.
        r.Process();
        QVERIFY(letting->toolTip().isEmpty() && enrich->toolTip().isEmpty());
        QCOMPARE(letting->cursor().shape(), Qt::ArrowCursor);
    }

    // Before release "J" only the cold-engine limits are gated: Min and Max stay editable. The
    // automatic options explain themselves.
    void coldEngineLimitsAloneWaitForReleaseJ() {
        Rig r;
        TPageConfigStrategies page(nullptr, r.events);
        page.show();
        r.release = {true, "I"};
        r.events.Wrapper(*TQtEventForm::For(&page)).UpdateGUIToHardware();
        auto* cold = page.findChild<QGroupBox*>("GrBColdVag");
        // Release "I" disables the whole cold-engine group and the combos inside it.
        QVERIFY(cold && !cold->isEnabled());
        QVERIFY(cold->findChild<QComboBox*>("CmBConfColdVagTred"));
        for (const char* name : {"CmBConfMinInjectionTime", "CmBConfMaxInjectionTime"}) {
            QVERIFY2(page.findChild<QComboBox*>(name)->isEnabled(), name);
            // Min and Max stay outside the gated group, so the gate does not reach them.
            QVERIFY2(!cold->isAncestorOf(page.findChild<QComboBox*>(name)), name);
        }
        r.release = {true, "J"};
        r.events.Wrapper(*TQtEventForm::For(&page)).UpdateGUIToHardware();
        QVERIFY(cold->isEnabled());

        QCOMPARE(page.findChild<QCheckBox*>("ChBConfColdVagAutoMaxGasTime")->toolTip(), QString("Auto calculating max gas time"));
        // The basic page is built on the same event engine to read its tooltip alongside the
        // strategies page's.
        TPageConfigBasic basic(nullptr, r.events);
        QCOMPARE(basic.findChild<QCheckBox*>("ChBConfSwitchingTempAuto")->toolTip(),
                 QString("Auto calculating switch-over temperature"));
    }

    // Every control a page's release gates name is on that page, so no gate is passed over.
    void everyGatedControlIsOnItsPage() {
        Rig r;
        TPageConfigBasic basic(nullptr, r.events);
        TPageConfigStrategies strategies(nullptr, r.events);
        // Each page is paired with its own gate list; every control a gate names must be found on
        // its page.
        const std::pair<QWidget*, const std::vector<TReleaseGate>*> pages[] = {{&basic, &BasicPageGates()},
                                                                               {&strategies, &StrategiesPageGates()}};
        for (const auto& [page, gates] : pages)
            for (const TReleaseGate& gate : *gates)
                QVERIFY2(page->findChild<QWidget*>(QString::fromStdString(gate.control)), gate.control.c_str());
        // The petrol-adding gate is built by a function, not listed, so it is checked on its own
        // against the strategies page.
        QVERIFY(strategies.findChild<QWidget*>(QString::fromStdString(PetrolAddGate(true, true).control)));
    }

    // The filtration row (its track bar with it) comes with release "D"; petrol adding goes when
    // the controller has none.
    void filtrationAndPetrolAddingFollowTheController() {
        Rig r;
        TPageConfigStrategies page(nullptr, r.events);
        page.show();
        auto* filtration = page.findChild<QWidget*>("TbSignalFilterVal");
        auto* filterEnabled = page.findChild<QWidget*>("ChBTbSignalFilter");
        auto* petrolAdd = page.findChild<QWidget*>("CmBConfPetrolAddRpmMin");
        QVERIFY(filtration && filterEnabled && petrolAdd);
        r.release = {true, "C"};
        // Gates are reapplied by calling the page directly, as the registered-page slot also does.
        page.UpdateGUIToHardware();
        QVERIFY(!filtration->isEnabled());
        // The filtration checkbox stays usable while its track bar waits for release "D".
        QVERIFY(filterEnabled->isEnabled());
        QVERIFY(ControlOverlay(page.findChild<QWidget*>("PnlTbSignalFiltration"))->toolTip().contains("4.0D"));
        QVERIFY(petrolAdd->isEnabled());
        r.release = {true, "D"};
        // With "D" filtration opens, while the host's no-petrol-add reply disables the
        // petrol-adding controls with their own overlay hint.
        r.noPetrolAdd = true;
        page.UpdateGUIToHardware();
        QVERIFY(filtration->isEnabled());
        QVERIFY(!petrolAdd->isEnabled());
        QCOMPARE(ControlOverlay(page.findChild<QWidget*>("GrBConfPetrolAdd"))->toolTip(),
                 QString("Connected with GAS ECU that does not support this feature"));
        r.release = {false, ""};
        // Off-line with noPetrolAdd still true, the petrol-adding controls are enabled again: the
        // host's reply applies only with a controller present.
        page.UpdateGUIToHardware();
        QVERIFY(petrolAdd->isEnabled());
    }

    void theHotStartTemperatureFollowsItsOptionAndRelease() {
        Rig r;
        TPageConfigBasic page(nullptr, r.events);
        page.show();
        auto* hot = page.findChild<QComboBox*>("CmBConfHotEngineStartOnGas");
        QVERIFY(hot);
        auto option = [&r](bool on) {
            // UserSetEnabled takes a TBoolVariable, so the option's variable is cast to that type.
            UserSetEnabled(static_cast<TBoolVariable&>(r.ui.Var("OptionHotEngineStartOnGas")), on);
            r.rig.logic.Bindings().ProcessBindingEvents("");
        };
        option(true);
        QVERIFY(hot->isVisibleTo(&page));
        option(false);
        // Switching the option off hides the temperature combo from the page, and switching it on
        // shows it again.
        QVERIFY(!hot->isVisibleTo(&page));
        option(true);
        QVERIFY(hot->isVisibleTo(&page));
        QVERIFY(hot->isEnabled()); // off-line
        r.release = {true, "J"};
        r.events.Wrapper(*TQtEventForm::For(&page)).UpdateGUIToHardware();
        QVERIFY(!hot->isEnabled());
        // Release "J" disables the combo, which carries its own tooltip naming "4.0K"; the other
        // gates here use an overlay.
        QVERIFY(hot->toolTip().contains("4.0K"));
        r.release = {true, "K"};
        r.events.Wrapper(*TQtEventForm::For(&page)).UpdateGUIToHardware();
        QVERIFY(hot->isEnabled());
    }

    void standardSettingsKeepMazdaOnTheStrategiesPageOnly() {
        Rig r;
        QVERIFY(r.rig.Connect());
        // Both pages get notebook placements, 0 and 1, so each registers with the rig's logic.
        r.rig.notebook.placements["PageConfigBasic"] = INotebook::TPlacement{0, false};
        r.rig.notebook.placements["PageConfigStrategies"] = INotebook::TPlacement{1, false};
        TPageConfigBasic basic(&r.rig.logic, r.events);
        TPageConfigStrategies strategies(&r.rig.logic, r.events);
        auto setMazda = [&r](bool on) {
            UserSetEnabled(static_cast<TBoolVariable&>(r.ui.Var("OptionAdvInjSysChangesSensing")), on);
        };
        setMazda(true);
        // The strategies page's standard settings leave the option set.
        QVERIFY(strategies.SettingsAction(sbStandard, true));
        QVERIFY(r.ui.Var("OptionAdvInjSysChangesSensing").IntValue() != 0);
        QVERIFY(basic.SettingsAction(sbStandard, true));
        // The basic page's standard settings clear both options.
        QCOMPARE(r.ui.Var("OptionAdvInjSysChangesSensing").IntValue(), 0);
        QCOMPARE(r.ui.Var("OptionAutoConfigDriveGasInjFromRpm").IntValue(), 0);
        // Read and write are offered and go to the controller.
        QVERIFY(basic.SettingsAction(sbWrite, false));
        QVERIFY(strategies.SettingsAction(sbRead, true));
    }
};

// Expands to the test executable's entry point running this class's slots.
TESK_QTEST_MAIN(PageConfigTest)
} // namespace PageConfig_qtest
#include "PageConfig_qtest.moc"

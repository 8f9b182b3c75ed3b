// The basic and strategies pages on the configuration engine: a value reaches the page's control
// through the engine's binding, "07" in the divider edit leaves "7", two cylinders on an older
// release warn and store nothing, and both pages are pictured.
#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/EngineConfiguration.h"
#include "Pages/PageConfig.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "WidgetShot.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace tesk;

class PageConfigTest : public QObject {
    Q_OBJECT

    struct Rig {
        test::LogicRig rig;
        TEventEngine events{rig.logic.Bindings()};
        TUIStateTesk& ui = rig.logic.Setup().Tesk().UIState();
        TReleaseContext release{false, ""};
        std::vector<std::string> warnings;
        TEngineConfiguration engine{events, ui,
                                    TEngineConfiguration::THost{[this] { return release; }, [](const std::string&) { return false; },
                                                                [this](const std::string& w) { warnings.push_back(w); }}};
    };

private slots:
    void basicPageShowsAndEditsTheEnginesBindings() {
        Rig r;
        TPageConfigBasic page(nullptr, r.events);
        page.resize(TBasePage::kFormWidth + 300, TBasePage::kFormHeight + 200);
        UserSetIntValue(r.ui.Var("ConfigInjectionSystem"), 3);
        r.rig.logic.Bindings().ProcessBindingEvents("");
        QCOMPARE(page.findChild<QComboBox*>("CmBConfInjectionSystem")->currentIndex(), 2);

        auto* divider = page.findChild<QLineEdit*>("YedRpmCamshaftDividerVal");
        QVERIFY(divider);
        divider->setText({});
        QTest::keyClicks(divider, "07");
        QCOMPARE(divider->text(), QString("7"));
        QCOMPARE(r.ui.Var("CamshaftRpmDivider").IntValue(), 7);

        auto* cylinders = page.findChild<QComboBox*>("CmBConfCylindersCount");
        UserSetIntValue(r.ui.Var("ConfigCylindersCount"), 4);
        r.rig.logic.Bindings().ProcessBindingEvents("");
        r.release = {true, "F"};
        cylinders->setCurrentIndex(1);
        emit cylinders->activated(1);
        QCOMPARE(r.ui.Var("ConfigCylindersCount").IntValue(), 4);
        QCOMPARE(r.warnings.size(), size_t(1));
        QVERIFY(r.warnings[0].find("4.0G") != std::string::npos);
        QCOMPARE(cylinders->currentIndex(), 3);

        r.release = {true, "I"};
        r.events.Wrapper(*TQtEventForm::For(&page)).UpdateGUIToHardware();
        QVERIFY(!page.findChild<QWidget*>("CmBRpmAvgSamplesCount")->isEnabled() ||
                !page.findChild<QWidget*>("GrBRpmAvgSamplesCount"));
        page.show();
        QVERIFY(SaveWidgetShot(page, "PageConfigBasic"));
    }

    void strategiesPageIsPictured() {
        Rig r;
        TPageConfigStrategies page(nullptr, r.events);
        page.resize(TBasePage::kFormWidth + 300, TBasePage::kFormHeight + 250);
        UserSetIntValue(r.ui.Var("ConfigInjectionSystemCorr"), 15);
        r.rig.logic.Bindings().ProcessBindingEvents("");
        QCOMPARE(page.findChild<QSlider*>("TrBConfInjectionSystemCorr")->value(), 15);
        page.show();
        QVERIFY(SaveWidgetShot(page, "PageConfigStrategies"));
    }

    void theHotStartTemperatureFollowsItsOptionAndRelease() {
        Rig r;
        TPageConfigBasic page(nullptr, r.events);
        page.show();
        auto* hot = page.findChild<QComboBox*>("CmBConfHotEngineStartOnGas");
        QVERIFY(hot);
        auto option = [&r](bool on) {
            UserSetEnabled(static_cast<TBoolVariable&>(r.ui.Var("OptionHotEngineStartOnGas")), on);
            r.rig.logic.Bindings().ProcessBindingEvents("");
        };
        option(true);
        QVERIFY(hot->isVisibleTo(&page));
        option(false);
        QVERIFY(!hot->isVisibleTo(&page));
        option(true);
        QVERIFY(hot->isVisibleTo(&page));
        QVERIFY(hot->isEnabled()); // off-line
        r.release = {true, "J"};
        r.events.Wrapper(*TQtEventForm::For(&page)).UpdateGUIToHardware();
        QVERIFY(!hot->isEnabled());
        QVERIFY(hot->toolTip().contains("4.0K"));
        r.release = {true, "K"};
        r.events.Wrapper(*TQtEventForm::For(&page)).UpdateGUIToHardware();
        QVERIFY(hot->isEnabled());
    }

    void standardSettingsKeepMazdaOnTheStrategiesPageOnly() {
        Rig r;
        QVERIFY(r.rig.Connect());
        r.rig.notebook.placements["PageConfigBasic"] = INotebook::TPlacement{0, false};
        r.rig.notebook.placements["PageConfigStrategies"] = INotebook::TPlacement{1, false};
        TPageConfigBasic basic(&r.rig.logic, r.events);
        TPageConfigStrategies strategies(&r.rig.logic, r.events);
        auto setMazda = [&r](bool on) {
            UserSetEnabled(static_cast<TBoolVariable&>(r.ui.Var("OptionAdvInjSysChangesSensing")), on);
        };
        setMazda(true);
        QVERIFY(strategies.SettingsAction(sbStandard, true));
        QVERIFY(r.ui.Var("OptionAdvInjSysChangesSensing").IntValue() != 0);
        QVERIFY(basic.SettingsAction(sbStandard, true));
        QCOMPARE(r.ui.Var("OptionAdvInjSysChangesSensing").IntValue(), 0);
        QCOMPARE(r.ui.Var("OptionAutoConfigDriveGasInjFromRpm").IntValue(), 0);
        // Read and write are offered and go to the controller.
        QVERIFY(basic.SettingsAction(sbWrite, false));
        QVERIFY(strategies.SettingsAction(sbRead, true));
    }
};

QTEST_MAIN(PageConfigTest)
#include "PageConfig_qtest.moc"

// The readings side panel on real widgets: the standard build bound to a UI state of its own
// variables, a recorder catalogue for the custom slots and a fake controller behind the cylinder
// switch bar.
#include "QTestMain.h"
#include "TestPaths.h"
#include "Binding/BindingEngine.h"
#include "Device/LogicServices.h"
#include "Model/UserWrite.h"
#include "Model/VariableList.h"
#include "Model/Variables.h"
#include "Recorder/DataRecorder.h"
#include "Services/Translation.h"
#include "Teskapp/InjectionBar.h"
#include "Teskapp/ReadingsPanel.h"
#include "Teskapp/core/StatusRules.h"
#include "ui/CtlRecorderPanel.h"
#include "ui/FormTranslator.h"

#include "LogicRig.h"
#include "ReadingsRig.h"
#include "RecordingFormFactory.h"
#include "WidgetShot.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <map>
#include <optional>

namespace ReadingsPanel_qtest {

using namespace tesk;

namespace {

// Reads the low byte as red, the next as green and the third as blue. For example 0x3E9EFF gives
// red 0xFF, green 0x9E and blue 0x3E.
QColor Qc(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
// Gives an invalid QColor for a widget that does not fill its background, so a comparison with
// QColor() means the widget is transparent.
QColor Back(const QWidget* w) { return w->autoFillBackground() ? w->palette().color(QPalette::Window) : QColor(); }

// Counts the paint events of some widgets.
class TPaintCount : public QObject {
public:
    // One counter can watch several widgets, and each widget gets its own entry.
    explicit TPaintCount(std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets) w->installEventFilter(this);
    }
    // Keyed by the watched object. operator[] reads a widget that never painted as 0, so checks
    // may index widgets that had no paint.
    std::map<QObject*, int> paints;

protected:
    // Returns false so that every paint still reaches its widget; the filter only counts.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints[watched];
        return false;
    }
};

} // namespace

// init() builds a fresh rig before each test and cleanup() drops it. The tests make panels through
// NewPanel, and the fields below are what the host callbacks read and write.
class ReadingsPanelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ReadingsRig> rig;
    // Point into the current rig, so they are valid only between init() and cleanup().
    TBindingEngine* engine = nullptr;
    TDataRecorder* recorder = nullptr;
    // Read by the host callbacks each time they are called, so a test can flip these between calls
    // and the same panel sees the change.
    bool compatible = true;
    bool skip = false;
    // Each controller request from the panel, in order, as text such as "valve 0" or "cylinder 2".
    QStringList calls;
    std::vector<std::unique_ptr<QWidget>> hosts; // stand-ins for the main window's readings column
    TBaseLogic* logic = nullptr;                 // the embedding logic of the next panel, if any

    // Both forward to the rig's UI state, so names must be variables the rig knows.
    TVariable& V(const char* name) { return rig->V(name); }
    void Set(const char* name, double value) { rig->Set(name, value); }
    // Without options the panel is left unbuilt.
    std::unique_ptr<TCtlReadingsPanel2> NewPanel(std::optional<TReadingsBuilderOptions> options = StandardReadingsOptions(),
                                                 bool standalone = false) {
        // Every callback captures this, so they read the fields at call time rather than copying
        // them when the panel is made.
        TReadingsPanelHost host;
        host.DeviceCompatible = [this] { return compatible; };
        host.SkipBecauseOfInjTestOrUpdate = [this] { return skip; };
        // QString::arg has no bool overload; the bool is taken as an int, so the entries read
        // "valve 0", "valve 1", "all 1" and so on.
        host.SetGasValveState = [this](bool open) { calls << QString("valve %1").arg(open); };
        host.SetGasEmulatorState = [this](int n) { calls << QString("cylinder %1").arg(n); };
        host.SetAllGasEmulatorState = [this](bool gas) { calls << QString("all %1").arg(gas); };
        host.AdapterStandalone = standalone;
        host.Logic = logic;
        // The name lookup returns nullptr for every name.
        auto panel = std::make_unique<TCtlReadingsPanel2>(*engine, rig->ui, *recorder,
                                                          [](const std::string&) { return nullptr; }, host);
        // The readings build runs only when options are given, while the driver panel is prepared
        // in both cases.
        if (options) panel->PrepareReadingsPanel(*options);
        panel->PrepareDriverPanel();
        // Each panel goes into a column of its own, 220 by 900, kept in hosts until cleanup so
        // that it stays shown. Tests that need a scroll bar shrink hosts.back().
        QWidget* column = hosts.emplace_back(std::make_unique<QWidget>()).get();
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel->Panel());
        column->resize(220, 900);
        column->show();
        // Forced once with an empty filter, so every test starts from bound widgets that have
        // already had a round of binding events.
        engine->ForceBindingEvents("");
        return panel;
    }
    // The panel's own widgets and those of the part embedded in the host.
    template <class T = QWidget>
    static T* Find(TCtlReadingsPanel2& panel, const QString& name) {
        // Looks under the panel object first and then under its Panel() widget. Widgets that moved
        // into the host's part are found either way, and a missing one gives a warning and
        // nullptr.
        T* w = panel.findChild<T*>(name);
        if (!w) w = panel.Panel()->findChild<T*>(name);
        if (!w) qWarning("no widget %s", qPrintable(name));
        return w;
    }
    QAction* ChannelItem(QMenu* menu, int index) {
        // Menu actions are found by name, so index n is the action named MnIChannel_Rec followed
        // by n.
        return menu->findChild<QAction*>(QString("MnIChannel_Rec%1").arg(index));
    }

private slots:
    // The descriptions and hints set here are what later checks expect to see, such as the "G2"
    // caption, "Input 1" and "MAP" headers and the "Engine speed" tooltip.
    void init() {
        SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
        SetTranslationLanguage("en");
        rig = std::make_unique<test::ReadingsRig>();
        engine = &rig->engine;
        recorder = &rig->recorder;
        V("RealRPM").SetVarHint("Engine speed");
        V("RealTimeLPG_2").SetVarDesc("G2");
        V("RealTimeLPG_2").SetVarHint("Gas injection time 2");
        V("RealAnalogInput1").SetVarDesc("Input 1");
        V("OBDMAP").SetVarDesc("MAP");
        compatible = true;
        skip = false;
        calls.clear();
    }
    // The columns holding the panels' widgets are destroyed before the rig, whose engine and
    // variables the bindings refer to.
    void cleanup() {
        hosts.clear();
        rig.reset();
    }

    // The feature buttons column and the status panel's switch strip come in with the panel's
    // form translated first; the status panel's switch picture moves into its state strip as it is.
    void statusAndFeaturePanelsMoveInThroughTheLogic() {
        // The recording factory logs each move and translate the logic is asked for. logic is set
        // for this one panel and then cleared, so that later panels in other tests are not
        // embedded.
        test::LogicRig logicRig;
        test::RecordingFormFactory forms(logicRig.logic);
        logic = &logicRig.logic;
        auto panel = NewPanel();
        logic = nullptr;
        // Each part is moved before the form's translate call that follows it. The switch
        // picture's move has no translate after it, which matches its being moved as it is.
        const std::vector<std::string> expected{
            "move PnlBSwitch -> MainPanelStateMain", "translate CtlReadingsPanel2",
            "move MainPnlFeatures -> MainPanelReadings", "translate CtlReadingsPanel2",
            "move MainPanelSwitch -> MainPanelReadingsBack"};
        QCOMPARE(forms.calls, expected);
        QCOMPARE(Find(*panel, "MainPnlFeatures")->parentWidget()->objectName(), QString("MainPanelReadings"));
        QCOMPARE(Find(*panel, "MainPanelSwitch")->parentWidget()->objectName(), QString("MainPanelReadingsBack"));
        // isVisibleTo is relative to Panel(), so this holds whatever the column's own visibility
        // is.
        QVERIFY(Find(*panel, "MainPanelSwitch")->isVisibleTo(panel->Panel()));
    }

    void standardBuildHasItsGroupsAndControlsInOrder() {
        // Taken before the panel's scope opens so that the count after it shows every binding was
        // removed.
        const size_t before = engine->BindingCount();
        {
            auto panel = NewPanel();
            std::vector<std::string> built;
            for (const auto& g : panel->Readings()) built.push_back(g->Name());
            std::vector<std::string> expected;
            // The catalogue with the standard options, and false for the second argument, is the
            // reference order of the groups built.
            for (const auto& g : ReadingsGroupCatalogue(StandardReadingsOptions(), false)) expected.push_back(g.Name);
            QCOMPARE(built, expected);
            // The top-level group panels stand in the column in build order.
            auto* column = Find(*panel, "PnlReadingsParent")->layout();
            QStringList order;
            for (int i = 0; i < column->count(); ++i)
                if (QWidget* w = column->itemAt(i)->widget()) order << w->objectName();
            // Only items that are widgets are collected, so spacers or stretches in the layout do
            // not change the list.
            QCOMPARE(order, (QStringList{"Pnl_InjectionTimes", "Pnl_Main_PanelMainReadingsRPM", "PnlMain_PanelMainTeskPress",
                                         "PnlMain_PanelMainReadingsTemp", "PnlMain_PanelMainReadingsLoad",
                                         "Pnl_Main_PanelMainReadingsCustom", "PnlMain_PanelMainOBDFuelTrim",
                                         "PnlMain_PanelMainOBDLambdaUEGOCurrent", "PnlMain_PanelMainOBDLambdaUEGOVoltage",
                                         "Pnl_Main_PanelMainOBDCustom", "PnlMain_PanelMainAIOInput",
                                         "PnlMain_PanelMainAIOOutput"}));
            for (const char* name : {"Lbl_HeaderRealRPM", "LblHeadRealPcol", "LblValRealTred", "PnlMainHead_PanelMainReadingsLoad",
                                     "SpBExpand_PanelMainReadingsLoad", "PnlInjRow_8", "Prb_ForRealTimeLPG_8",
                                     "Prb_Small_ForRealTimePetrol_5", "Lbl_ValuePanelMainOBDCustom",
                                     "ValueRow_2_For_PnlCol2_PanelMainAIOInput", "SpBGasValve", "SpBGasEmulatorMask8"})
                QVERIFY2(Find(*panel, name), name);
            QCOMPARE(Find<QLabel>(*panel, "Lbl_HeaderRealRPM")->text(), QString("RPM [r/min]"));
            QCOMPARE(Find<QLabel>(*panel, "LblHeadRealPcol")->text(), QString("MAP [bar]"));
            QCOMPARE(Find<QLabel>(*panel, "LblHeadRealTred")->text(), QString("Tred [C.deg]"));
            // The standard build starts its custom slot on channel 1 of the recorder's catalogue.
            QCOMPARE(panel->CustomVarIndex(), 1);
            // The small gas injection group exists but starts hidden, since the main rows are in
            // use.
            QVERIFY(!panel->Group("PanelSmallInjectionTimeGas")->ParentPanel()->isVisibleTo(panel->Panel()));
            QVERIFY(SaveWidgetShot(*panel->Panel(), "ReadingsPanel_standard"));
            // A second build builds nothing.
            panel->PrepareReadingsPanel(StandardReadingsOptions());
            QCOMPARE(panel->Readings().size(), expected.size());
        }
        // Every group unbinds what it bound when the panel goes.
        QCOMPARE(engine->BindingCount(), before);
    }

    void standardPreparationBuildsOnlyWhenAskedForAllReadings() {
        // With no options NewPanel leaves the panel unbuilt, so PrepareStandardReadingsPanel here
        // is the first build attempt.
        auto panel = NewPanel(std::nullopt);
        // false builds nothing, and Readings() stays empty.
        panel->PrepareStandardReadingsPanel(false);
        QVERIFY(panel->Readings().empty());
        // Nothing was built, so a later call still builds: the standard groups, no debug group.
        panel->PrepareStandardReadingsPanel(true);
        std::vector<std::string> built, expected;
        for (const auto& g : panel->Readings()) built.push_back(g->Name());
        for (const auto& g : ReadingsGroupCatalogue(StandardReadingsOptions(), false)) expected.push_back(g.Name);
        QCOMPARE(built, expected);
        QVERIFY(!panel->Group(kDebugGroup));
    }

    // The debug group, built when asked for: the RGB panel's group inside it, with a bit row for
    // each flag byte and a single row for the rest, shown from the start like any group.
    void debugGroupNestsTheRGBPanelsRows() {
        // This panel uses the LogicRig's own bindings and UI state rather than the rig's, since
        // the debug variables come from there.
        test::LogicRig logicRig;
        TGlobalUIState& ui = *logicRig.logic.UIState();
        TReadingsBuilderOptions options;
        options.Include(rboDebugReadings);
        TReadingsPanelHost host;
        host.DeviceCompatible = [] { return true; };
        // This panel is not placed in a column, so every visibility check is taken relative to
        // Panel().
        TCtlReadingsPanel2 panel(logicRig.logic.Bindings(), ui, *recorder, [](const std::string&) { return nullptr; }, host);
        panel.PrepareReadingsPanel(options);
        TReadingsGroup* debug = panel.Group(kDebugGroup);
        QVERIFY(debug);
        QVERIFY(debug->Visible());
        QVERIFY(debug->ParentPanel()->isVisibleTo(panel.Panel()));
        TReadingsGroup* rgb = panel.Group("panelRGB_debug");
        QVERIFY(rgb && rgb->ParentPanel()->parentWidget() == debug->ParentPanel());
        TReadingsGroup* flags = panel.Group("Debug_RealPanelRGBhelper1");
        QVERIFY(flags && flags->ParentPanel()->parentWidget() == rgb->ParentPanel());
        QVERIFY(panel.Group("SingleDebugPanel_dPanelTimeBreak"));
        auto* cell = panel.Panel()->findChild<QWidget*>("PnlVal_RealPanelRgbWrongTypeOptionUsed");
        QVERIFY(cell);
        TVariable* helper = ui.FindVariable("RealPanelRGBhelper1");
        QVERIFY(helper);
        // The variable is written through ProgramWrite and the binding events are then processed,
        // which is how the cell gets its new text.
        ProgramWrite(*helper, [](TVariable& v) { v.SetIntValue(1); });
        logicRig.logic.Bindings().ProcessBindingEvents("");
        QCOMPARE(cell->findChild<QLabel*>()->text(), QString("1"));
        // A flag byte's row tells in its tooltip which bit it shows; the first row ends with bit
        // 0.
        QVERIFY2(cell->toolTip().endsWith("  bit: 0"), qPrintable(cell->toolTip()));
        QCOMPARE(panel.Panel()->findChild<QWidget*>("PnlVal_RealPanelRgbLedRuseG1color")->findChild<QLabel*>()->text(),
                 QString("0"));
        // The debug switch is no rule of the panel's: the group stays as it is.
        TUIActiveFlags active{};
        // Both settings of uiDebugUI leave the group visible, because showing and hiding the debug
        // group is not one of ShowOrHideReadingsPanels' rules.
        active[uiDebugUI] = true;
        panel.ShowOrHideReadingsPanels(active);
        QVERIFY(debug->Visible());
        active[uiDebugUI] = false;
        panel.ShowOrHideReadingsPanels(active);
        QVERIFY(debug->Visible());
    }

    void bindingsShowValuesHintsAndColours() {
        auto panel = NewPanel();
        // The rule changes the colour only above 6000, so at 850 the RPM label keeps no background
        // fill.
        V("RealRPM").SetOnValueToColor([](TVariable& v, TColor& c) {
            if (v.IntValue() > 6000) c = Rgb(0xFF0000);
        });
        Set("RealRPM", 850);
        Set("RealPcol", 1.25);
        Set("RealEngineLoad", 42);
        Set("RealTimeLPG_3", 4.5);
        Set("OBDLtFtB2", -3.1);
        Set("OBDLambdaUEGOCurrent5Ratio", 0.98);
        Set("RealAnalogInput4", 2.2);
        Set("RealAnalogOutput2", 1.1);
        Set("LocalBaudRate", 38400);
        engine->ForceBindingEvents("");
        auto* rpm = Find<QLabel>(*panel, "Lbl_PanelMainReadingsRPM");
        // The labels show one decimal: 850 as "850.0", 1.25 as "1.3", 0.98 as "1.0" and 38400 as
        // "38400.0".
        QCOMPARE(rpm->text(), QString("850.0"));
        QVERIFY(!rpm->autoFillBackground());
        QCOMPARE(Find(*panel, "Lbl_HeaderRealRPM")->toolTip(), QString("Engine speed"));
        QCOMPARE(Find<QLabel>(*panel, "LblValRealPcol")->text(), QString("1.3"));
        QCOMPARE(Find<QLabel>(*panel, "LblValRealEngineLoad")->text(), QString("42.0"));
        // The same variable feeds both the main and the small injection bar.
        QCOMPARE(Find<TInjectionBar>(*panel, "Prb_ForRealTimeLPG_3")->Value(), 4.5);
        QCOMPARE(Find<TInjectionBar>(*panel, "Prb_Small_ForRealTimeLPG_3")->Value(), 4.5);
        QCOMPARE(Find<QLabel>(*panel, "Lbl_ValueRow_2_For_PnlCol2_PanelMainOBDFuelTrim")->text(), QString("-3.1"));
        QCOMPARE(Find<QLabel>(*panel, "Lbl_ValueRow_3_For_PnlCol2_PanelMainOBDLambdaUEGOCurrent")->text(), QString("1.0"));
        QCOMPARE(Find<QLabel>(*panel, "Lbl_ValueRow_2_For_PnlCol2_PanelMainAIOInput")->text(), QString("2.2"));
        QCOMPARE(Find<QLabel>(*panel, "Lbl_ValueRow_1_For_PnlCol2_PanelMainAIOOutput")->text(), QString("1.1"));
        QCOMPARE(Find<QLabel>(*panel, "LblBaudRateStatus")->text(), QString("38400.0"));
        // Cells with a colour rule fall back to their schema's value colour.
        QCOMPARE(Back(Find(*panel, "PnlDesc1_PanelMainOBDFuelTrim")), Qc(Rgb(0xFFFFBF)));
        // Each expected colour goes through Rgb and then Qc, so it matches the way the panel turns
        // its colours into a palette.
        QCOMPARE(Back(Find(*panel, "ValueRow_1_For_PnlCol1_PanelMainAIOInput")), Qc(Rgb(0xADCCB3)));
        // A rule set after the first round takes effect on the next processed change of its
        // variable.
        V("OBDFuelSystemStatusB2").SetOnValueToColor([](TVariable&, TColor& c) { c = Rgb(0x00FF00); });
        V("RealAnalogInput1").SetOnValueToColor([](TVariable&, TColor& c) { c = Rgb(0xFF0000); });
        Set("OBDFuelSystemStatusB2", 2);
        Set("RealAnalogInput1", 4.9);
        Set("RealRPM", 6500);
        engine->ProcessBindingEvents("");
        QCOMPARE(Back(Find(*panel, "PnlDesc2_PanelMainOBDFuelTrim")), Qc(Rgb(0x00FF00)));
        QCOMPARE(Back(Find(*panel, "ValueRow_1_For_PnlCol1_PanelMainAIOInput")), Qc(Rgb(0xFF0000)));
        QCOMPARE(Back(rpm), Qc(Rgb(0xFF0000)));
        QVERIFY(SaveWidgetShot(*panel->Panel(), "ReadingsPanel_values"));
    }

    void cylinderCountDrivesRowsBarsAndButtons() {
        auto panel = NewPanel();
        TReadingsGroup* injection = panel->Group("PanelMainInjectionTime");
        // One character per cylinder row, 'R' when shown and '-' when hidden, so "RRRR----" means
        // rows 1 to 4 are shown.
        auto shownRows = [&] {
            QString rows;
            for (int n = 1; n <= 8; ++n)
                rows += Find(*panel, QString("PnlInjRow_%1").arg(n))->isHidden() ? '-' : 'R';
            return rows;
        };
        auto enabledButtons = [&] {
            QString buttons;
            for (int n = 1; n <= 8; ++n)
                buttons += Find(*panel, QString("SpBGasEmulatorMask%1").arg(n))->isEnabled() ? 'E' : '-';
            return buttons;
        };
        // With a count of 0 every row stays shown while no switch button is enabled.
        Set("ConfigCylindersCount", 0);
        engine->ProcessBindingEvents("");
        QCOMPARE(shownRows(), QString("RRRRRRRR"));
        QCOMPARE(enabledButtons(), QString("--------"));
        Set("ConfigCylindersCount", 4);
        engine->ProcessBindingEvents("");
        QCOMPARE(shownRows(), QString("RRRR----"));
        QCOMPARE(enabledButtons(), QString("EEEE----"));
        QVERIFY(Find(*panel, "Prb_Small_ForRealTimeLPG_5")->isHidden());
        Set("ConfigCylindersCount", 6);
        engine->ProcessBindingEvents("");
        QCOMPARE(shownRows(), QString("RRRRRR--"));
        QCOMPARE(enabledButtons(), QString("EEEEEE--"));
        QVERIFY(!Find(*panel, "Prb_Small_ForRealTimePetrol_6")->isHidden());
        // Row 5 comes back below row 4.
        auto* rows = injection->RowsPanel()->layout();
        // The row shown again sits right after row 4 in the rows layout, not at the layout's end.
        QCOMPARE(rows->indexOf(Find(*panel, "PnlInjRow_5")), rows->indexOf(Find(*panel, "PnlInjRow_4")) + 1);

        // A double-click on the rows switches to the two small groups and back.
        QTest::mouseDClick(Find(*panel, "Prb_ForRealTimePetrol_1"), Qt::LeftButton);
        QVERIFY(!injection->UseMain());
        QVERIFY(injection->RowsPanel()->isHidden());
        QVERIFY(!panel->Group("PanelSmallInjectionTimeGas")->ParentPanel()->isHidden());
        QVERIFY(SaveWidgetShot(*panel->Panel(), "ReadingsPanel_small_injection"));
        // With cylinders 7 and 8 off, cylinders 3 and 4 stay in the first row beside 1 and 2.
        for (const char* n : {"3", "4"})
            QCOMPARE(Find(*panel, QString("Prb_Small_ForRealTimePetrol_") + n)->y(),
                     Find(*panel, "Prb_Small_ForRealTimePetrol_1")->y());
        QTest::mouseDClick(Find(*panel, "Prb_Small_ForRealTimeLPG_1"), Qt::LeftButton);
        QVERIFY(injection->UseMain());
        QCOMPARE(shownRows(), QString("RRRRRR--"));
    }

    void switchBarClicksOnlyAskTheController() {
        auto panel = NewPanel();
        Set("ConfigCylindersCount", 4);
        // With mask 0 and valve pin 0 the buttons start unchecked, with the petrol and closed
        // tooltips.
        Set("RealEmulatorMask2", 0);
        Set("RealValvePin", 0);
        engine->ProcessBindingEvents("");
        auto* valve = Find<QToolButton>(*panel, "SpBGasValve");
        auto* two = Find<QToolButton>(*panel, "SpBGasEmulatorMask2");
        QCOMPARE(valve->toolTip(), QString("Valve CLOSED"));
        QCOMPARE(two->toolTip(), QString("2: Petrol"));
        QTest::mouseClick(valve, Qt::LeftButton);
        QTest::mouseClick(two, Qt::LeftButton);
        // A click only calls the host: the valve click asks for open = 0 here and the mask button
        // asks by its cylinder number.
        QCOMPARE(calls, (QStringList{"valve 0", "cylinder 2"}));
        // The buttons wait for the device's answer: a click does not flip them.
        QVERIFY(!valve->isChecked());
        QVERIFY(!two->isChecked());
        // Only the device's variables check the buttons, and processing their change turns on both
        // the checked state and the new tooltip.
        Set("RealEmulatorMask2", 1);
        Set("RealValvePin", 1);
        engine->ProcessBindingEvents("");
        QVERIFY(two->isChecked());
        QCOMPARE(two->toolTip(), QString("2: Gas"));
        QCOMPARE(valve->toolTip(), QString("Valve OPEN"));
        QTest::mouseClick(valve, Qt::LeftButton);
        QCOMPARE(calls.last(), QString("valve 1"));
        QVERIFY(valve->isChecked());
        panel->PopMnPanelCylSwitch()->findChild<QAction*>("MnISwitchAllToGas")->trigger();
        panel->PopMnPanelCylSwitch()->findChild<QAction*>("MnISwitchAllToPetrol")->trigger();
        // The first three entries are the two clicks and the second valve click, so mid(3) holds
        // the menu's two requests.
        QCOMPARE(calls.mid(3), (QStringList{"all 1", "all 0"}));

        // The injector test disables the bar; without a device every button is off.
        skip = true;
        panel->UpdateCyclicValues();
        QVERIFY(!panel->CylSwitchBar()->isEnabled());
        skip = false;
        // Without a compatible device the bar itself is enabled again, but its buttons are
        // disabled and the valve tooltip shows "---".
        compatible = false;
        panel->UpdateCyclicValues();
        engine->ForceBindingEvents("");
        QVERIFY(panel->CylSwitchBar()->isEnabled());
        QVERIFY(!valve->isEnabled());
        QCOMPARE(valve->toolTip(), QString("Valve testing: ---"));
        QVERIFY(!two->isEnabled());
    }

    void injectorCorrectionMarksTheGasCaption() {
        auto panel = NewPanel();
        auto* caption = Find<QLabel>(*panel, "Lbl_Desc_ForRealTimeLPG_2");
        // With a correction of 0 the caption has no fill and no tooltip, while the bar keeps the
        // variable's hint.
        Set("ConfigInjectorCorrection2", 0);
        engine->ForceBindingEvents("");
        QVERIFY(!caption->autoFillBackground());
        QCOMPARE(caption->toolTip(), QString());
        QCOMPARE(Find(*panel, "Prb_ForRealTimeLPG_2")->toolTip(), QString("Gas injection time 2"));
        Set("ConfigInjectorCorrection2", 5);
        engine->ProcessBindingEvents("");
        QVERIFY(caption->autoFillBackground());
        QCOMPARE(caption->palette().color(QPalette::Window), QColor(Qt::yellow));
        // The tooltip joins the caption and the correction with one decimal and a percent sign: 5
        // gives "G2: 5.0%".
        QCOMPARE(caption->toolTip(), QString("G2: 5.0%"));
        QCOMPARE(caption->text(), QString("G2"));
        // The injection time changing every poll keeps the correction's hint.
        Set("RealTimeLPG_2", 3.3);
        engine->ProcessBindingEvents("");
        QCOMPARE(caption->toolTip(), QString("G2: 5.0%"));
        // Back to 0: transparent again, and the correction's hint is gone.
        Set("ConfigInjectorCorrection2", 0);
        engine->ProcessBindingEvents("");
        QVERIFY(!caption->autoFillBackground());
        QCOMPARE(caption->toolTip(), QString());
    }

    void headersCollapseAndExpandTheirGroup() {
        auto panel = NewPanel();
        TReadingsGroup* temps = panel->Group("PanelMainReadingsTemp");
        auto* header = Find(*panel, "LblHeadRealTgas");
        auto* cell = Find(*panel, "PnlVal_RealTred");
        // The value 2 bit of GlyphIndex is set while the group is expanded and clear once it
        // collapses.
        QCOMPARE(temps->GlyphIndex(), 2);
        QTest::mouseClick(header, Qt::LeftButton);
        QVERIFY(!temps->Expanded());
        QVERIFY(cell->isHidden());
        QCOMPARE(temps->GlyphIndex() & 2, 0);
        QTest::mouseClick(Find(*panel, "SpBExpand_PanelMainReadingsTemp"), Qt::LeftButton);
        QVERIFY(temps->Expanded());
        QVERIFY(!cell->isHidden());
        // A titled group collapses from its title only.
        TReadingsGroup* load = panel->Group("PanelMainReadingsLoad");
        // In a group with a title, a click on a column header leaves it expanded; only the title's
        // label collapses it.
        QTest::mouseClick(Find(*panel, "LblHeadRealLoadTb"), Qt::LeftButton);
        QVERIFY(load->Expanded());
        QTest::mouseClick(Find(*panel, "LblMainHead_PanelMainReadingsLoad"), Qt::LeftButton);
        QVERIFY(!load->Expanded());
        QVERIFY(Find(*panel, "PnlVal_RealEngineLoad")->isHidden());
    }

    void customSlotsPickChannelsAndTakeTheirColours() {
        auto panel = NewPanel();
        // The recorder panel behind the custom slots exists but is not visible; the slots' menus
        // come from it.
        TCtlRecorderPanel* hidden = panel->CtlRecorderPanelCustom();
        QVERIFY(hidden && !hidden->isVisible());
        TReadingsGroup* slot = panel->Group("PanelMainReadingsCustom");
        auto* header = Find(*panel, "Pnl_Main_PanelMainReadingsCustom");
        QCOMPARE(slot->ColorSchema(), ReadingsSchema(TReadingsSchemaId::Controller));
        QCOMPARE(panel->Group("PanelMainOBDCustom")->ColorSchema(), ReadingsSchema(TReadingsSchemaId::OBD));
        QCOMPARE(Find<QLabel>(*panel, "Lbl_HeaderPanelMainOBDCustom")->text(), QString("MAP"));
        // The menu checks the slot's own channel, not the catalogue's first entry.
        QMenu* menu = hidden->PrepareMenu(0);
        QVERIFY(ChannelItem(menu, 1)->isChecked());
        QVERIFY(!ChannelItem(menu, 0)->isChecked());

        Set("RealAnalogInput1", 3.4);
        // After a channel is picked, the header, value and colour change on the next
        // UpdateCyclicValues.
        ChannelItem(menu, 3)->trigger();
        panel->UpdateCyclicValues();
        QCOMPARE(Find<QLabel>(*panel, "Lbl_HeaderPanelMainReadingsCustom")->text(), QString("Input 1  [V]"));
        QCOMPARE(Find<QLabel>(*panel, "Lbl_ValuePanelMainReadingsCustom")->text(), QString("3.4"));
        // Channels 3, 2 and 0 each give the header their own colour, so a switch of channel swaps
        // the colour too.
        QCOMPARE(Back(header), Qc(Rgb(0xA4B689)));
        QVERIFY(SaveWidgetShot(*header, "ReadingsPanel_slot_inout"));
        ChannelItem(hidden->PrepareMenu(0), 2)->trigger();
        panel->UpdateCyclicValues();
        QCOMPARE(Back(header), Qc(Rgb(0xFF9E3E)));
        ChannelItem(hidden->PrepareMenu(0), 0)->trigger();
        panel->UpdateCyclicValues();
        QCOMPARE(Back(header), Qc(Rgb(0xA6A6A6)));
        // Values follow on every tick.
        Set("RealRPM", 2100);
        panel->UpdateCyclicValues();
        QCOMPARE(Find<QLabel>(*panel, "Lbl_ValuePanelMainReadingsCustom")->text(), QString("2100.0"));
        // A value of 2100.04 prints as "2100.0" like the one before. The label must still show the
        // last value after the loop, 2235 as "2235.0".
        for (double rpm : {2100.04, 2100.0, 2235.0}) {
            Set("RealRPM", rpm);
            panel->UpdateCyclicValues();
        }
        QCOMPARE(Find<QLabel>(*panel, "Lbl_ValuePanelMainReadingsCustom")->text(), QString("2235.0"));
        // Written otherwise (a recorder's review), the row shows its live value again on the next tick.
        hidden->SetValueText(0, "---");
        panel->UpdateCyclicValues();
        QCOMPARE(Find<QLabel>(*panel, "Lbl_ValuePanelMainReadingsCustom")->text(), QString("2235.0"));
        // The OBD slot offers one disabled entry while the car's OBD is not connected.
        TRecOfferContext context;
        context.OBDUnavailable = true;
        // The offer context is read through a function, and here it reports no OBD connection.
        hidden->SetOfferContext([context] { return context; });
        int none = 0;
        // Enabled matches add 100 and disabled ones add 1, so a total of 1 means exactly one entry
        // with that text and that it is disabled.
        for (QAction* a : hidden->PrepareMenu(1)->findChildren<QAction*>())
            if (a->text() == "(No connection with OBD)") none += a->isEnabled() ? 100 : 1;
        QCOMPARE(none, 1);
    }

    void hoveringASlotsValueOrMarkerHighlightsTheMarker() {
        auto panel = NewPanel();
        auto* value = Find(*panel, "Lbl_ValuePanelMainReadingsCustom");
        auto* marker = Find(*panel, "ImgMarker_Rec0");
        QVERIFY(value && marker && marker->isVisibleTo(panel->Panel()));
        QCOMPARE(Back(marker), QColor());
        // SlotMarkerBack(true) is dereferenced, so it must hold the marker's lit colour.
        const QColor lit = Qc(*SlotMarkerBack(true));
        // Entering either the value label or the marker lights the marker, and leaving it clears
        // the fill back to no colour.
        for (QWidget* over : {value, marker}) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), over->mapToGlobal(QPointF(2, 2)));
            QApplication::sendEvent(over, &enter);
            QCOMPARE(Back(marker), lit);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(over, &leave);
            QCOMPARE(Back(marker), QColor());
        }
        // The other slot's marker is its own.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), value->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(value, &enter);
        QCOMPARE(Back(Find(*panel, "ImgMarker_Rec1")), QColor());
    }

    void onlyTheOBDSlotTakesChannelZero() {
        // With only the OBD custom option, that slot starts on channel 0, the recorder's "OBDMAP"
        // row.
        auto panel = NewPanel(TReadingsBuilderOptions{rboObdCustom});
        QCOMPARE(panel->CustomVarIndex(), 0);
        QCOMPARE(panel->CtlRecorderPanelCustom()->Model().Rows()[0].Name(), std::string("OBDMAP"));
        // A starting channel the recorder does not offer is a programming error.
        recorder->AllVariables().Clear();
        TReadingsPanelHost host;
        TCtlReadingsPanel2 other(*engine, rig->ui, *recorder, {}, host);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, other.PrepareReadingsPanel({rboCustom}));
    }

    void hardwareAndAdapterAloneChooseTheGroups() {
        auto panel = NewPanel();
        // Value-initialised, so every flag starts false and only the ones set here are on.
        TUIActiveFlags flags{};
        flags[uiOBDUegoCurrent] = true;
        flags[uiPnlAIOPlus] = true;
        panel->ShowOrHideReadingsPanels(flags);
        auto shown = [&](const char* group) { return panel->Group(group)->ParentPanel()->isVisibleTo(panel->Panel()); };
        // The UEGO current group needs the OBD tab's flag as well as its own, so it stays hidden
        // until uiTabOBD is set.
        QVERIFY(!shown("PanelMainOBDLambdaUEGOCurrent"));
        QVERIFY(!shown("PanelMainOBDCustom"));
        QVERIFY(shown("PanelMainAIOInput"));
        QVERIFY(!shown("PanelMainAIOOutput"));
        flags[uiTabOBD] = true;
        panel->ShowOrHideReadingsPanels(flags);
        QVERIFY(shown("PanelMainOBDLambdaUEGOCurrent"));
        QVERIFY(!shown("PanelMainOBDLambdaUEGOVoltage"));
        // An unknown group name is ignored without throwing.
        panel->ShowReadingsPanel("NoSuchGroup", false);

        // A standalone adapter panel has no controller slot, and its custom index is 0.
        auto alone = NewPanel(StandardReadingsOptions(), true);
        QVERIFY(!alone->Group("PanelMainReadingsCustom"));
        QCOMPARE(alone->CustomVarIndex(), 0);
        // Standalone start hides the switch bar, the RPM group and the baud rate panel, and keeps
        // the OBD fuel trim group shown.
        alone->HidePanelsStandaloneAtStart();
        QVERIFY(!alone->CylSwitchBar()->isVisibleTo(alone->Panel()));
        QVERIFY(!alone->Group("PanelMainReadingsRPM")->Visible());
        QVERIFY(alone->Group("PanelMainOBDFuelTrim")->Visible());
        QVERIFY(!Find(*alone, "MainAdvPanelBaudRate")->isVisibleTo(alone->Panel()));
    }

    void mouseWheelScrollsOnlyOverTheReadings() {
        auto panel = NewPanel();
        // Shrinking the column to 300 px makes the readings overflow, so the bar gets a maximum
        // above 0.
        hosts.back()->resize(220, 300);
        QApplication::processEvents();
        QScrollArea* scroll = panel->ScrBReadings();
        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bool handled = false;
        const QPoint outside = scroll->mapToGlobal(QPoint(-5, 10));
        // A wheel event outside the scroll area leaves the bar where it is and handled false.
        panel->OnAppMouseWheel(0, -120, outside.x(), outside.y(), handled);
        QCOMPARE(bar->value(), 0);
        QVERIFY(!handled);
        const QPoint inside = scroll->mapToGlobal(QPoint(20, 20));
        // A delta of -120 scrolls down one singleStep and sets handled, and +120 scrolls back to
        // 0.
        panel->OnAppMouseWheel(0, -120, inside.x(), inside.y(), handled);
        QCOMPARE(bar->value(), bar->singleStep());
        QVERIFY(handled);
        panel->OnAppMouseWheel(0, 120, inside.x(), inside.y(), handled);
        QCOMPARE(bar->value(), 0);
    }

    // A column header shrinks its text until it fits its column, in every language; one that fits
    // keeps its size (the Greek engine-load header lost its end). As in the program, the form
    // translator writes the new texts before the panel retranslates its own.
    void columnHeadersFitTheirColumnsInEveryLanguage() {
        auto panel = NewPanel();
        QApplication::processEvents();
        SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
        SetTranslationLanguage("en");
        // The form translator first records the column's texts in English; Retranslate then writes
        // each language before the panel's RetranslateUI.
        TFormTranslator::Instance().Translate(hosts.back().get());
        const char* heads[] = {"LblHeadRealPcol", "LblHeadRealPsys", "LblHeadRealTgas", "LblHeadRealTred",
                               "LblHeadRealLoadTb", "LblHeadRealLoadTg", "LblHeadRealEngineLoad"};
        // Its pixel size is 10 in English both before and after the other languages, so a shrink
        // taken for Greek does not last.
        QCOMPARE(Find<QLabel>(*panel, "LblHeadRealEngineLoad")->font().pixelSize(), 10);
        for (const char* language : {"en", "it", "el"}) {
            SetTranslationLanguage(language);
            TFormTranslator::Instance().Retranslate();
            panel->RetranslateUI();
            QApplication::processEvents();
            for (const char* name : heads) {
                auto* label = Find<QLabel>(*panel, name);
                // The width the text needs in the label's font must fit in the label's contents
                // rectangle.
                const int width = QFontMetrics(label->font()).horizontalAdvance(label->text());
                QVERIFY2(width <= label->contentsRect().width(),
                         qPrintable(QString("%1 %2: \"%3\" %4 px in %5").arg(language, name, label->text())
                                        .arg(width).arg(label->contentsRect().width())));
            }
        }
        // The Greek header must keep its whole text, ending in "Κινητήρας".
        QCOMPARE(Find<QLabel>(*panel, "LblHeadRealEngineLoad")->text(), QString::fromUtf8(" Κινητήρας"));
        QVERIFY(SaveWidgetShot(*panel->Panel(), "ReadingsPanel_greek"));
        SetTranslationLanguage("en");
        TFormTranslator::Instance().Retranslate();
        panel->RetranslateUI();
        QApplication::processEvents();
        QCOMPARE(Find<QLabel>(*panel, "LblHeadRealEngineLoad")->font().pixelSize(), 10);
        TFormTranslator::Instance().UnTranslate(hosts.back().get());
    }

    // The OBD tables' corner and bank headers fit too, with the readings' scroll bar showing as in
    // the program's window ("Banco2", "Σειρά2" lost their ends beside the expand button).
    void tableHeadersFitBesideTheScrollBarInEveryLanguage() {
        auto panel = NewPanel();
        // At 400 px the readings overflow, so the vertical scroll bar shows and narrows the
        // columns as in the program.
        hosts.back()->resize(220, 400);
        QApplication::processEvents();
        QVERIFY(panel->ScrBReadings()->verticalScrollBar()->isVisible());
        QStringList heads;
        for (const char* table : {"PanelMainOBDFuelTrim", "PanelMainOBDLambdaUEGOCurrent", "PanelMainOBDLambdaUEGOVoltage"})
            heads << QString("LblHead_%1").arg(table) << QString("LblHeadPnlCol1_%1").arg(table)
                  << QString("LblHeadPnlCol2_%1").arg(table);
        for (const char* language : {"en", "it", "el"}) {
            SetTranslationLanguage(language);
            panel->RetranslateUI();
            for (const QString& name : heads) {
                auto* label = Find<QLabel>(*panel, name);
                QVERIFY2(label, qPrintable(name));
                const int width = QFontMetrics(label->font()).horizontalAdvance(label->text());
                QVERIFY2(width <= label->contentsRect().width(),
                         qPrintable(QString("%1 %2: \"%3\" %4 px in %5").arg(language, name, label->text())
                                        .arg(width).arg(label->contentsRect().width())));
            }
        }
        QVERIFY(SaveWidgetShot(*panel->Panel(), "ReadingsPanel_tables_greek"));
    }

    // A bar repaints, alone, for a time that shows otherwise (printed or filled), and only then.
    void injectionBarsRepaintAloneAndOnlyForATimeThatShowsOtherwise() {
        auto panel = NewPanel();
        auto* bar = Find<TInjectionBar>(*panel, "Prb_ForRealTimePetrol_1");
        QVERIFY(QTest::qWaitForWindowExposed(bar->window()));
        Set("RealTimePetrol_1", 3.141);
        engine->ProcessBindingEvents("");
        QTest::qWait(50);
        // Counting starts only after the first value was painted and settled, so each step counts
        // only its own paints.
        TPaintCount count({bar, bar->parentWidget()});
        struct Step {
            double time;
            int paints;
        };
        // The paint counts are cumulative. 3.144 shows like 3.141 and adds none, 3.146 adds one,
        // 3.149 shows like 3.146 and adds none, and 20 adds one more.
        for (const Step& step : {Step{3.144, 0}, Step{3.146, 1}, Step{3.149, 1}, Step{20, 2}}) {
            Set("RealTimePetrol_1", step.time);
            engine->ProcessBindingEvents("");
            QTest::qWait(50);
            QCOMPARE(bar->Value(), step.time);
            QCOMPARE(count.paints[bar], step.paints);
        }
        // The bar's parent never repaints for a new time.
        QCOMPARE(count.paints[bar->parentWidget()], 0);
        // What it skipped would have painted the same.
        const QImage before = bar->grab().toImage();
        Set("RealTimePetrol_1", 20.004);
        engine->ProcessBindingEvents("");
        QCOMPARE(bar->grab().toImage(), before);
    }

    // A new value repaints its label alone, on the colour its cell shows; the label follows every
    // switch of that colour (its reading's own, the cell's rule, the slot's schema), as the
    // screen shows it, with no stale colour left.
    void valueLabelsRepaintAloneOnTheirCellsCurrentColour() {
        auto panel = NewPanel();
        V("RealRPM").SetOnValueToColor([](TVariable& v, TColor& c) {
            if (v.IntValue() > 6000) c = Rgb(0xFF0000);
        });
        V("RealAnalogInput1").SetOnValueToColor([](TVariable& v, TColor& c) {
            if (v.DoubleValue() > 4) c = Rgb(0xFF0000);
        });
        Set("RealRPM", 850);
        Set("RealEngineLoad", 42);
        Set("RealAnalogInput1", 2.2);
        // The first round is forced and a tick is run, so every label starts with a value before
        // counting begins.
        engine->ForceBindingEvents("");
        panel->UpdateCyclicValues();
        QWidget* window = panel->Panel()->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::qWait(50);
        auto* rpm = Find<QLabel>(*panel, "Lbl_PanelMainReadingsRPM");
        auto* load = Find<QLabel>(*panel, "LblValRealEngineLoad");
        QWidget* rpmSlot = Find(*panel, "PnlValue_PanelMainReadingsRPM");
        QWidget* rpmRow = Find(*panel, "Pnl_Main_PanelMainReadingsRPM");
        QWidget* loadCell = Find(*panel, "PnlVal_RealEngineLoad");
        // The counter watches each label together with the cells and rows around it, to show that
        // only the labels repaint.
        TPaintCount count({rpm, rpmSlot, rpmRow, load, loadCell});
        Set("RealRPM", 900);
        Set("RealEngineLoad", 43);
        engine->ProcessBindingEvents("");
        QCOMPARE(rpm->text(), QString("900.0"));
        // Paints come through the event loop, so this polls until each label has painted once.
        QTRY_VERIFY(count.paints[rpm] == 1 && count.paints[load] == 1);
        // A short extra wait lets any late paint of a cell or row arrive before they are checked.
        QTest::qWait(30);
        QCOMPARE(count.paints[rpmSlot], 0);
        QCOMPARE(count.paints[rpmRow], 0);
        QCOMPARE(count.paints[loadCell], 0);

        // What the screen shows in a label's corner, clear of its text.
        auto shown = [&](QWidget* w) {
            const QPoint at = w->mapTo(window, QPoint(1, 1));
            return window->screen()->grabWindow(window->winId(), at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
        };
        const QColor red = Qc(Rgb(0xFF0000)), row = Qc(Rgb(0xA6A6A6));
        QCOMPARE(Back(rpmRow), row);
        QTRY_COMPARE(shown(rpm), row);
        QTRY_COMPARE(shown(load), Qc(Rgb(0xC0C0C0)));
        // RPM goes red, back to the row colour and red again, so a stale red or a stale row colour
        // would fail the grab.
        for (const auto& [value, back] : {std::pair{6500.0, red}, std::pair{850.0, row}, std::pair{6600.0, red}}) {
            Set("RealRPM", value);
            engine->ProcessBindingEvents("");
            QTRY_COMPARE(shown(rpm), back);
        }
        // A cell painted by its reading's rule.
        auto* input = Find<QLabel>(*panel, "Lbl_ValueRow_1_For_PnlCol1_PanelMainAIOInput");
        // The label is scrolled into view first, since the grab reads what the screen shows.
        panel->ScrBReadings()->ensureWidgetVisible(input);
        for (const auto& [value, back] : {std::pair{4.9, red}, std::pair{2.2, Qc(Rgb(0xADCCB3))}, std::pair{4.5, red}}) {
            Set("RealAnalogInput1", value);
            engine->ProcessBindingEvents("");
            QTRY_COMPARE(shown(input), back);
        }
        // A slot takes the colours of the channel chosen for it.
        auto* slotValue = Find<QLabel>(*panel, "Lbl_ValuePanelMainReadingsCustom");
        panel->ScrBReadings()->ensureWidgetVisible(slotValue);
        TCtlRecorderPanel* hidden = panel->CtlRecorderPanelCustom();
        for (const auto& [channel, back] : {std::pair{3, Qc(Rgb(0xA4B689))}, std::pair{2, Qc(Rgb(0xFF9E3E))},
                                            std::pair{0, row}}) {
            // Each channel change takes effect on UpdateCyclicValues, after which the slot label
            // shows that channel's colour.
            ChannelItem(hidden->PrepareMenu(0), channel)->trigger();
            panel->UpdateCyclicValues();
            QTRY_COMPARE(shown(slotValue), back);
        }
    }

    void languageSwitchRetranslatesBuiltTitles() {
        auto panel = NewPanel();
        auto* rpm = Find<QLabel>(*panel, "Lbl_HeaderRealRPM");
        auto* injection = Find<QLabel>(*panel, "Lbl_MainHeader_InjectionTimes");
        const QString english = injection->text();
        SetTranslationLanguage("it");
        // RetranslateUI rewrites titles already built, so each must equal Translate of its English
        // text and differ from it.
        panel->RetranslateUI();
        QCOMPARE(rpm->text(), QString::fromStdString(Translate("RPM [r/min]")));
        QVERIFY(rpm->text() != "RPM [r/min]");
        QVERIFY(injection->text() != english);
        QCOMPARE(Find<QLabel>(*panel, "LblHeadRealPcol")->text(), QString::fromStdString(ReadingsText({"MAP", "bar"})));
        // The speed button and the cylinder bar's menu follow the language too.
        QCOMPARE(Find<QPushButton>(*panel, "BtnActDeviceBaudRate")->text(), QString::fromStdString(Translate("FAST")));
        for (const auto& [item, text] : {std::pair{"MnISwitchAllToGas", "Switch all to GAS"},
                                         std::pair{"MnISwitchAllToPetrol", "Switch all to PETROL"}}) {
            const QString shown = panel->PopMnPanelCylSwitch()->findChild<QAction*>(item)->text();
            QCOMPARE(shown, QString::fromStdString(Translate(text)));
            QVERIFY(shown != text);
        }
        // The status and system-state labels too, their hints included.
        auto* disconnected = Find<QLabel>(*panel, "LblStatusDeviceDisconnected");
        // The status labels' texts and their tooltips are checked against the Italian catalogue's
        // exact strings.
        QCOMPARE(disconnected->text(), QString("Dispositivo disconnesso"));
        QCOMPARE(disconnected->toolTip(), QString("Doppio clic per la connessione automatica"));
        QCOMPARE(Find<QLabel>(*panel, "LblSystemStateIgnition")->text(), QString("ACCENSIONE"));
        SetTranslationLanguage("en");
        panel->RetranslateUI();
        // Switching back to English brings the titles back to their first texts.
        QCOMPARE(disconnected->text(), QString("Device disconnected"));
        QCOMPARE(rpm->text(), QString("RPM [r/min]"));
        QCOMPARE(injection->text(), english);
    }
};

TESK_QTEST_MAIN(ReadingsPanelTest)
} // namespace ReadingsPanel_qtest
#include "ReadingsPanel_qtest.moc"

// The map page on the application logic against the simulated controller: the clouds and the
// base-map percentage from the UI state, device counts of 255 clamped, the RPM range refused
// before release "D" and the maximum following the minimum, the ZERA colours, present cell and
// hint, a refused clear reported by name, the ZERA panel collapsed and expanded, a petrol map read
// from a file at the safe line speed, the verification's abort button, and a picture with the
// cross-hair, ZERA table and trends.
#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/Logic.h"
#include "LanguageSwitch.h"
#include "WholeCaptions.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/CtlMapChart.h"
#include "Pages/PageMap.h"
#include "Pages/PageModel.h"
#include "QTestMain.h"
#include "RigController.h"
#include "TestPaths.h"
#include "Simulator/SimControl.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"
#include "Pages/core/MapRules.h"
#include "Tesk/TeskMaps.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "Teskapp/ExtraHints.h"
#include "WidgetShot.h"
#include "Widgets/XYPlot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <cmath>

namespace PageMap_qtest {

using namespace tesk;

// Counts the paints of one widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

class PageMapTest : public QObject {
    Q_OBJECT

    static void Set(test::LogicRig& rig, const std::string& name, double value) {
        ProgramWrite(rig.UI(name), [value](TVariable& v) { v.SetDoubleValue(value); });
    }
    static void Release(test::LogicRig& rig, const char* letter) {
        std::string reply;
        QVERIFY(sim::ApplyControlLine(rig.sim, nullptr, std::string("release controller ") + letter, reply));
    }
    // The user's choice: the combo's user-only signal.
    static void Choose(QComboBox* combo, const QString& text) {
        combo->setCurrentIndex(combo->findText(text));
        emit combo->activated(combo->currentIndex());
    }
    static void Show(test::LogicRig&, TPageMap& page) {
        page.resize(1280, 800);
        page.PnlBasePage()->setGeometry(0, 0, 1280, 800);
        page.PnlPage()->setGeometry(0, 0, 1280, 800);
        page.show();
        QCoreApplication::processEvents();
        page.SetThreadOptions(true);
    }

private slots:
    // The tick draws the chart every 50 ms: it is painted again only when what it shows changed.
    void ticksThatChangeNothingShownDoNotPaintTheChartAgain() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
        TPageMap page(&rig.logic);
        Show(rig, page);
        test::FillBaseMaps(rig, 40, 30);
        page.CtlMap()->TrendsBox()->click();
        TXYPlot* chart = page.CtlMap()->Chart();
        PaintCount paints(chart);
        page.UpdateCyclicValues();
        QCoreApplication::processEvents();
        QVERIFY(paints.count > 0);
        QVERIFY(!chart->Series(TCtlMapChart::sTrendPetrol).points.isEmpty());
        paints.count = 0;
        for (int i = 0; i < 3; ++i) {
            page.UpdateCyclicValues();
            QCoreApplication::processEvents();
        }
        QCOMPARE(paints.count, 0);

        Set(rig, "RealPcol", 0.8);
        page.UpdateCyclicValues();
        QCoreApplication::processEvents();
        QVERIFY(paints.count > 0);
        QCOMPARE(chart->Series(TCtlMapChart::sActual).points.front().x(), 0.8);
        // A new map point is drawn with its trends fitted again.
        const QVector<QPointF> trend = chart->Series(TCtlMapChart::sTrendPetrol).points;
        test::FillBaseMaps(rig, 60, 30);
        page.UpdateCyclicValues();
        QCOMPARE(chart->Series(TCtlMapChart::sPetrol).points.size(), 60);
        QVERIFY(chart->Series(TCtlMapChart::sTrendPetrol).points != trend);
    }

    void cloudsAndBaseMapCountFromTheUIState() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
        TPageMap page(&rig.logic);
        Show(rig, page);
        test::FillBaseMaps(rig, 40, 30);
        rig.logic.Bindings().ForceBindingEvents("PageMap");
        page.UpdateCyclicValues();
        TXYPlot* chart = page.CtlMap()->Chart();
        QCOMPARE(chart->Series(TCtlMapChart::sPetrol).points.size(), 40);
        QCOMPARE(chart->Series(TCtlMapChart::sGas).points.size(), 30);
        QCOMPARE(page.findChild<QLabel*>("LblPetrolPointsCount")->text(), QString("50"));
        // A device count beyond the map reads no further than its 80 points.
        Set(rig, "RealLastPetrolMapPointIdx", 255);
        Set(rig, "LocalLastPetrolMapPointIdx", 255);
        rig.logic.Bindings().ForceBindingEvents("PageMap");
        page.UpdateCyclicValues();
        QCOMPARE(page.findChild<QLabel*>("LblPetrolPointsCount")->text(), QString("100"));
        QCOMPARE(chart->Series(TCtlMapChart::sPetrol).points.size(), 40);
        // Without the gas map's polling option its points stay hidden.
        page.SetThreadOptions(false);
        page.UpdateCyclicValues();
        QCOMPARE(chart->Series(TCtlMapChart::sGas).points.size(), 0);
    }

    // The simulated controller learns points as the car drives; the page polls and draws them.
    void cloudsGrowWhileTheCarDrives() {
        test::LogicRig rig;
        // Before "F" the page reads the whole learned map at each poll (later releases rotate
        // through its blocks while the car runs on that fuel).
        Release(rig, "E");
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
        TPageMap page(&rig.logic);
        Show(rig, page);
        TXYPlot* chart = page.CtlMap()->Chart();
        int before = -1;
        for (int round = 0; round < 3; ++round) {
            for (int step = 0; step < 4; ++step) {
                rig.sim.Controller().tesk->DriveStep();
                rig.Advance(std::chrono::milliseconds(300));
                rig.manager.TimerThreadWorkStep();
            }
            rig.logic.Bindings().ForceBindingEvents("PageMap");
            page.UpdateCyclicValues();
            const int now = chart->Series(TCtlMapChart::sPetrol).points.size();
            QVERIFY2(now > before, qPrintable(QString("round %1: %2 petrol points after %3").arg(round).arg(now).arg(before)));
            before = now;
        }
        const int learned = UserReadInt(rig.logic.Setup().Tesk().UIState(), "RealLastPetrolMapPointIdx");
        QVERIFY(learned > 0);
        QCOMPARE(page.findChild<QLabel*>("LblPetrolPointsCount")->text(), QString::number(MapFillPercent(learned, 80)));
    }

    void rpmRangeRefusedBeforeReleaseDAndFollowed() {
        test::LogicRig rig;
        Release(rig, "C");
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
        TPageMap page(&rig.logic);
        Show(rig, page);
        Set(rig, "MinRpmForMap", 1500);
        Set(rig, "MaxRpmForMap", 2500);
        rig.logic.Bindings().ForceBindingEvents("PageMap");
        auto* minCombo = page.findChild<QComboBox*>("CmBMinRpmForMap");
        QCOMPARE(minCombo->currentText(), QString("1500"));
        Choose(minCombo, "1200");
        QCOMPARE(rig.ui.boxes.size(), size_t{1});
        QVERIFY(QString::fromStdString(rig.ui.boxes[0].text).startsWith("1000 - 1400\r\n\r\n"));
        QVERIFY(QString::fromStdString(rig.ui.boxes[0].text).endsWith(" 4.0D"));
        QCOMPARE(minCombo->currentText(), QString("1500"));
        QCOMPARE(UserReadInt(rig.logic.Setup().Tesk().UIState(), "MinRpmForMap"), 1500);
        // A minimum of 3000 above the maximum 2500 moves the maximum to 3500.
        Choose(minCombo, "3000");
        QCOMPARE(UserReadInt(rig.logic.Setup().Tesk().UIState(), "MaxRpmForMap"), 3500);
        QCOMPARE(page.findChild<QComboBox*>("CmBMaxRpmForMap")->currentText(), QString("3500"));
    }

    void zeraTableColoursPresentCellAndHint() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
        TPageMap page(&rig.logic);
        Show(rig, page);
        const TUIStateTesk& ui = rig.logic.Setup().Tesk().UIState();
        // 3000 r/min map: 3 points at 0.45 bar and 2 at 0.8 bar.
        for (int n = 0; n < 5; ++n) {
            const TMapPoint p = GetRpmMapPoint(ui, false, RPM_MAP_BLOCK_3000, n);
            ProgramWrite(p.Tb(), [&](TVariable& v) { v.SetDoubleValue(3 + n); });
            ProgramWrite(p.LocalPcol(), [&](TVariable& v) { v.SetDoubleValue(n < 3 ? 0.45 : 0.8); });
        }
        Set(rig, "RealPetrolMapPointsCount3000", 5);
        Set(rig, "RealPetrolMapPointsCount6000", 255);
        Set(rig, "RealRPM", 5000);
        Set(rig, "RealAvgTb", 4.4);
        page.findChild<QCheckBox*>("AChBMEZUAdaptTable")->click();
        QVERIFY(page.ZeraPanel()->isVisible());
        page.UpdateCyclicValues();
        QTableWidget* grid = page.ZeraTable();
        QCOMPARE(grid->item(1, 2)->background().color(), QColor(224, 255, 0));
        QCOMPARE(grid->item(2, 2)->background().color(), QColor(224, 255, 0));
        QCOMPARE(grid->item(3, 2)->background().color(), QColor(255, 255, 128));
        // RealRPM 5000 with Tb 4.4: column 6000, row "Very low".
        QCOMPARE(grid->item(1, 5)->background().color(), QColor(85, 170, 255));
        QCOMPARE(page.ZeraCellHint(2, 2), QString("LOW Pcol (<= 0.6 [bar])  -  Petrol map points:  3 / 4  (75%)"));
        QCOMPARE(page.ZeraCellHint(0, 2), QString());
        {
            // Once the HTML hints exist the hint is rich text with its signs escaped.
            QWidget hintOwner;
            TExtraHints::Instance().CreateHTMLHint(&hintOwner);
            const QString html = page.ZeraCellHint(2, 2);
            QCOMPARE(html, QString("<p style=\"white-space:pre\">LOW Pcol (&lt;= 0.6 [bar])  -  Petrol map points:  3 / 4  "
                                   "(75%)</p>"));
            QVERIFY(Qt::mightBeRichText(html));
            QVERIFY(page.ZeraCellHint(4, 2).contains("HIGH Pcol (&gt; 0.6 [bar])"));
        }
        QVERIFY(!TExtraHints::Instance().Initialized());
        // The pointer over a data cell shows its hint at once.
        QTest::mouseMove(grid->viewport(), grid->visualRect(grid->model()->index(2, 2)).center());
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(QToolTip::text().contains("Petrol map points:  3 / 4"));
        // The up-down of the largest correction writes its variable.
        page.findChild<QSpinBox*>("UpDMapAdaptMaxCorr")->setValue(15);
        QCOMPARE(UserReadInt(ui, "MapAdaptMaxCorr"), 15);
        // Unchecking "Enable" hides the table.
        page.findChild<QCheckBox*>("ChBMapAdaptation")->setChecked(true);
        page.findChild<QCheckBox*>("ChBMapAdaptation")->click();
        QVERIFY(!page.findChild<QCheckBox*>("AChBMEZUAdaptTable")->isChecked());
        QVERIFY(!page.ZeraPanel()->isVisible());
    }

    void aRefusedClearIsReportedByNameAndTheSecondActionStillSent() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
        TPageMap page(&rig.logic);
        Show(rig, page);
        std::string reply;
        QVERIFY(sim::ApplyControlLine(rig.sim, nullptr, "fault error 1", reply));
        rig.ui.answers = {mrYes};
        const size_t before = rig.Received(cmdTeskDoAction);
        page.ClearAdaptCorrections();
        // The refused first step is named, and the second is sent all the same.
        QCOMPARE(rig.Received(cmdTeskDoAction), before + 2);
        QCOMPARE(rig.ui.boxes.size(), size_t{2});
        QCOMPARE(QString::fromStdString(rig.ui.boxes[1].text),
                 QString("The controller did not carry out the action: Clear ZERA corrections"));
        // Without a fault both are sent and nothing is reported.
        rig.ui.answers = {mrYes};
        page.ClearAdaptMaps();
        QCOMPARE(rig.Received(cmdTeskDoAction), before + 4);
        QCOMPARE(rig.ui.boxes.size(), size_t{3});
    }

    void zeraPanelCollapsesToItsTitleBar() {
        test::LogicRig rig;
        rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
        TPageMap page(&rig.logic);
        Show(rig, page);
        page.findChild<QCheckBox*>("AChBMEZUAdaptTable")->click();
        QFrame* panel = page.ZeraPanel();
        auto* expand = panel->findChild<QToolButton*>("BtnZERAAdaptTableExpand");
        const int expanded = panel->height();
        QVERIFY(expanded > 100);
        expand->click();
        QCoreApplication::processEvents();
        QCOMPARE(panel->height(), 23);
        QVERIFY(!page.ZeraTable()->isVisible());
        QVERIFY(expand->geometry().bottom() < 23);
        expand->click();
        QCOMPARE(panel->height(), expanded);
        QVERIFY(page.ZeraTable()->isVisible());
        QCoreApplication::processEvents();
        // Expanded again, the six rows fill the table.
        const int rowsHeight = 6 * page.ZeraTable()->rowHeight(1);
        QVERIFY2(std::abs(rowsHeight - page.ZeraTable()->viewport()->height()) < 6,
                 qPrintable(QString("rows %1 of %2").arg(rowsHeight).arg(page.ZeraTable()->viewport()->height())));
        // A height the panel was given while expanded is the one it comes back to.
        panel->resize(panel->width(), 220);
        page.UpdateControlSize(nullptr);
        expand->click();
        QCOMPARE(panel->height(), 23);
        page.UpdateControlSize(nullptr);
        QCOMPARE(panel->height(), 23);
        expand->click();
        QCOMPARE(panel->height(), 220);
    }

    // The ZERA table's fixed cells and the RPM maps' group titles follow a change of language.
    void zeraTableAndRpmGroupsFollowTheLanguage() {
        test::LogicRig rig;
        rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
        TPageMap page(&rig.logic);
        Show(rig, page);
        RegisterWithTheFormTranslator(page);
        page.findChild<QCheckBox*>("AChBMEZUAdaptTable")->click();
        SwitchLanguageLikeTheProgram(rig.logic, "it");
        QTableWidget* table = page.ZeraTable();
        const std::pair<QPoint, QString> cells[] = {{{0, 0}, "Tb\\Giri"}, {{0, 1}, "2000"}, {{1, 0}, "Molto bassa"},
                                                    {{3, 0}, "Media"},      {{5, 0}, "Molto alta"}};
        for (const auto& [cell, text] : cells) QCOMPARE(table->item(cell.x(), cell.y())->text(), text);
        auto* group = page.findChild<QGroupBox*>("GrB3000RpmMapPointsCount");
        QVERIFY(group != nullptr);
        QCOMPARE(group->title(), QString("Giri 3000"));
        QVERIFY(SaveWidgetShot(page, "PageMapItalian"));
        SwitchLanguageLikeTheProgram(rig.logic, "en");
        QCOMPARE(table->item(1, 0)->text(), QString("Very low"));
        QCOMPARE(group->title(), QString("Rpm 3000"));
    }

    // At the page's designed size every caption of the right-hand panel shows whole in every
    // language: the panel is as wide as its captions need, never narrower than designed.
    void everyControlsCaptionShowsWholeInEveryLanguage() {
        test::LogicRig rig;
        rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
        TPageMap page(&rig.logic);
        page.resize(796, 407);
        page.PnlBasePage()->setGeometry(0, 0, 796, 407);
        page.PnlPage()->setGeometry(0, 0, 796, 407);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        RegisterWithTheFormTranslator(page);
        auto* controls = page.findChild<QWidget*>("PnlControls");
        QStringList cut;
        for (const char* language : {"it", "gr", "en"}) {
            SwitchLanguageLikeTheProgram(rig.logic, language);
            QTest::qWait(50);
            for (const QString& caption : CutCaptions(*controls)) cut << QString(language) + ": " + caption;
            if (controls->width() < 230) cut << QString("%1: the panel %2 px wide").arg(language).arg(controls->width());
            QVERIFY(SaveWidgetShot(page, QString("PageMap_designed_%1").arg(language)));
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    // The calibration pages hook into the controller (the map page for its cleared maps, the model
    // page for "Set model"): a page that goes takes its hooks with it, so a later command calls
    // into no freed page. The map page's own hooks still work while it lives.
    void calibrationPagesTakeTheirControllerHooksWithThem() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        test::RigController rc(rig);
        TController& controller = rc.controller;
        rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
        rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
        {
            TPageMap page(&rig.logic, &controller);
            page.InitDependencies();
            QVERIFY(controller.OnPageMapAfterClearGasMap && controller.OnPageMapAfterClearPetrolMap);
            QVERIFY(controller.OnPageMapAfterClearGasMap());
            TPageModel model(&rig.logic, &controller);
            model.InitDependencies();
            QVERIFY(controller.OnPageModelDoSetModel);
        }
        QVERIFY(!controller.OnPageMapAfterClearGasMap);
        QVERIFY(!controller.OnPageMapAfterClearPetrolMap);
        QVERIFY(!controller.OnPageModelDoSetModel);
        // The commands that raise them run on without a page.
        rig.ui.defaultAnswer = mrYes;
        controller.ActCalibrationClearMapGasExecute(false);
        controller.ActCalibrationClearMapPetrolExecute(false);
        QVERIFY(rig.manager.DeviceCompatible());
    }

    // The petrol map from a file: at the safe line speed, as the map may be written to the
    // controller next; the dialog starts in the data folder.
    void petrolMapFromFileAtTheSafeLineSpeed() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
        test::RigController rc(rig);
        TController& controller = rc.controller;
        QVERIFY(controller.DeviceSetFastBaudRate(andReopenPort));
        QCOMPARE(rig.manager.ComPort().BaudRate(), comBR38400);
        TPageMap page(&rig.logic, &controller);
        Show(rig, page);
        QTemporaryDir dir;
        const std::string path = dir.filePath("petrol.ddf").toStdString();
        QVERIFY(rig.logic.SaveConfig(path, TSectionNames{snAppMapPetrol}));

        // The dialog starts in the program's data folder, which then becomes the file's folder.
        rc.config.SetProgramDataDir("/nowhere/data/");
        rig.ui.filePaths = {path};
        rig.ui.answers = {mrNo};
        page.findChild<QPushButton*>("BtnMapReadFromConfig")->click();
        QCOMPARE(rig.ui.fileDialogs.size(), size_t{1});
        QCOMPARE(rig.ui.fileDialogs[0].request.Folder, std::string("/nowhere/data/"));
        QCOMPARE(controller.DataDir(), dir.path().toStdString() + "/");
        QCOMPARE(rig.manager.ComPort().BaudRate(), comBR9600);
        QVERIFY(rig.sim.Controller().tesk->acceptedBaudRate != 3);
        QCOMPARE(rig.ui.boxes.size(), size_t{1});
        QVERIFY(QString::fromStdString(rig.ui.boxes[0].text).endsWith("Save PETROL map to device?"));
        QVERIFY(!rig.manager.ReadingSettingsFromFile());
        // Still talking to the controller at that speed.
        QVERIFY(rig.logic.Setup().Tesk().ReadAdaptCorrsB1());

        // The chart's abort button of the verification runs the controller's command: its question.
        rig.ui.answers = {mrNo};
        page.findChild<QPushButton*>("BtnCancelAutoverify")->click();
        QCOMPARE(rig.ui.boxes.size(), size_t{2});
        QVERIFY(QString::fromStdString(rig.ui.boxes[1].text).contains("Abort Auto-Setup verification?"));
    }

    void pictureWhileDriving() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
        TPageMap page(&rig.logic);
        Show(rig, page);
        test::FillBaseMaps(rig, 60, 50);
        Set(rig, "RealPcol", 0.7);
        Set(rig, "RealAvgTb", 5.6);
        Set(rig, "RealRPM", 2600);
        Set(rig, "OptionMapAdaptationEnabled", 1);
        Set(rig, "RealPetrolMapPointsCount2000", 7);
        rig.logic.Bindings().ForceBindingEvents("PageMap");
        page.CtlMap()->TrendsBox()->show();
        page.CtlMap()->TrendsBox()->click();
        page.findChild<QCheckBox*>("AChBMEZUAdaptTable")->click();
        page.UpdateCyclicValues();
        QVERIFY(page.CtlMap()->FitRatioLabel()->isVisible());
        QVERIFY(page.CtlMap()->FitRatioLabel()->text().startsWith("Fit ratio = 9"));
        QVERIFY(!page.CtlMap()->Chart()->Series(TCtlMapChart::sDeviation).points.isEmpty());
        // The bottom axis caption and "TOO RICH" stay inside the plot, clear of the axis values, and
        // so does the ZERA table where it is first shown.
        page.repaint();
        const QRect area = page.CtlMap()->Chart()->PlotArea();
        const QRect zera(page.CtlMap()->Chart()->mapFrom(page.ZeraPanel()->parentWidget(), page.ZeraPanel()->pos()),
                         page.ZeraPanel()->size());
        QVERIFY2(area.contains(zera), qPrintable(QString("%1,%2 %3x%4").arg(zera.x()).arg(zera.y()).arg(zera.width()).arg(zera.height())));
        for (const char* name : {"LblBottomAxis", "PnlBottomDescr"}) {
            const QRect caption = page.CtlMap()->findChild<QLabel*>(name)->geometry();
            QVERIFY2(caption.bottom() < area.bottom() && caption.top() > area.top(), name);
        }
        QVERIFY(SaveWidgetShot(page, "PageMap"));
    }
};

TESK_QTEST_MAIN(PageMapTest)
} // namespace PageMap_qtest
#include "PageMap_qtest.moc"

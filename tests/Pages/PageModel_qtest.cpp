// The model page on the application logic against the simulated controller: the model drawn with
// the calculated points once the gas map holds enough points, key and arrow-button edits, Tilt on
// Page Up, a point dragged with the mouse and its marker's blink, the trend curves of both maps,
// Enter under automatic saving writing and clearing the gas map, "Default" followed by the
// automatic write, the idle model gated before release "B", the multiplier kept in the program
// settings and the RPM beep while shown.
#include "Application/core/AccessoryHosts.h"
#include "Application/core/Config.h"
#include "Application/core/Logic.h"
#include "LanguageSwitch.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/CtlModelChart.h"
#include "Pages/PageMap.h"
#include "Pages/PageModel.h"
#include "QTestMain.h"
#include "RigController.h"
#include "Services/Format.h"
#include "Simulator/SimControl.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"
#include "TestPaths.h"
#include "WidgetShot.h"
#include "WholeCaptions.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/XYPlot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace PageModel_qtest {

using namespace tesk;

class PageModelTest : public QObject {
    Q_OBJECT

    static void Set(test::LogicRig& rig, const std::string& name, double value) {
        ProgramWrite(rig.UI(name), [value](TVariable& v) { v.SetDoubleValue(value); });
    }
    static double Get(test::LogicRig& rig, const std::string& name) {
        return UserRead([&] { return rig.UI(name).DoubleValue(); });
    }
    // Petrol at 10 ms/bar in classes 1..10 and gas at 11 ms/bar in `gasClasses`, 0.125 bar apart
    // from 0.5 bar.
    static void Maps(test::LogicRig& rig, std::initializer_list<int> gasClasses) {
        int n = 0;
        for (int k = 1; k <= 10; ++k, ++n) {
            const std::string p = Format("MapPetrolPoint_%d_", {n});
            Set(rig, p + "Tb", 10 * (0.5 + 0.125 * k));
            Set(rig, p + "PcolClass", k);
            Set(rig, p + "LocalPcol", 0.5 + 0.125 * k);
        }
        Set(rig, "LocalLastPetrolMapPointIdx", n);
        n = 0;
        for (int k : gasClasses) {
            const std::string p = Format("MapGasPoint_%d_", {n++});
            Set(rig, p + "Tb", 11 * (0.5 + 0.125 * k));
            Set(rig, p + "PcolClass", k);
            Set(rig, p + "LocalPcol", 0.5 + 0.125 * k);
        }
        Set(rig, "LocalLastGasMapPointIdx", n);
    }
    // A model of 8 points at Tg = 1.2 Tb, written to the simulator and read back.
    static bool StoreModel(test::LogicRig& rig) {
        const double tbs[] = {0, 3, 6, 9, 13, 17, 21, 25};
        for (int i = 0; i < 15; ++i) {
            const double tb = i < 8 ? tbs[i] : 65535, tg = i < 8 ? 1.2 * tbs[i] : 65535;
            Set(rig, Format("ModelPoint_%d_Tb", {i}), tb);
            Set(rig, Format("ModelPoint_%d_Tg", {i}), tg);
        }
        return rig.logic.Setup().Tesk().WriteModel() && rig.logic.Setup().Tesk().ReadModel();
    }
    static bool Manual(test::LogicRig& rig) { return Get(rig, "LocalModelManualChange") != 0; }
    static void Key(TPageModel& page, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(page.findChild<QLineEdit*>("EdtChtModelKeyboard"), key, mods);
    }
    static void Mouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }

private slots:
    void showsTheModelAndEditsIt() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
        QVERIFY(StoreModel(rig));
        TPageModel page(&rig.logic);
        page.resize(1100, 560);
        page.show();
        page.UpdateUI(true);
        page.UpdateGUIToHardware();
        TCtlModelChart* chart = page.Chart();
        const auto model = page.WorkingCopy().Points();
        QVERIFY2(model.size() >= 4, std::to_string(model.size()).c_str());
        QCOMPARE(chart->Chart()->Series(msPoints).points.size(), static_cast<qsizetype>(model.size()));

        // Three gas points give nothing; the fourth in another suitable class gives points.
        Maps(rig, {2, 2, 4});
        page.UpdateCyclicValues();
        QVERIFY(chart->Chart()->Series(msMap).points.isEmpty());
        Maps(rig, {2, 2, 4, 4, 6, 6});
        Set(rig, "RealAvgTb", 6.3);
        Set(rig, "RealAvgTg", 7.9);
        page.UpdateCyclicValues();
        QVERIFY(!chart->Chart()->Series(msMap).points.isEmpty());
        QCOMPARE(chart->Chart()->Series(msActual).points.value(0), QPointF(6.3, 7.9));

        // Up with Shift on the selected point: 5 % more Tg, straight into the variable.
        chart->Select(2);
        const double tg = model[2].Y;
        Key(page, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(page.WorkingCopy().Points()[2].Y, tg * 1.05);
        QCOMPARE(Get(rig, "ModelPoint_2_Tg"), tg * 1.05);
        QVERIFY(Manual(rig));

        // The arrow button moves Tb by 0.1 ms, within its neighbours.
        const double tb = page.WorkingCopy().Points()[2].X;
        QTest::mouseClick(page.findChild<QToolButton*>("BtBModelManualRight"), Qt::LeftButton);
        QVERIFY(std::abs(page.WorkingCopy().Points()[2].X - std::min(tb + 0.1, model[3].X - 0.5)) < 1e-9);

        // Insert and Delete.
        const size_t count = page.WorkingCopy().Count();
        Key(page, Qt::Key_Insert);
        QCOMPARE(page.WorkingCopy().Count(), count + 1);
        Key(page, Qt::Key_Delete);
        QCOMPARE(page.WorkingCopy().Count(), count);

        // Page Up tilts (point 0 stays), Ctrl+Page Up moves every point.
        const auto before = page.WorkingCopy().Points();
        Key(page, Qt::Key_PageUp);
        QCOMPARE(page.WorkingCopy().Points()[0].Y, before[0].Y);
        QCOMPARE(page.WorkingCopy().Points()[1].Y, before[1].Y * 1.01);
        Key(page, Qt::Key_PageUp, Qt::ControlModifier);
        QVERIFY(std::abs(page.WorkingCopy().Points()[0].Y - (before[0].Y + 0.1)) < 1e-9);
        page.UpdateCyclicValues();
        QVERIFY(SaveWidgetShot(page, "PageModel"));

        // "Max" at 10 makes the chart 2.5 times as wide as the scroll box; a box width of 4k + 1
        // gives 10k + 2.5, whose half goes down to the even neighbour.
        page.findChild<QSlider*>("TrBModelChartMaxX")->setValue(10);
        bool half = false;
        for (int k = 0; k < 12 && !half; ++k) {
            page.PnlPage()->resize(page.PnlPage()->width() + 1, page.PnlPage()->height());
            QCoreApplication::processEvents();
            const int box = chart->ScrollBox()->viewport()->width();
            half = box % 4 == 1;
            QCOMPARE(chart->Chart()->width(), static_cast<int>(RoundHalfEven(box * 2.5)));
        }
        QVERIFY(half);
    }

    void aDraggedPointStaysBetweenItsNeighboursAndItsMarkerBlinks() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
        QVERIFY(StoreModel(rig));
        TPageModel page(&rig.logic);
        page.resize(1100, 560);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.UpdateUI(true);
        TCtlModelChart* chart = page.Chart();
        // The blinks' time moves only when the test says so.
        auto now = std::chrono::steady_clock::now();
        chart->SetClock([&now] { return now; });
        TXYPlot* plot = chart->Chart();
        const auto model = page.WorkingCopy().Points();
        // A selected point of an unchanged model leaves edit mode when the focus goes elsewhere.
        chart->Select(4);
        QVERIFY(chart->EditMode());
        page.findChild<QLineEdit*>("EdtModelMove")->setFocus();
        QVERIFY(!chart->EditMode());

        // A blink tick long before the drag.
        page.UpdateCyclicValues();
        now += std::chrono::milliseconds(450);

        // Point 2 (6 ms) dragged far left of point 1 (3 ms) and down: its Tb stops 0.5 ms short of
        // point 1, its Tg follows the mouse, and without automatic saving the variables follow.
        const QPointF from = plot->ValueToPixel(msPoints, {model[2].X, model[2].Y});
        const QPointF to = plot->ValueToPixel(msPoints, {1.0, 5.0});
        Mouse(plot, QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(plot, QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(plot, QEvent::MouseButtonRelease, to, Qt::NoButton);
        const TModelXY moved = page.WorkingCopy().Points()[2];
        QCOMPARE(moved.X, model[1].X + 0.5);
        QVERIFY2(std::abs(moved.Y - 5.0) < 0.3, std::to_string(moved.Y).c_str());
        QCOMPARE(Get(rig, "ModelPoint_2_Tb"), moved.X);
        QVERIFY(Manual(rig));
        QCOMPARE(chart->Selection(), 2);

        // The moved point's marker shows white for a whole blink period, then blinks while the
        // change is unwritten; the gas-map warning's caption blinks with the calculated points.
        const QColor calculated = chart->CalculatedColor();
        QVERIFY(chart->MarkerWhite());
        page.UpdateCyclicValues();
        QVERIFY(chart->MarkerWhite());
        QCOMPARE(chart->GasMapWarningCaption(), QString("Warning!"));
        now += std::chrono::milliseconds(550);
        page.UpdateCyclicValues();
        QVERIFY(!chart->MarkerWhite());
        QCOMPARE(chart->GasMapWarningCaption(), QString(" "));
        QCOMPARE(chart->CalculatedColor(), QColor(Qt::white));
        now += std::chrono::milliseconds(550);
        page.UpdateCyclicValues();
        QVERIFY(chart->MarkerWhite());
        QCOMPARE(chart->GasMapWarningCaption(), QString("Warning!"));
        QCOMPARE(chart->CalculatedColor(), calculated);
    }

    void verificationLocksEditing() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
        QVERIFY(StoreModel(rig));
        TPageModel page(&rig.logic);
        page.resize(1100, 560);
        page.show();
        page.UpdateUI(true);
        Set(rig, "OptionAutoVerifyEnabled", 1);
        Set(rig, "IdlePointIsReady", 1);
        page.UpdateModel(true);
        page.UpdateCyclicValues();
        TCtlModelChart* chart = page.Chart();
        auto* panel = page.findChild<QFrame*>("AdvPanelAutoverify");
        QVERIFY(!panel->isHidden());
        QVERIFY(page.findChild<QLabel*>("AdvLblAutoverify")->text().contains("Drive car in specific rpm range"));
        // Each locked control carries the reason on its overlay, or on the one of the group it sits in.
        for (const char* name : {"GrBModelCalibration", "GrBIdleModel", "BtnModelDefault", "BtnModelFromFile"}) {
            auto* control = page.findChild<QWidget*>(name);
            QVERIFY2(!control->isEnabled(), name);
            QLabel* overlay = nullptr;
            for (QWidget* w = control; w && !overlay; w = w->parentWidget()) overlay = ControlOverlay(w);
            QVERIFY2(overlay, name);
            QCOMPARE(overlay->toolTip(), QString("Auto-Setup verification in progress"));
        }
        // A redraw for the connected device while the verification runs keeps them locked.
        page.UpdateGUIToHardware();
        for (const char* name : {"GrBModelCalibration", "GrBIdleModel", "BtnModelDefault", "BtnModelFromFile"})
            QVERIFY2(!page.findChild<QWidget*>(name)->isEnabled(), name);

        // No key, arrow button or click changes the model.
        const auto before = page.WorkingCopy().Points();
        chart->Select(2);
        Key(page, Qt::Key_Up);
        Key(page, Qt::Key_Insert);
        Key(page, Qt::Key_PageUp);
        QTest::mouseClick(page.findChild<QToolButton*>("BtBModelManualRight"), Qt::LeftButton);
        TXYPlot* plot = chart->Chart();
        const QPointF empty = plot->ValueToPixel(msPoints, {10.0, 25.0});
        QTest::mouseClick(plot, Qt::RightButton, {}, empty.toPoint());
        QCOMPARE(page.WorkingCopy().Points(), before);
        QVERIFY(!Manual(rig));
        QVERIFY(SaveWidgetShot(page, "PageModel_Verification"));

        // The verification over, the controls are enabled and uncovered again.
        Set(rig, "OptionAutoVerifyEnabled", 0);
        page.UpdateModel(false);
        auto* calibration = page.findChild<QWidget*>("GrBModelCalibration");
        QVERIFY(calibration->isEnabled());
        QVERIFY(!ControlOverlay(calibration));
        QVERIFY(!ControlOverlay(page.findChild<QWidget*>("BtnModelDefault")));
    }

    // The trend curves fit the maps the page reads: pressure over Tb as a cubic, petrol and gas
    // each once 15 points are in use, and none while the injection-system changes are sensed or
    // the multiplier is hidden.
    void trendCurvesFitTheMaps() {
        test::LogicRig rig;
        rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
        TPageModel page(&rig.logic);
        TCtlModelChart* chart = page.Chart();
        const TXYPlot* plot = chart->Chart();
        const auto pcol = [](double tb) { return 0.3 + 0.05 * tb + 0.002 * tb * tb - 0.00005 * tb * tb * tb; };
        const auto fill = [&](const char* prefix, const char* count, int n, double from) {
            for (int i = 0; i < n; ++i) {
                const std::string p = Format("%s_%d_", {prefix, i});
                Set(rig, p + "Tb", from + i);
                Set(rig, p + "LocalPcol", pcol(from + i));
            }
            Set(rig, count, n);
        };
        const auto drawn = [&](int series) { return plot->Series(series).points.size(); };
        fill("MapPetrolPoint", "LocalLastPetrolMapPointIdx", 15, 4);
        fill("MapGasPoint", "LocalLastGasMapPointIdx", 14, 5);
        QVERIFY(chart->MultiplierSerieVisible());
        chart->CalculateTrendsX3();
        QCOMPARE(drawn(msTrendPetrol), 15); // 4 .. 18 ms
        for (const QPointF& p : plot->Series(msTrendPetrol).points)
            QVERIFY2(std::abs(p.y() - pcol(p.x())) < 1e-6, std::to_string(p.x()).c_str());
        QCOMPARE(drawn(msTrendGas), 0);
        fill("MapGasPoint", "LocalLastGasMapPointIdx", 15, 5);
        chart->CalculateTrendsX3();
        QCOMPARE(drawn(msTrendGas), 15);
        page.resize(1100, 560);
        page.show();
        QVERIFY(SaveWidgetShot(page, "PageModel_Trends"));

        Set(rig, "OptionAdvInjSysChangesSensing", 1);
        chart->CalculateTrendsX3();
        QCOMPARE(drawn(msTrendPetrol) + drawn(msTrendGas), 0);
        Set(rig, "OptionAdvInjSysChangesSensing", 0);
        chart->CalculateTrendsX3();
        QCOMPARE(drawn(msTrendPetrol), 15);
        page.findChild<QCheckBox*>("AdvChBRightAxis")->click();
        chart->CalculateTrendsX3();
        QCOMPARE(drawn(msTrendPetrol) + drawn(msTrendGas), 0);
    }

    void multiplierOverrideAndRpmBeepFollowThePage() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
        TConfig config(rig.common);
        config.MultiplierOnModel = false;
        rig.logic.SetConfig(&config);
        // The rig outlives this settings object: the logic must not save through it at its end.
        struct ConfigUnset {
            TLogic& logic;
            ~ConfigUnset() { logic.SetConfig(nullptr); }
        } unset{rig.logic};
        TPageModel page(&rig.logic);
        int beeps = 0;
        page.Beep = [&] { ++beeps; };

        // The multiplier curve comes from the program settings and goes back to them.
        page.InitDependencies();
        QVERIFY(!page.MultiplierOnModel());
        QVERIFY(!page.Chart()->Chart()->Series(msMults).visible);
        page.findChild<QCheckBox*>("AdvChBRightAxis")->click();
        QVERIFY(page.Chart()->Chart()->Series(msMults).visible);
        page.CleanDependencies();
        QVERIFY(config.MultiplierOnModel);

        // Shown or left, the page clears the logic's auto-save override; while shown the RPM beep
        // sounds with a warm reducer and the engine in the map's RPM range.
        TDevStateTesk& dev = rig.logic.Setup().Tesk().DevState();
        {
            TVariablesLockGuard lock(VariablesLock());
            dev.Var("MinRpmForMap").SetIntValue(1200);
            dev.Var("MaxRpmForMap").SetIntValue(3000);
            dev.Var("RealRPM").SetIntValue(2000);
        }
        rig.logic.Setup().Tesk().UIState().CopyExtraFromDevState();
        Set(rig, "RealTred", 50);
        for (bool active : {true, false}) {
            rig.logic.SetAutoSaveOverride(true);
            page.SetThreadOptions(active);
            QVERIFY(!rig.logic.AutoSaveOverride());
            QCOMPARE(page.BeepTimer()->isActive(), active);
        }
        page.BeepTick();
        QCOMPARE(beeps, 1);
        Set(rig, "RealTred", 39);
        page.BeepTick();
        QCOMPARE(beeps, 1);

        // The map page's "Sounds for RPM" unchecked: no beep timer on this page either.
        rig.notebook.placements["PageMap"] = INotebook::TPlacement{0, false};
        TPageMap map(&rig.logic);
        map.findChild<QCheckBox*>("ChBRpmMapBeep")->click();
        page.SetThreadOptions(true);
        QVERIFY(!page.BeepTimer()->isActive());
    }

    // "From file...": the model is read at the safe line speed (it may be written next) from a
    // dialog in the data folder, which becomes the file's folder.
    void modelFromFileAtTheSafeLineSpeedFromTheDataFolder() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
        test::RigController rc(rig);
        QVERIFY(rc.controller.DeviceSetFastBaudRate(andReopenPort));
        TPageModel page(&rig.logic, &rc.controller);
        QTemporaryDir dir;
        const std::string path = dir.filePath("model.ddf").toStdString();
        QVERIFY(rig.logic.SaveConfig(path, TSectionNames{snAppCalibrModel, snAppModel}));
        rc.config.SetProgramDataDir("/nowhere/data/");
        rig.ui.filePaths = {path};
        rig.ui.answers = {mrNo};
        page.findChild<QPushButton*>("BtnModelFromFile")->click();
        QCOMPARE(rig.ui.fileDialogs.size(), size_t{1});
        QCOMPARE(rig.ui.fileDialogs[0].request.Folder, std::string("/nowhere/data/"));
        QCOMPARE(rc.controller.DataDir(), dir.path().toStdString() + "/");
        QCOMPARE(rig.manager.ComPort().BaudRate(), comBR9600);
        QCOMPARE(rig.ui.boxes.size(), size_t{1});
        QVERIFY(QString::fromStdString(rig.ui.boxes[0].text).endsWith("Save model to device?"));
        QVERIFY(!rig.manager.ReadingSettingsFromFile());
    }

    // "Set model" from the ribbon on a model the calculation cannot set (too few gas points, or a
    // model without a valid point): the user is told, and neither the model nor the gas map goes.
    void setModelThatCalculatesNothingKeepsTheGasMap() {
        struct Case {
            const char* name;
            bool model;
            std::initializer_list<int> gas;
        };
        for (const Case& c : {Case{"three gas points", true, {2, 2, 4}}, Case{"no model point", false, {2, 2, 4, 4, 6, 6}}}) {
            test::LogicRig rig;
            QVERIFY(rig.Connect());
            rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
            if (c.model) {
                QVERIFY(StoreModel(rig));
            } else {
                for (int i = 0; i < 15; ++i)
                    for (const char* t : {"Tb", "Tg"}) Set(rig, Format("ModelPoint_%d_%s", {i, t}), 65535);
                QVERIFY(rig.logic.Setup().Tesk().WriteModel() && rig.logic.Setup().Tesk().ReadModel());
            }
            Maps(rig, c.gas);
            test::RigControllerLogic controllerLogic(rig);
            TConfig config{rig.common};
            TController controller(controllerLogic, rig.manager, rig.common, config, nullptr);
            TPageModel page(&rig.logic, &controller);
            page.InitDependencies();
            page.show();
            page.UpdateUI(true);
            // A model without points has no "Move" value to show.
            if (!c.model) QCOMPARE(page.findChild<QLineEdit*>("EdtModelMove")->text(), QString("---"));
            const size_t writes = rig.Received(cmdTeskWriteModel);
            const size_t actions = rig.sim.Controller().tesk->actions.size();
            rig.ui.answers = {mrYes};
            controller.Execute("ActCalibrationSetModel");
            QVERIFY2(rig.ui.boxes.size() == 2, c.name);
            QVERIFY2(rig.ui.boxes[1].text.find("the model was not set") != std::string::npos, rig.ui.boxes[1].text.c_str());
            QCOMPARE(rig.Received(cmdTeskWriteModel), writes);
            QCOMPARE(rig.sim.Controller().tesk->actions.size(), actions);
            QCOMPARE(Get(rig, "LocalLastGasMapPointIdx"), static_cast<double>(c.gas.size()));
            page.CleanDependencies();
        }
    }

    void enterUnderAutoSaveWritesAndClearsTheGasMap() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
        QVERIFY(StoreModel(rig));
        TPageModel page(&rig.logic);
        int clears = 0;
        page.SetOnClearGasMap([&] {
            ++clears;
            // As the controller's command: the manual mark goes with the gas map.
            ProgramWrite(rig.UI("LocalModelManualChange"), [](TVariable& v) { v.SetIntValue(0); });
        });
        page.show();
        page.UpdateUI(true);
        rig.logic.SetAutoSaveChanges(true);
        page.Chart()->Select(2);
        const double tg = Get(rig, "ModelPoint_2_Tg");
        Key(page, Qt::Key_Up);
        // Under automatic saving the edit stays in the working copy, and Write / Cancel are offered.
        QCOMPARE(Get(rig, "ModelPoint_2_Tg"), tg);
        QVERIFY(!page.findChild<QFrame*>("AdvPanelAutoSave")->isHidden());
        QVERIFY(Manual(rig));

        // "Auto-Jump" switched on selects the point nearest to the present Tb at once.
        Set(rig, "RealAvgTb", 17.5);
        page.UpdateCyclicValues();
        QCOMPARE(page.Chart()->Selection(), 2);
        page.findChild<QCheckBox*>("AdvChBAutoJump")->click();
        QVERIFY(page.Chart()->AutoJumpEnabled());
        QCOMPARE(page.Chart()->Selection(), 5);
        page.findChild<QCheckBox*>("AdvChBAutoJump")->click();
        QVERIFY(!page.Chart()->AutoJumpEnabled());
        page.Chart()->Select(2);

        // The pending automatic write of the change keeps the mark and the gas map.
        const size_t writes = rig.Received(cmdTeskWriteModel);
        page.WriteQueuedModel();
        QCOMPARE(rig.Received(cmdTeskWriteModel), writes + 1);
        QCOMPARE(clears, 0);
        QVERIFY(Manual(rig));

        // Enter writes the working copy and clears the gas map; the status label shows the write
        // while it runs and is updated after it, as it is for Esc's read.
        QStringList labels;
        rig.logic.SetOnShowStatusLabels([&] {
            labels << QString("%1%2").arg(rig.logic.Manager().WritingSettingsToDevice() ? "W" : "-")
                          .arg(rig.logic.Manager().ReadingSettingsFromDevice() ? "R" : "-");
        });
        page.ActSettingsWriteExecute();
        QCOMPARE(labels, (QStringList{"W-", "--"}));
        QCOMPARE(clears, 1);
        QVERIFY(!Manual(rig));
        QCOMPARE(Get(rig, "ModelPoint_2_Tg"), tg * 1.01);

        labels.clear();
        page.ActSettingsReadExecute();
        QCOMPARE(labels, (QStringList{"-R", "--"}));
        rig.logic.SetOnShowStatusLabels(nullptr);
        // "Default" followed by the automatic write clears it too.
        page.ModelDefault();
        QVERIFY(Manual(rig));
        page.WriteQueuedModel();
        QCOMPARE(clears, 2);
    }

    // The OBD adaptation switch shows (from release "C") only while the OBD module is not
    // compatible; the adaptation labels and the switch name both corrections in their hints.
    void theObdAdaptationSwitchFollowsTheObdModule() {
        for (bool withObd : {false, true}) {
            test::LogicRig rig(withObd ? DeviceAccessoryFactories() : TModuleSetup::TFactories{});
            QVERIFY(rig.Connect());
            const TBaseModule* obd = rig.logic.Setup().OBD();
            QCOMPARE(obd != nullptr && obd->ModuleCompatible(), withObd);
            rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
            TPageModel page(&rig.logic);
            page.show();
            page.UpdateGUIToHardware();
            auto* adaptive = page.findChild<QCheckBox*>("ChBOBDadaptActive");
            QCOMPARE(adaptive->isVisibleTo(&page), !withObd);
            for (QWidget* w : {static_cast<QWidget*>(adaptive), page.findChild<QWidget*>("LblMapAdaptCorr"),
                               page.findChild<QWidget*>("LblOBDAdaptCorrs")})
                QVERIFY(w->toolTip().contains("ZERA") && w->toolTip().contains("EZU"));
        }
    }

    // At the page's designed size, with the verification box and the idle model shown, every
    // caption shows whole in Italian and Greek: the side column takes the room its captions need.
    void everyCaptionShowsWholeAtTheDesignedSizeInEveryLanguage() {
        test::LogicRig rig;
        rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
        TPageModel page(&rig.logic);
        page.resize(796, 407);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        RegisterWithTheFormTranslator(page);
        QStringList cut;
        for (const char* language : {"it", "gr", "en"}) {
            SwitchLanguageLikeTheProgram(rig.logic, language);
            QTest::qWait(50);
            for (const QString& caption : CutCaptions(*page.PnlPage())) cut << QString(language) + ": " + caption;
            QVERIFY(SaveWidgetShot(page, QString("PageModel_designed_%1").arg(language)));
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    // The adaptation hint joins two catalogue texts: a change of language makes it again.
    void theAdaptationHintFollowsTheLanguage() {
        test::LogicRig rig;
        rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
        TPageModel page(&rig.logic);
        page.resize(1100, 560);
        page.show();
        RegisterWithTheFormTranslator(page);
        SwitchLanguageLikeTheProgram(rig.logic, "it");
        const QString italian = QString::fromStdString(Translate("ZERA: map adaptation correction of the gas controller")) + "\n" +
                                QString::fromStdString(Translate("EZU B1/B2: OBD adaptation corrections of the petrol ECU (banks 1 and 2)"));
        QVERIFY(italian.startsWith("ZERA: correzione"));
        for (const char* name : {"ChBOBDadaptActive", "LblMapAdaptCorr", "LblOBDAdaptCorrs"})
            QCOMPARE(page.findChild<QWidget*>(name)->toolTip(), italian);
        QVERIFY(SaveWidgetShot(page, "PageModelItalian"));
        SwitchLanguageLikeTheProgram(rig.logic, "en");
        QVERIFY(page.findChild<QWidget*>("LblMapAdaptCorr")->toolTip().startsWith("ZERA: map adaptation"));
    }

    // Each idle-model up-down shows its point in tenths and a click writes the point.
    void theIdleModelUpDownsEditTheirPoints() {
        test::LogicRig rig;
        rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
        TPageModel page(&rig.logic);
        page.show();
        const char* upDowns[] = {"UpDConfCalIdlePointX1", "UpDConfCalIdlePointY1", "UpDConfCalIdlePointX2", "UpDConfCalIdlePointY2"};
        const char* points[] = {"IdlePoint_0_Tb", "IdlePoint_0_Tg", "IdlePoint_1_Tb", "IdlePoint_1_Tg"};
        for (int k = 0; k < 4; ++k) {
            Set(rig, points[k], 2.5 + k);
            rig.logic.Bindings().ProcessBindingEvents("");
            auto* upDown = page.findChild<QSpinBox*>(upDowns[k]);
            QVERIFY2(upDown, upDowns[k]);
            QCOMPARE(upDown->value(), 25 + 10 * k);
            QTest::keyClick(upDown, Qt::Key_Up);
            QVERIFY2(std::abs(Get(rig, points[k]) - (2.6 + k)) < 1e-9, points[k]);
            QTest::keyClick(upDown, Qt::Key_Down);
            QVERIFY2(std::abs(Get(rig, points[k]) - (2.5 + k)) < 1e-9, points[k]);
        }
    }

    void releaseAGatesTheIdleModel() {
        test::LogicRig rig;
        std::string reply;
        QVERIFY(sim::ApplyControlLine(rig.sim, nullptr, "release controller A", reply));
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageModel"] = INotebook::TPlacement{0, false};
        TPageModel page(&rig.logic);
        page.show();
        page.UpdateGUIToHardware();
        auto* idle = page.findChild<QGroupBox*>("GrBIdleModel");
        // The page's tick redraws the calibration controls: the gate still holds after it.
        for (const bool active : {true, false}) {
            page.UpdateUI(active);
            QVERIFY(!idle->isEnabled());
            QVERIFY(ControlOverlay(idle) && ControlOverlay(idle)->toolTip().contains("Available from version: 4.0B"));
        }
    }
};

TESK_QTEST_MAIN(PageModelTest)
} // namespace PageModel_qtest
#include "PageModel_qtest.moc"

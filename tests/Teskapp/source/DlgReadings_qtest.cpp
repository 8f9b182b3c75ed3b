// The readings dialog on the application logic over the simulated controller: opened and closed
// through the logic (Esc closes it and page edits stay marked as unwritten), the bar rows follow
// the cylinder count, the colours and the RICH / LEAN mark follow the variables, and an older
// controller gates the sensor-input and switch-over readings. Its driver switch shows the
// controller's panel design and LEDs from the first showing.
#include "Application/core/Custom.h"
#include "Application/core/Logic.h"
#include "Application/ui/QtFormFactory.h"
#include "Binding/BindingEngine.h"
#include "Device/Manager.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "QTestMain.h"
#include "RecordingFormFactory.h"
#include "Services/Common.h"
#include "Tesk/TeskModule.h"
#include "Teskapp/DlgReadings.h"
#include "Teskapp/DriverPanel.h"
#include "Teskapp/ReadingsGauges.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/DigitalDisplay.h"
#include "Widgets/ResizeHelper.h"
#include "WidgetShot.h"
#include "ui/QtBoundControl.h"

#include <QAction>
#include <QCheckBox>
#include <QToolButton>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace DlgReadings_qtest {

using namespace tesk;

namespace {

// The logic's factory with the readings dialog registered, and the controller's two actions.
struct DialogRig {
    test::LogicRig rig;
    test::RecordingFormFactory forms{rig.logic};
    QAction offLine{"Off-line"};
    QAction connect{"Connect [Ctrl+R]"};
    int switchPresses = 0;

    DialogRig() {
        offLine.setCheckable(true);
        forms.RegisterForm("TDlgReadings", [this](QWidget* owner) { return new TDlgReadings(rig.logic, owner); });
    }
    // A closed dialog is freed on the event loop: before the logic whose bindings it leaves.
    ~DialogRig() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Shows the dialog; inside the modal loop runs `during` on the open dialog, then Esc.
    void Show(const std::function<void(TDlgReadings&)>& during, bool withSwitch = true) {
        QTimer::singleShot(0, [this, during] {
            TDlgReadings* dialog = LiveReadingsDialog();
            if (!dialog) return;
            if (during) during(*dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        std::function<void(const TSwitchPress&)> handler;
        if (withSwitch) handler = [this](const TSwitchPress&) { ++switchPresses; };
        ShowLiveReadingsDialog(rig.logic, &offLine, &connect, handler);
    }
    void Set(const char* name, double value) {
        ProgramWrite(rig.UI(name), [value](TVariable& v) { v.SetDoubleValue(value); });
    }
};

} // namespace

class DlgReadingsTest : public QObject {
    Q_OBJECT

private slots:
    void opensAndClosesThroughTheLogicAndKeepsTheModifiedMark() {
        DialogRig d;
        QVERIFY(d.rig.Connect());
        d.rig.logic.UIState()->SetModified(true);
        bool wasActiveView = false, modifiedWhileOpen = false;
        QPointer<TDlgReadings> seen;
        d.Show([&](TDlgReadings& dialog) {
            seen = &dialog;
            wasActiveView = d.rig.logic.ActiveView() == &dialog;
            modifiedWhileOpen = d.rig.logic.UIState()->Modified();
            QCOMPARE(dialog.findChild<QLabel*>("LblReadingsStatus")->text(), QString());
            dialog.UpdateCyclicValues();
            QCOMPARE(dialog.findChild<QLabel*>("LblReadingsStatus")->text(), QString("Connected"));
            QCOMPARE(dialog.findChild<QToolButton*>("BtnAutoConnect")->defaultAction(), &d.connect);
        });
        QVERIFY(wasActiveView);
        QVERIFY(modifiedWhileOpen);
        // Esc closed it, and the edits made before it opened are still unwritten.
        QVERIFY(d.rig.logic.UIState()->Modified());
        QVERIFY(!LiveReadingsDialog());
        QVERIFY(!d.rig.logic.ActiveView());
        QTRY_VERIFY(seen.isNull());
    }

    void showingWithoutAFieldThrowsAndLeavesNoDialogBehind() {
        DialogRig d;
        const struct {
            bool offLine, connect, handler;
            const char* message;
        } cases[] = {
            {false, true, true, "TDlgReadings.ActDeviceOffLine cannot be nil"},
            {true, false, true, "TDlgReadings.ActDeviceConnect cannot be nil"},
            {true, true, false, "TDlgReadings.PanelSwitchMouseDown cannot be nil"},
        };
        for (const auto& c : cases) {
            std::function<void(const TSwitchPress&)> handler;
            if (c.handler) handler = [](const TSwitchPress&) {};
            try {
                ShowLiveReadingsDialog(d.rig.logic, c.offLine ? &d.offLine : nullptr, c.connect ? &d.connect : nullptr,
                                       handler);
                QFAIL("no exception");
            } catch (const std::logic_error& e) {
                QCOMPARE(QString(e.what()), QString(c.message));
            }
            QVERIFY(!LiveReadingsDialog());
            QVERIFY(!d.rig.logic.ActiveView());
        }
    }

    void barRowsFollowTheCylinderCountAndShareTheirColumn() {
        DialogRig d;
        QVERIFY(d.rig.Connect());
        d.Show([&](TDlgReadings& dialog) {
            for (TReadingsBar* bar : dialog.findChildren<TReadingsBar*>()) QCOMPARE(bar->Maximum(), 50.0);
            QCOMPARE(dialog.findChildren<TReadingsBar*>().size(), 16);
            for (int cylinders : {4, 6}) {
                d.Set("ConfigCylindersCount", cylinders);
                d.rig.logic.Bindings().ProcessBindingEvents("");
                for (const char* column : {"Tb", "Tg"}) {
                    auto* all = dialog.findChild<QWidget*>(QString("PnlReadings%1All").arg(column));
                    for (int n = 1; n <= 8; ++n) {
                        auto* row = dialog.findChild<QWidget*>(QString("PnlReadings%1%2").arg(column).arg(n));
                        QCOMPARE(row->isVisibleTo(all), n <= cylinders);
                    }
                    auto* first = dialog.findChild<QWidget*>(QString("PnlReadings%1%2").arg(column).arg(1));
                    auto* last = dialog.findChild<QWidget*>(QString("PnlReadings%1%2").arg(column).arg(cylinders));
                    QCOMPARE(first->y(), 0);
                    QCOMPARE(last->geometry().bottom() + 1, all->height());
                }
            }
            // Every value changing at once, as the picture shows it.
            for (int n = 1; n <= 8; ++n) {
                d.Set(("RealTimePetrol_" + std::to_string(n)).c_str(), 2.5 + n);
                d.Set(("RealTimeLPG_" + std::to_string(n)).c_str(), 3.1 + n);
            }
            d.Set("RealRPM", 2450);
            d.rig.logic.Bindings().ProcessBindingEvents("");
            QCOMPARE(dialog.findChild<TRoundGauge*>("GugReadingsRPM")->Value(), 2450.0);
            QCOMPARE(dialog.findChild<TReadingsBar*>("PrBReadingsTg3")->Value(), 6.1);
            dialog.UpdateCyclicValues();
            QVERIFY(SaveWidgetShot(dialog, "DlgReadings"));
        });
    }

    // The dialog's resize helper scales the print with the dialog; the rows it lays out itself
    // keep their own size and font.
    void thePrintFollowsTheDialogsSize() {
        DialogRig d;
        QVERIFY(d.rig.Connect());
        d.Show([&](TDlgReadings& dialog) {
            QVERIFY(dialog.ResizeHelperDlg()->Target() == &dialog);
            auto* row = dialog.findChild<QWidget*>("PnlReadingsTb1");
            const int rowPixels = QFontInfo(row->font()).pixelSize();
            dialog.showNormal();
            dialog.resize(TDlgReadings::kDesignWidth, TDlgReadings::kDesignHeight);
            QTRY_COMPARE(dialog.FontSizes(), (std::array<int, 4>{16, 13, 17, 12}));
            dialog.resize(1250, 775);
            QTRY_COMPARE(dialog.FontSizes(), (std::array<int, 4>{20, 16, 21, 15}));
            QCOMPARE(dialog.findChild<QLabel*>("PnlReadingsTbTitle")->font().pixelSize(), 20);
            QCOMPARE(dialog.findChild<QToolButton*>("BtnReadingsClose")->font().pixelSize(), 15);
            QCOMPARE(QFontInfo(row->font()).pixelSize(), rowPixels);
            QTest::qWait(50); // the layouts' passes at the larger print
            QVERIFY(SaveWidgetShot(dialog, "DlgReadings-enlarged"));
        });
    }

    void sensorInputColourMarksRichAndLean() {
        DialogRig d;
        TVariable& input = d.rig.UI("RealPressureSensorInputValue");
        uint32_t colour = kReadingsRed;
        input.SetOnValueToColor([&colour](TVariable&, TColor& c) { c = colour; });
        d.Show([&](TDlgReadings& dialog) {
            auto* mark = dialog.findChild<QLabel*>("LblEnrichPressSensorInput");
            auto* display = dialog.findChild<TDigitalDisplay*>("DgDReadingsValuePressSensorInput");
            const struct {
                uint32_t colour;
                const char* text;
            } cases[] = {{kReadingsRed, "RICH"}, {kReadingsLime, "LEAN"}, {kReadingsBlue, ""}};
            for (const auto& c : cases) {
                colour = c.colour;
                dialog.UpdateCyclicValues();
                QCOMPARE(mark->text(), QString(c.text));
                QCOMPARE(mark->isVisibleTo(&dialog), *c.text != 0);
                QCOMPARE(display->ColorFill(), c.colour);
            }
        });
    }

    void anOlderControllerGatesTheSensorInputAndSwitchOverReadings() {
        for (char release : {'H', 'K'}) {
            DialogRig d;
            d.rig.sim.Locked([release](sim::Simulator& s) {
                s.Controller().identity.release = release;
                return 0;
            });
            QVERIFY(d.rig.Connect());
            d.Show([&](TDlgReadings& dialog) {
                for (const char* panel : {"PnlPressSensorInputValue", "PnlCalcSwitchTemp"}) {
                    auto* w = dialog.findChild<QWidget*>(panel);
                    QCOMPARE(w->isEnabled(), release >= 'J');
                    if (release < 'J') {
                        QVERIFY(ControlOverlay(w));
                        QVERIFY(ControlOverlay(w)->toolTip().startsWith("Available from version:"));
                        QVERIFY(ControlOverlay(w)->toolTip().endsWith(" 4.0J"));
                    }
                }
            });
        }
    }

    // In the program the dialog's owner is the main window: the switch's bindings must still be
    // refreshed by the dialog's own first showing, with nothing changing meanwhile.
    // The dialog's switch picture moves into its switch panel through the logic, untranslated.
    void theSwitchPictureMovesInThroughTheLogic() {
        DialogRig d;
        bool inItsPanel = false;
        d.Show([&](TDlgReadings& dialog) {
            QWidget* host = dialog.DriverPanel()->PnlBSwitch()->parentWidget();
            inItsPanel = host->objectName() == "PnlBSwitch" && host->window() == &dialog;
        });
        QVERIFY(inItsPanel);
        QCOMPARE(d.forms.calls, std::vector<std::string>{"move PnlBSwitch -> PnlBSwitch"});
    }

    void theSwitchShowsTheControllersDesignAndLedsAtOnce() {
        DialogRig d;
        QWidget window;
        window.setObjectName("FormMain");
        TQtBoundControl::MarkAsMainForm(&window);
        TQtFormFactory owned{d.rig.logic, &window};
        owned.RegisterForm("TDlgReadings", [&d](QWidget* owner) { return new TDlgReadings(d.rig.logic, owner); });
        d.rig.logic.SetFormFactory(&owned);
        QVERIFY(d.rig.Connect());
        // The LEDs as the polling left them (the dialog's showing copies the readings from the
        // device's side), and the RGB panel chosen.
        auto set = [&d](const char* name, int value) {
            for (TVariable* v : {d.rig.logic.Setup().Tesk().DevState().FindVariable(name), &d.rig.UI(name)})
                if (v) ProgramWrite(*v, [value](TVariable& x) { x.SetIntValue(value); });
        };
        set("RealPanelOutputs", 0x02 | 0x04 | 0x08 | 0x40); // levels 0 to 2 and the state LED
        set("DriverPanelType", 4);
        // The main window's tick has long taken these changes.
        d.rig.logic.Bindings().ProcessBindingEvents("");
        // The edition's switch styler colours the dialog's switch picture.
        TCustom custom(Common());
        custom.InitStylers();
        d.rig.logic.SetCustom(&custom);
        bool rgb = false, level1 = false, level3 = true, state = false, styled = false;
        d.Show([&](TDlgReadings& dialog) {
            TCtlDriverPanel* panel = dialog.DriverPanel();
            styled = panel->PanelSwitchStyler() == custom.PanelSwitchStyler() &&
                     panel->PnlBSwitch()->palette().color(QPalette::Window) == ToQColor(custom.PanelSwitchStyler().Color);
            // The design is chosen after the binding pass, once the event loop runs.
            rgb = QTest::qWaitFor([panel] { return panel->Design() == TPanelDesign::RoundRgb; }, 5000);
            level1 = panel->Shape("QvwRgbShpLedStateThreshold1")->State.Shown;
            level3 = panel->Shape("QvwRgbShpLedStateThreshold3")->State.Shown;
            state = panel->Shape("QvwRgbShpLedStateColor")->State.Shown;
            QVERIFY(SaveWidgetShot(dialog, "DlgReadingsSwitchRgb"));
        });
        d.rig.logic.SetFormFactory(&d.forms);
        d.rig.logic.SetCustom(nullptr);
        QVERIFY(styled);
        QVERIFY(rgb);
        QVERIFY(level1);
        QVERIFY(!level3);
        QVERIFY(state);
    }

    void offLineStatusWinsAndTheBoxFollowsItsAction() {
        DialogRig d;
        QVERIFY(d.rig.Connect());
        d.offLine.setChecked(true);
        d.rig.manager.SetOffLineMode(true);
        d.Show([&](TDlgReadings& dialog) {
            dialog.UpdateCyclicValues();
            QCOMPARE(dialog.findChild<QLabel*>("LblReadingsStatus")->text(), QString("OFF-LINE"));
            auto* box = dialog.findChild<QCheckBox*>("ChBReadingsOffline");
            QVERIFY(box->isChecked());
            d.offLine.setChecked(false);
            QVERIFY(!box->isChecked());
            dialog.showMaximized();
            QVERIFY(SaveWidgetShot(dialog, "DlgReadingsMaximised"));
        });
    }
};

TESK_QTEST_MAIN(DlgReadingsTest)
} // namespace DlgReadings_qtest
#include "DlgReadings_qtest.moc"

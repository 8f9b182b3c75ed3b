// The driver panel configuration dialog on the application logic with the simulated controller:
// opened and closed through the logic as its active view, the pages of every panel type, the
// colour picker editing a colour in place, the buttons under automatic writing, the release
// gates, and the saved link of the level colours applied to the device's colours.
#include "LogicRig.h"
#include "ProgramWalk.h"
#include "QTestMain.h"
#include "WidgetShot.h"

#include "Application/core/Config.h"
#include "Model/UserWrite.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskModule.h"
#include "Teskapp/DlgColorSelect.h"
#include "Teskapp/DlgPanelConfig.h"
#include "Teskapp/PanelConfigOpener.h"
#include "Widgets/ResizeHelper.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <thread>

namespace DlgPanelConfig_qtest {

using namespace tesk;

namespace {

class DialogFactory : public IFormFactory {
public:
    TPanelConfigOpener* opener = nullptr;
    int released = 0;
    IForm* NewForm(const std::string& formClass) override {
        return formClass == "TDlgPanelConfig" ? opener->NewForm() : nullptr;
    }
    void Translate(IForm&) override {}
    void UnTranslate(IForm&) override {}
    void Release(IForm& form) override {
        ++released;
        if (auto* o = dynamic_cast<QObject*>(&form)) o->deleteLater();
    }
};

struct Rig {
    Rig() {
        rig.logic.SetFormFactory(&factory);
        factory.opener = &opener;
    }
    // Runs check on the shown dialog, then closes it with Esc.
    void WithDialog(const std::function<void(TDlgPanelConfig&)>& check) {
        QTimer::singleShot(0, [this, check] {
            TDlgPanelConfig* dialog = opener.Dialog();
            QVERIFY(dialog);
            QVERIFY(dialog->isVisible());
            check(*dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        opener.Show();
        // The released dialog goes while the logic it is bound to still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Set(const char* name, int32_t value) {
        ProgramWrite(rig.UI(name), [value](TVariable& v) { v.SetIntValue(value); });
    }
    int32_t Value(const char* name) { return UserWrite(rig.UI(name), [](TVariable& v) { return v.IntValue(); }); }
    void Pass() { rig.logic.Bindings().ProcessBindingEvents(""); }

    test::LogicRig rig;
    TConfig config{rig.common};
    DialogFactory factory;
    TPanelConfigOpener opener{rig.logic, rig.common, &config, {}, nullptr};
};

} // namespace

class DlgPanelConfigTest : public QObject {
    Q_OBJECT
private slots:
    void opensAsTheActiveViewAndEscClosesIt() {
        Rig r;
        QVERIFY(r.rig.Connect());
        UserSetIntValue(r.rig.UI("ConfigGasInjectors"), 6);
        QVERIFY(r.rig.logic.UIState()->Modified());
        bool checked = false;
        r.WithDialog([&](TDlgPanelConfig& d) {
            QCOMPARE(r.rig.logic.ActiveView(), static_cast<IBaseView*>(&d));
            QVERIFY(r.opener.IsOpen());
            QVERIFY(d.Control<QPushButton>("BtnRead")->isVisible());
            QVERIFY(d.Control<QPushButton>("BtnWrite")->isVisible());
            QCOMPARE(d.windowTitle(), QString("Driver's panel configuration"));
            checked = true;
        });
        QVERIFY(checked);
        QVERIFY(!r.opener.IsOpen());
        QCOMPARE(r.rig.logic.ActiveView(), nullptr);
        QCOMPARE(r.factory.released, 1);
        // The settings edited before stay marked as not written.
        QVERIFY(r.rig.logic.UIState()->Modified());
    }

    void showsThePagesOfEveryPanelType() {
        Rig r;
        QVERIFY(r.rig.Connect());
        r.WithDialog([&](TDlgPanelConfig& d) {
            d.resize(1000, 640);
            const struct {
                int32_t type;
                const char* panel;
                const char* buzzer;
                bool dimming, rgb;
                const char* shot;
            } cases[] = {
                {1, "QVX", "QVXQVY", false, false, "DlgPanelConfig_QVX"},
                {2, "QVY", "QVXQVY", false, false, "DlgPanelConfig_QVY"},
                {3, "..QVZ", "QVZQVW", true, false, "DlgPanelConfig_QVZ"},
                {4, "QVWrgb", "QVZQVW", true, true, "DlgPanelConfig_QVWrgb"},
                {5, "..QVWwrls", "QVZQVW", true, true, "DlgPanelConfig_QVWwrls"},
                {130, "Unknown", "Unknown", false, false, "DlgPanelConfig_Unknown"},
            };
            for (const auto& c : cases) {
                r.Set("DriverPanelType", c.type);
                r.Set("PanelRgbColorSchema", 1);
                r.Pass();
                QCOMPARE(d.PageOf("NtBPanelConf"), QString(c.panel));
                QCOMPARE(d.PageOf("NtBBuzzerConf"), QString(c.buzzer));
                QCOMPARE(d.Control<QWidget>("PnlDimmingScale")->isVisibleTo(&d), c.dimming);
                QCOMPARE(d.RgbOptionsShown(), c.rgb);
                QVERIFY(SaveWidgetShot(d, c.shot));
            }
            // The square and round panels' LEDs, lit or not, stand out from the light dialog by their outline.
            for (const char* led : {"QvxShpLedStateThreshold1", "QvxShpLedStateThreshold1Empty", "QvxShpLedStateBlueEmpty",
                                    "QvyShpLedStateThreshold2Empty", "QvyShpLedStateWhite"}) {
                auto* shape = d.Control<TLedShape>(led);
                QVERIFY2(QColor(shape->PenColor() & 0xFF, shape->PenColor() >> 8 & 0xFF, shape->PenColor() >> 16 & 0xFF)
                                 .lightness() < 128,
                         led);
            }
            QCOMPARE(d.Control<QLabel>("LblDriverPanelTypeUnknownValue")->text(), QString("Unknown (130)"));
            QCOMPARE(d.Control<QLabel>("LblBuzzerTypeUnknownValue")->text(), QString("Unknown (130)"));
            // "4 levels" switches the square panel's thresholds.
            r.Set("PanelLowGasLevelIndicMethod", 3);
            r.Pass();
            QCOMPARE(d.PageOf("NtBQvxLedStateThresholds"), QString("4Levels"));
            // "Turn off" hides every state LED of both panels.
            r.Set("OptionPanelLedStateColorDisabled", 1);
            r.Pass();
            for (const char* s : {"QvxShpLedStateRed", "QvxShpLedStateBlue", "QvyShpLedStateOrange", "QvyShpLedStateWhite"})
                QVERIFY2(!d.Control<QWidget>(s)->isVisibleTo(&d), s);
            QCOMPARE(d.Control<QComboBox>("QvxCmBLedStateColor")->currentIndex(), -1);
            r.Set("PanelRgbBrightScale", 30);
            r.Pass();
            QCOMPARE(d.Control<QLabel>("PnlBrightScaleValue")->text(), QString("-30"));
        });
    }

    // Switching to the RGB panel brings its options tab and the dialog grows: it stays centred
    // where it was rather than growing to the right and down.
    void aDialogThatGrowsStaysCentred() {
        Rig r;
        QVERIFY(r.rig.Connect());
        r.WithDialog([&](TDlgPanelConfig& d) {
            r.Set("DriverPanelType", 1);
            r.Pass();
            d.adjustSize();
            d.move(300, 200);
            QCoreApplication::processEvents();
            const QRect before = d.geometry();
            r.Set("DriverPanelType", 4);
            r.Pass();
            QTRY_VERIFY(d.height() > before.height() || d.width() > before.width());
            // Its own growth is its new design size: the print stays, and it does not grow on.
            const QSize grown = d.size();
            QTest::qWait(100);
            QCOMPARE(d.size(), grown);
            QCOMPARE(d.ResizeHelperDlg()->Scales().font, 1.0);
            QVERIFY(SaveWidgetShot(d, "DlgPanelConfig_GrownToRgb"));
            QVERIFY2((d.geometry().center() - before.center()).manhattanLength() <= 2,
                     qPrintable(QString("centre moved from %1,%2 to %3,%4").arg(before.center().x()).arg(before.center().y())
                                    .arg(d.geometry().center().x()).arg(d.geometry().center().y())));
            // The user's enlarging scales the print with it.
            auto* close = d.Control<QWidget>("BtnClose");
            const int print = QFontInfo(close->font()).pixelSize();
            d.resize(grown * 1.25);
            QTRY_COMPARE(d.ResizeHelperDlg()->Scales().font, 1.25);
            QVERIFY(QFontInfo(close->font()).pixelSize() > print);
            QTest::qWait(100);
            QCOMPARE(d.size(), grown * 1.25);
        });
    }

    void colourPickerFollowsEveryColourAndCancelRestores() {
        Rig r;
        QVERIFY(r.rig.Connect());
        r.WithDialog([&](TDlgPanelConfig& d) {
            r.Set("DriverPanelType", 4);
            r.Pass();
            const int32_t old = r.Value("PanelRgbLedState");
            QTimer::singleShot(0, [&] {
                TDlgColorSelect* picker = TDlgColorSelect::Shown();
                QVERIFY(picker);
                QTest::mouseClick(picker->ColorButton(0), Qt::LeftButton);
                QCOMPARE(r.Value("PanelRgbLedState"), 0x0000FF);
                QTest::mouseClick(picker->ColorButton(8), Qt::LeftButton);
                QCOMPARE(r.Value("PanelRgbLedState"), 0xFF0000);
                QCOMPARE(picker->PnlColorNew()->text(), QString("RGB: (0,0,255)"));
                QVERIFY(SaveWidgetShot(*picker, "DlgColorSelect"));
                QTest::keyClick(picker, Qt::Key_Escape);
            });
            d.EditColor("QvwRgbLblLedStateColor");
            QCOMPARE(r.Value("PanelRgbLedState"), old);

            // A double click confirms; the picker is gone afterwards and edits nothing more.
            QTimer::singleShot(0, [&] { QTest::mouseDClick(TDlgColorSelect::Shown()->ColorButton(4), Qt::LeftButton); });
            d.EditColor("QvwRgbLblLedStateColor");
            QCOMPARE(r.Value("PanelRgbLedState"), 0x00FF00);
            QVERIFY(!TDlgColorSelect::Shown());
            TDlgColorSelect::Instance().SetColorNew(0x123456);
            QCOMPARE(r.Value("PanelRgbLedState"), 0x00FF00);

            // A malfunction cancels the open picker on the next tick: the old colour comes back.
            QTimer::singleShot(0, [&] {
                QTest::mouseClick(TDlgColorSelect::Shown()->ColorButton(11), Qt::LeftButton);
                r.Set("RealSystemStateFlags3", 0x10);
                d.UpdateCyclicValues();
            });
            d.EditColor("QvwRgbLblLedStateColor");
            QCOMPARE(r.Value("PanelRgbLedState"), 0x00FF00);
        });
    }

    // The picker opened on white, its widest caption, in both boxes: neither caption runs to its
    // box's edges.
    void colourPickerCaptionsKeepClearOfTheirBoxes() {
        Rig r;
        QVERIFY(r.rig.Connect());
        r.WithDialog([&](TDlgPanelConfig& d) {
            r.Set("DriverPanelType", 4);
            r.Set("PanelRgbLedState", 0xFFFFFF);
            r.Pass();
            QStringList found;
            QTimer::singleShot(0, [&] {
                TDlgColorSelect* picker = TDlgColorSelect::Shown();
                QVERIFY(picker);
                QCOMPARE(picker->PnlColorNew()->text(), QString("RGB: (255,255,255)"));
                TCutTextFinder finder;
                finder.Look(picker, "DlgColorSelect");
                found = finder.Found;
                QVERIFY(SaveWidgetShot(*picker, "DlgColorSelect_White"));
                QTest::keyClick(picker, Qt::Key_Escape);
            });
            d.EditColor("QvwRgbLblLedStateColor");
            QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        });
    }

    void automaticWritingLeavesStandardAndClose() {
        Rig r;
        QVERIFY(r.rig.Connect());
        r.rig.logic.SetAutoSaveChanges(true);
        r.WithDialog([&](TDlgPanelConfig& d) {
            QVERIFY(!d.Control<QPushButton>("BtnRead")->isVisible());
            QVERIFY(!d.Control<QPushButton>("BtnWrite")->isVisible());
            QVERIFY(d.Control<QPushButton>("BtnStandard")->isVisible());
            QVERIFY(d.Control<QPushButton>("BtnClose")->isVisible());
        });
    }

    // With automatic writing the polling thread writes the dialog's section through its core, and
    // a change reported on that thread marks the Write button on the UI thread.
    void workerWritesThePanelSectionAndMarksWriteOnTheUIThread() {
        Rig r;
        QVERIFY(r.rig.Connect());
        r.rig.logic.SetAutoSaveChanges(true);
        r.WithDialog([&](TDlgPanelConfig& d) {
            const size_t before = r.rig.Received(cmdTeskWriteConfiguration);
            QVERIFY(r.rig.logic.PerformSettingsAction(sbWrite));
            r.rig.Advance(std::chrono::milliseconds(600));
            std::thread worker([&] {
                r.rig.manager.TimerThreadWorkStep();
                TVariablesLockGuard lock(VariablesLock());
                r.rig.logic.UIState()->SetModified(true);
                d.UIStateChange({});
            });
            worker.join();
            QCOMPARE(r.rig.Received(cmdTeskWriteConfiguration), before + 1);
            auto* write = d.Control<QPushButton>("BtnWrite");
            QVERIFY(!write->font().bold());
            QTRY_VERIFY(write->font().bold());
        });
    }

    void releaseGatesDisableWithTheVersionHint() {
        Rig r;
        r.rig.sim.Locked([](sim::Simulator& s) { s.Controller().identity.release = 'H'; });
        QVERIFY(r.rig.Connect());
        r.WithDialog([&](TDlgPanelConfig& d) {
            QVERIFY(!d.Control<QWidget>("TbSPanelConfRgbOptions")->isEnabled());
            QVERIFY(!d.Control<QWidget>("PnlBrightScale")->isEnabled());
            QVERIFY(d.Control<QWidget>("QvxBtnSetAutoCalibrationMode")->isEnabled());
            QVERIFY(d.Control<QWidget>("ChBAutoSwitchToSilenMalf")->isEnabled());
        });
    }

    void savedLinkAppliesToTheDevicesColoursAndQueuesNothing() {
        Rig r;
        QVERIFY(r.rig.Connect());
        r.rig.logic.SetAutoSaveChanges(true);
        // The device keeps user-defined colours, all levels green.
        TModuleTesk& tesk = r.rig.logic.Setup().Tesk();
        UserSetIntValue(r.rig.UI("PanelRgbColorSchema"), 1);
        QVERIFY(tesk.WriteConfiguration({"AppPanel"}));
        r.rig.logic.MarkUIStateVariablesClean();
        r.rig.logic.UIState()->SetModified(false);
        const int32_t green = r.Value("PanelRgbLedLevelG1");
        QCOMPARE(r.Value("PanelRgbLedLevelG4"), green);
        // A stale level 4 in the UI state, which the opening replaces with the device's.
        r.Set("PanelRgbLedLevelG4", 0x0000FF);
        r.config.SelectAllLevelLeds = true;
        r.WithDialog([&](TDlgPanelConfig& d) {
            QVERIFY(d.Core().Linked());
            QVERIFY(d.Control<QToolButton>("QvwRgbSpBSelectAllLevelLeds")->isChecked());
            for (const char* level : {"PanelRgbLedLevelG4", "PanelRgbLedLevelG3", "PanelRgbLedLevelG2", "PanelRgbLedLevelG1"})
                QCOMPARE(r.Value(level), green);
            QVERIFY(!r.rig.logic.UIState()->Modified());
            QVERIFY(!r.rig.manager.PendingSettingsWrite());
        });
    }
};

TESK_QTEST_MAIN(DlgPanelConfigTest)
} // namespace DlgPanelConfig_qtest
#include "DlgPanelConfig_qtest.moc"

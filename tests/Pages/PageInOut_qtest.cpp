// The In/Out page on the application logic against the simulated controller with its analog
// in/out extension: 12 V modes the controller's release lacks are refused with a warning and the
// drop-down goes back, mode 5 shows its threshold, the input readings are coloured rich or lean
// by their types, and off-line the 12 V indicator shows "-".
#include "AIO/ModuleAIO.h"
#include "Application/core/AccessoryHosts.h"
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/PageInOut.h"
#include "QTestMain.h"
#include "Teskapp/core/ReadingsDialogRules.h"
#include "WidgetShot.h"
#include "Widgets/DigitalDisplay.h"
#include "Widgets/Indicators.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

namespace PageInOut_qtest {

using namespace tesk;

namespace {

// Writes through ProgramWrite, not through the UserSet* calls, for values the user did not choose
// on this page.
void Set(test::LogicRig& rig, const std::string& name, double value) {
    ProgramWrite(rig.UI(name), [value](TVariable& v) { v.SetDoubleValue(value); });
}

} // namespace

class PageInOutTest : public QObject {
    Q_OBJECT

    struct Rig : test::LogicRig {
        // The controller's release is chosen per test and set under the simulator's lock before
        // Connect.
        explicit Rig(char release) : test::LogicRig(DeviceAccessoryFactories()) {
            sim.Locked([release](sim::Simulator& s) {
                s.Controller().identity.release = release;
                s.Controller().identity.applicationType = 3;
                s.Controller().identity.supportedModules = 0x03;
                return 0;
            });
            notebook.placements["PageInOut"] = INotebook::TPlacement{4, true};
        }
    };
    struct Page {
        // Shown at the form's designed size, as the other page tests do.
        explicit Page(test::LogicRig& rig) : page(&rig.logic) {
            page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
            page.show();
        }
        TPageInOut page;
        template <class T> T* Get(const char* name) { return page.findChild<T*>(name); }
    };
    // Forces the page's bindings so widgets take up values written directly to the state.
    static void Refresh(test::LogicRig& rig) { rig.logic.Bindings().ForceBindingEvents("PageInOut"); }
    // setCurrentIndex alone does not emit activated, Qt's user-only signal; emitting it by hand
    // stands in for the user's choice, which is what the page handles.
    static void Choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

private slots:
    void modesTheControllerLacksAreRefusedAndPutBack() {
        struct Case {
            char release;
            int mode;
            const char* version;
        };
        // Release G asking for mode 5 and release H asking for mode 6, each with the version the
        // warning must name.
        for (const Case& c : {Case{'G', 5, "4.0H"}, Case{'H', 6, "4.0I"}}) {
            Rig rig(c.release);
            QVERIFY(rig.Connect());
            Page p(rig);
            Refresh(rig);
            auto* mode = p.Get<QComboBox>("CmBAIOOut12VType");
            QCOMPARE(mode->currentIndex(), 0);
            // Drop-down index is mode - 1, so mode 5 is index 4.
            Choose(mode, c.mode - 1);
            // The refused choice leaves the variable at 1 and puts the drop-down back on index 0.
            QCOMPARE(rig.UI("Out12vType").IntValue(), 1);
            QCOMPARE(mode->currentIndex(), 0);
            QVERIFY(!rig.ui.boxes.empty());
            // The warning is the item's text, a blank line, then the required version.
            const std::string expected = mode->itemText(c.mode - 1).toStdString() +
                                         "\r\n\r\nThis option is available from version: " + c.version;
            QCOMPARE(rig.ui.boxes.back().text, expected);
            QVERIFY(p.Get<QWidget>("PnlAIOOut12VParam1")->isHidden());
        }
    }

    void modeFiveIsStoredAndShowsItsThreshold() {
        Rig rig('H');
        QVERIFY(rig.Connect());
        Page p(rig);
        Refresh(rig);
        // Index 4 is mode 5, which release H accepts without a message box.
        Choose(p.Get<QComboBox>("CmBAIOOut12VType"), 4);
        QVERIFY(rig.ui.boxes.empty());
        QCOMPARE(rig.UI("Out12vType").IntValue(), 5);
        // The parameter panel shows only after the bindings run again.
        Refresh(rig);
        QVERIFY(!p.Get<QWidget>("PnlAIOOut12VParam1")->isHidden());
        auto* threshold = p.Get<QComboBox>("CmBAIOOut12VParam1");
        QCOMPARE(threshold->currentText(), QString("50"));
        // Index 6 of the threshold table writes 60.
        Choose(threshold, 6);
        QCOMPARE(rig.UI("Out12vParam1").IntValue(), 60);
        // A stored threshold outside the table leaves the drop-down without a selection.
        Set(rig, "Out12vParam1", 52);
        Refresh(rig);
        QCOMPARE(threshold->currentIndex(), -1);
    }

    void readingsAreColouredRichOrLeanByTheirTypes() {
        Rig rig('K');
        QVERIFY(rig.Connect());
        Page p(rig);
        Set(rig, "AnalogInputType1", 4); // 5 - 0 V: 1.0 V is rich
        Set(rig, "RealAnalogInput1", 1.0);
        Set(rig, "AnalogInputType2", 1); // disabled
        Set(rig, "RealAnalogInput2", 1.0);
        Set(rig, "AnalogInputType3", 3); // 0 - 5 V: 1.0 V is lean
        Set(rig, "RealAnalogInput3", 1.0);
        Set(rig, "Out12vPin", 1);
        Refresh(rig);
        // Cyclic values are taken before the hardware view is updated, and the colours are read
        // after both.
        p.page.UpdateCyclicValues();
        p.page.UpdateGUIToHardware();
        // Input type 4 shows at index 3: index = type - 1, as with the choice of index 2 writing
        // type 3 below.
        QCOMPARE(p.Get<QComboBox>("CmBAIOInputType1")->currentIndex(), 3);
        auto* d1 = p.Get<TDigitalDisplay>("DgDAIORealInput1");
        QCOMPARE(d1->ColorFill(), kReadingsRed);
        QCOMPARE(p.Get<QLabel>("LblAIORealInput1")->text(), QString("RICH"));
        QVERIFY(!p.Get<QLabel>("LblAIORealInput1")->isHidden());
        auto* d2 = p.Get<TDigitalDisplay>("DgDAIORealInput2");
        // The disabled input shows dashes in yellow and hides its rich or lean label.
        QCOMPARE(d2->text(), QString("-----"));
        QCOMPARE(d2->ColorFill(), kReadingsYellow);
        QVERIFY(p.Get<QLabel>("LblAIORealInput2")->isHidden());
        QCOMPARE(p.Get<TDigitalDisplay>("DgDAIORealInput3")->ColorFill(), kReadingsLime);
        QCOMPARE(p.Get<QLabel>("LblAIORealInput3")->text(), QString("LEAN"));
        QVERIFY(p.Get<QWidget>("PnlAIOOutputs")->isHidden());
        QCOMPARE(p.Get<TRoundIndicator>("StIAIOOut12VActive")->Caption(), QString("1"));
        QVERIFY(SaveWidgetShot(p.page, "PageInOut"));

        // The user's input type goes into the variable.
        Choose(p.Get<QComboBox>("CmBAIOInputType2"), 2);
        QCOMPARE(rig.UI("AnalogInputType2").IntValue(), 3);
    }

    void offLineTheIndicatorShowsADashAndEveryModeIsAccepted() {
        // An off-line rig is never connected.
        Rig rig('A');
        rig.manager.SetOffLineMode(true);
        Page p(rig);
        p.page.UpdateGUIToHardware();
        QCOMPARE(p.Get<TRoundIndicator>("StIAIOOut12VActive")->Caption(), QString("-"));
        // Index 5 is mode 6; off-line even release A takes it without a warning.
        Choose(p.Get<QComboBox>("CmBAIOOut12VType"), 5);
        QVERIFY(rig.ui.boxes.empty());
        QCOMPARE(rig.UI("Out12vType").IntValue(), 6);
    }

    void writeCoversTheSettingsAndBothEmulators() {
        Rig rig('K');
        QVERIFY(rig.Connect());
        Page p(rig);
        // A first write must succeed before the change.
        QVERIFY(p.page.SettingsAction(sbWrite, false));
        UserSetIntValue(rig.UI("AnalogInputType4"), 6);
        QVERIFY(p.page.SettingsAction(sbWrite, true));
        // The user's input type must reach the module's device state after the second write.
        QCOMPARE(dynamic_cast<TModuleAIO&>(*rig.logic.Setup().AIO()).DevState().Var("AnalogInputType4").IntValue(), 6);
    }
};

TESK_QTEST_MAIN(PageInOutTest)
} // namespace PageInOut_qtest
#include "PageInOut_qtest.moc"

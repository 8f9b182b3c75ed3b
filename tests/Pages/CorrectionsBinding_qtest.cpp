// The linear corrections control bound to the controller's UI state: headers by release and the
// off-line spreads, values both ways, the enable options, the presets and the Psys buttons.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Pages/CorrectionsBinding.h"
#include "QTestMain.h"
#include "Tesk/TeskUIState.h"
#include "WidgetShot.h"
#include "Widgets/CorrectionRow.h"
#include "Widgets/CtlCorrections.h"

namespace CorrectionsBinding_qtest {

using namespace tesk;

namespace {
// Each stub service reads or records a field of the rig, so a test can flip the authorization or
// the release between calls and then check the beeps, the standard-Psys requests and the pressure
// handed to CalculatePsys.
struct Rig {
    // dev comes before ui because ui is built with it, and members are built in declaration order.
    TDevStateTesk dev{nullptr};
    TUIStateTesk ui{nullptr, dev};
    TBindingEngine engine;
    TCtlCorrections control;
    bool authorized = true;
    std::string release = "K";
    int beeps = 0;
    // -1 marks that CalculatePsys has not been called; the presets test expects it unchanged while
    // unauthorized.
    double calculatedFor = -1;
    int standards = 0;
    // Declared last, the binding is built in the constructor once the services are filled in, and
    // it is destroyed before the control, engine and UI state it was given.
    std::unique_ptr<TCorrectionsBinding> binding;

    Rig() {
        TCorrectionsServices s;
        s.Authorized = [this] { return authorized; };
        s.Release = [this] { return release; };
        // Compatible always answers false, so every test drives the binding as with no compatible
        // controller.
        s.Compatible = [] { return false; };
        s.SetStandardPsys = [this] { ++standards; };
        s.CalculatePsys = [this](double p) { calculatedFor = p; };
        control.SetBeep([this] { ++beeps; });
        binding = std::make_unique<TCorrectionsBinding>(control, engine, ui, s);
    }
    TVariable& V(const std::string& name) const { return *ui.FindVariable(name); }
    void Set(const std::string& name, double value) {
        // Set and SetOn write the way the program does, through ProgramWrite, not as a user edit;
        // the tests Tick or reassign the variables before they read the grids back.
        ProgramWrite(V(name), [value](TVariable& x) { x.SetDoubleValue(value); });
    }
    void SetOn(const std::string& name, bool on) {
        // The named variable must really be a TBoolVariable, as the option flags used here are.
        ProgramWrite(V(name), [on](TVariable& x) { static_cast<TBoolVariable&>(x).SetEnabled(on); });
    }
    // On and Get take the variables' lock because V itself reads without it.
    bool On(const std::string& name) const {
        TVariablesLockGuard lock(VariablesLock());
        return static_cast<TBoolVariable&>(V(name)).Enabled();
    }
    double Get(const std::string& name) const {
        TVariablesLockGuard lock(VariablesLock());
        return V(name).DoubleValue();
    }
    // Tick forces the engine's binding events, carrying pending variable changes into the control.
    void Tick() { engine.ForceBindingEvents(""); }
    TCorrectionRow* Row(TCorrectionCurve c) const { return control.Row(c); }
    // Row 0 of each grid holds the headers and row 1 the values, as the value checks on item(1, …)
    // show.
    QString Header(TCorrectionCurve c, int column) const { return Row(c)->Grid()->item(0, column)->text(); }
};
} // namespace

class CorrectionsBindingTest : public QObject {
    Q_OBJECT
private slots:
    void headersByReleaseAndOffLine()
    {
        Rig rig;
        // Breakpoints run -30, -25, …, so point 18 is -30 + 5 × 18 = 60, the last header under
        // release K.
        for (int i = 0; i < kCorrectionPoints; ++i) rig.Set("CorrTgas_" + std::to_string(i) + "_Range", -30 + 5 * i);
        rig.Set("LocalMapPcolCorrectCount", 10);
        rig.Set("LocalMapPcolCorrectMin", 0.2);
        rig.Set("LocalMapPcolCorrectMax", 1.1);
        rig.Set("LocalMapRpmCorrectCount", 18);
        rig.Set("LocalMapRpmCorrectMin", 500);
        rig.Set("LocalMapRpmCorrectMax", 9000);
        rig.release = "J";
        // Under release J the Tgas row has 20 columns, the last headed ">" instead of a
        // breakpoint.
        rig.binding->RebuildHeader(TCorrectionCurve::Tgas);
        QCOMPARE(rig.Row(TCorrectionCurve::Tgas)->Grid()->columnCount(), 20);
        QCOMPARE(rig.Header(TCorrectionCurve::Tgas, 19), QString(">"));
        rig.release = "K";
        // Back on release K, the size update leaves 19 columns, the last headed with point 18.
        rig.binding->InternalUpdateControlSize_Tgas_Tred(nullptr);
        QCOMPARE(rig.Row(TCorrectionCurve::Tgas)->Grid()->columnCount(), 19);
        QCOMPARE(rig.Header(TCorrectionCurve::Tgas, 18), QString("60"));

        // Assigning the Pcol and Rpm variables turns LocalMapRpmAdvancedView on; after the Tick
        // each row has Count columns whose first and last headers are Min and Max: 10 from 0.2 to
        // 1.1, and 18 from 500 to 9000.
        rig.binding->AssignVariables_Pcol_Rpm();
        QVERIFY(rig.On("LocalMapRpmAdvancedView"));
        rig.Tick();
        QCOMPARE(rig.Row(TCorrectionCurve::Pcol)->Grid()->columnCount(), 10);
        QCOMPARE(rig.Header(TCorrectionCurve::Pcol, 0), QString("0.2"));
        QCOMPARE(rig.Header(TCorrectionCurve::Pcol, 9), QString("1.1"));
        QCOMPARE(rig.Header(TCorrectionCurve::Rpm, 17), QString("9000"));
        // A count beyond the 20 points is held to them.
        rig.Set("LocalMapRpmCorrectCount", 25);
        rig.Tick();
        QCOMPARE(rig.Row(TCorrectionCurve::Rpm)->Grid()->columnCount(), 20);
    }

    void valuesEditsAndEnableOptions()
    {
        Rig rig;
        rig.SetOn("OptionTgasCorrActive", true); // a neighbour bit of the same flag word
        rig.SetOn("OptionTredCorrActive", false);
        rig.Set("CorrTgas_4_Value", -6);
        // Values show in row 1 at their point's column, so CorrTgas_4_Value's -6 lands at (1, 4).
        rig.binding->AssignVariables_Tgas_Tred();
        rig.Tick();
        rig.control.resize(900, 300);
        rig.control.show();
        // The control is shown and exposed so that the isVisible checks below mean something;
        // widgets that were never shown report false.
        QVERIFY(QTest::qWaitForWindowExposed(&rig.control));
        TCorrectionRow* tgas = rig.Row(TCorrectionCurve::Tgas);
        QVERIFY(tgas->Grid()->isVisible());
        QCOMPARE(tgas->Grid()->item(1, 4)->text(), QString("-6"));
        // With its option off, the Tred grid is hidden while its check box stays visible, the way
        // to switch it on.
        QVERIFY(!rig.Row(TCorrectionCurve::Tred)->Grid()->isVisible());
        QVERIFY(rig.Row(TCorrectionCurve::Tred)->CheckBox()->isVisible());

        // The user's typing reaches the variable, clamped.
        tgas->Grid()->setFocus();
        tgas->Grid()->setCurrentCell(1, 2);
        tgas->Grid()->editItem(tgas->Grid()->item(1, 2));
        auto* editor = tgas->Grid()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        // No Enter is sent, so the variable already holds the clamped -99 while the editor is
        // still open.
        QTest::keyClicks(editor, "-150");
        QCOMPARE(rig.Get("CorrTgas_2_Value"), -99.0);

        // Switching an option on through its check box shows the row with its header.
        rig.Row(TCorrectionCurve::Tred)->CheckBox()->click();
        // The click sets the Tred bit and leaves the neighbouring Tgas bit of the same flag word
        // set.
        QVERIFY(rig.On("OptionTredCorrActive"));
        QVERIFY(rig.On("OptionTgasCorrActive"));
        rig.Tick();
        QVERIFY(rig.Row(TCorrectionCurve::Tred)->Grid()->isVisible());
        // The row takes the 19-column size of release K, the rig's default release.
        QCOMPARE(rig.Row(TCorrectionCurve::Tred)->Grid()->columnCount(), 19);
    }

    void presetsAndPsysButtons()
    {
        Rig rig;
        // The last breakpoint is set to 99 so the preset can be seen to leave it alone.
        rig.Set("CorrTgas_19_Range", 99);
        rig.Set("ConfigWorkingPressure", 1.4);
        rig.binding->AssignVariables_Tgas_Tred();
        QPushButton* high = rig.Row(TCorrectionCurve::Tgas)->findChild<QPushButton*>("BtnHighTgasCorr");
        QVERIFY(high);
        // Unauthorized, both buttons only beep: two beeps, no value written and CalculatePsys
        // never called.
        rig.authorized = false;
        high->click();
        rig.Row(TCorrectionCurve::Psys)->findChild<QPushButton*>("BtnCalculatePsysCorr")->click();
        QCOMPARE(rig.beeps, 2);
        QCOMPARE(rig.Get("CorrTgas_0_Value"), 0.0);
        QCOMPARE(rig.calculatedFor, -1.0);

        rig.authorized = true;
        high->click();
        QCOMPARE(rig.Get("CorrTgas_0_Range"), -30.0);
        QCOMPARE(rig.Get("CorrTgas_18_Range"), 80.0);
        QCOMPARE(rig.Get("CorrTgas_19_Range"), 99.0); // the last breakpoint stays
        QCOMPARE(rig.Get("CorrTgas_0_Value"), -15.0);
        QCOMPARE(rig.Get("CorrTgas_1_Value"), -16.0);
        // Point 18 shows 14 and the first header shows -30 without a Tick, so the preset refreshes
        // the grid itself.
        QCOMPARE(rig.Row(TCorrectionCurve::Tgas)->Grid()->item(1, 18)->text(), QString("14"));
        QCOMPARE(rig.Header(TCorrectionCurve::Tgas, 0), QString("-30"));

        rig.Row(TCorrectionCurve::Psys)->findChild<QPushButton*>("BtnCalculatePsysCorr")->click();
        // CalculatePsys receives ConfigWorkingPressure, set to 1.4 above.
        QCOMPARE(rig.calculatedFor, 1.4);
        rig.Row(TCorrectionCurve::Psys)->findChild<QPushButton*>("BtnStandardPsysCorr")->click();
        QCOMPARE(rig.standards, 1);
    }
};

TESK_QTEST_MAIN(CorrectionsBindingTest)
} // namespace CorrectionsBinding_qtest
#include "CorrectionsBinding_qtest.moc"

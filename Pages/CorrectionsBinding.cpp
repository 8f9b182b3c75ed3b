/*
 * Connects the linear corrections control's rows to named variables of the UI state. Each row's
 * enable option is bound both ways to its check box and one way to the row, and its point values
 * one way to its grid. Cell edits and preset buttons go back as user writes. Headers are rebuilt
 * from the points' breakpoints and the release and off-line service answers, and each rebuild ends
 * with a full value refresh. The edit and preset connections exist from construction; the bindings
 * exist only once the host calls the AssignVariables method for its pair of rows.
 */
#include "Pages/CorrectionsBinding.h"

#include <QCheckBox>
#include <QTableWidget>
#include <array>
#include <stdexcept>

#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Tesk/TeskUIState.h"
#include "Widgets/CorrectionRow.h"
#include "Widgets/CtlCorrections.h"
#include "Widgets/core/ReleaseGate.h"
#include "ui/QtBoundControl.h"

namespace tesk {
namespace {
// Wraps a widget in the bound-control adapter that the binding engine takes.
IBoundControl& For(QObject* o) { return *TQtBoundControl::For(o); }

// A missing name throws std::runtime_error, so a misspelt name fails when binding instead of
// binding nothing.
TVariable& Var(const TUIStateTesk& ui, const std::string& name) {
    TVariable* v = ui.FindVariable(name);
    if (!v) throw std::runtime_error("No variable " + name);
    return *v;
}

// The read is taken under the variables' lock so it does not interleave with writes made under
// that lock.
double ReadDouble(const TVariable& v) {
    TVariablesLockGuard lock(VariablesLock());
    return v.DoubleValue();
}

// A bit view's value is its whole flag word: its own bit is its state.
bool ReadOn(const TVariable& v) {
    TVariablesLockGuard lock(VariablesLock());
    // Plain boolean variables report Enabled; any other variable counts as on when its integer is
    // nonzero.
    if (const auto* b = dynamic_cast<const TBoolVariable*>(&v)) return b->Enabled();
    return v.IntValue() != 0;
}

const char* EnableOption(TCorrectionCurve curve) {
    switch (curve) {
    case TCorrectionCurve::Tgas: return "OptionTgasCorrActive";
    case TCorrectionCurve::Tred: return "OptionTredCorrActive";
    case TCorrectionCurve::Pcol: return "OptionPcolCorrActive";
    case TCorrectionCurve::Rpm: return "OptionRpmCorrActive";
    case TCorrectionCurve::Psys: return "OptionPsysCorrActive";
    }
    return "";
}
} // namespace

TCorrectionsBinding::TCorrectionsBinding(TCtlCorrections& control, TBindingEngine& engine, TUIStateTesk& ui,
                                         TCorrectionsServices services, std::string category)
    : FControl(control), FEngine(engine), FUI(ui), FServices(std::move(services)), FCategory(std::move(category)) {
    // The row is the context object, so Qt drops these connections when the row is destroyed.
    for (TCorrectionCurve curve : kCorrectionCurves) {
        TCorrectionRow* row = FControl.Row(curve);
        QObject::connect(row, &TCorrectionRow::valueEdited, row, [this, curve](int point, double value) {
            // A cell edit becomes a user write to that point's Value variable.
            UserSetDoubleValue(Point(curve, point, "Value"), value);
        });
        QObject::connect(row, &TCorrectionRow::presetClicked, row, [this, curve](int button) { Preset(curve, button); });
    }
}

TVariable& TCorrectionsBinding::Point(TCorrectionCurve curve, int index, const char* field) const {
    // With curve key K, point 3 and field Range, the name is CorrK_3_Range; a missing variable
    // throws.
    return Var(FUI, std::string("Corr") + CurveInfo(curve).key + "_" + std::to_string(index) + "_" + field);
}

void TCorrectionsBinding::BindRow(TCorrectionCurve curve) {
    TCorrectionRow* row = FControl.Row(curve);
    const TCorrectionCurveInfo& info = CurveInfo(curve);
    TVariable& option = Var(FUI, EnableOption(curve));
    // A click writes the option, and a change of the option sets the box's Checked state.
    FEngine.Bind(option, For(row->CheckBox()), "Checked", {boReadWrite, boBoolValue}, "OnClick", FCategory);
    // A second, read-only binding on the grid panel turns each change of the option into an enable
    // or disable of the row.
    FEngine.BindReadOnly(option, For(row->findChild<QWidget*>(info.gridPanel)), [this, curve](const TVariableChange& c) {
        EnableChanged(curve, ReadOn(*c.Variable));
    }, FCategory);
    // One binding per point, each redrawing only its own cell.
    for (int i = 0; i < kCorrectionPoints; ++i)
        FEngine.BindReadOnly(Point(curve, i, "Value"), For(row->Grid()), [row, i](const TVariableChange& c) {
            row->SetValue(i, ReadDouble(*c.Variable));
        }, FCategory);
}

void TCorrectionsBinding::AssignVariables_Tgas_Tred() {
    ResetEditingCells_Tgas_Tred();
    for (TCorrectionCurve curve : {TCorrectionCurve::Tgas, TCorrectionCurve::Tred, TCorrectionCurve::Psys}) BindRow(curve);
}

void TCorrectionsBinding::AssignVariables_Pcol_Rpm() {
    // A program write, not a user write, made before the rows are bound.
    ProgramWrite(Var(FUI, "LocalMapRpmAdvancedView"), [](TVariable& v) { v.SetIntValue(1); });
    ResetEditingCells_Pcol_Rpm();
    BindRow(TCorrectionCurve::Pcol);
    TCorrectionRow* pcol = FControl.Row(TCorrectionCurve::Pcol);
    // A new Pcol range rebuilds the Pcol header; in the same way, a new RPM point count rebuilds
    // the Rpm header below.
    FEngine.BindReadOnly(Var(FUI, "LocalMapPcolRange"), For(pcol->findChild<QWidget*>(CurveInfo(TCorrectionCurve::Pcol).gridPanel)),
                         [this](const TVariableChange&) { RebuildHeader(TCorrectionCurve::Pcol); }, FCategory);
    BindRow(TCorrectionCurve::Rpm);
    FEngine.BindReadOnly(Var(FUI, "LocalMapRpmCorrectCount"), For(FControl.Row(TCorrectionCurve::Rpm)->Grid()),
                         [this](const TVariableChange&) { RebuildHeader(TCorrectionCurve::Rpm); }, FCategory);
}

void TCorrectionsBinding::ResetEditingCells_Tgas_Tred() { FControl.ResetEditingCells_Tgas_Tred(); }
void TCorrectionsBinding::ResetEditingCells_Pcol_Rpm() { FControl.ResetEditingCells_Pcol_Rpm(); }

void TCorrectionsBinding::InternalUpdateControlSize_Tgas_Tred(QWidget* control) {
    // A null control rebuilds every row of the pair; any other widget rebuilds only the row whose
    // grid it is, if any.
    for (TCorrectionCurve curve : {TCorrectionCurve::Tgas, TCorrectionCurve::Tred, TCorrectionCurve::Psys})
        if (!control || control == FControl.Row(curve)->Grid()) RebuildHeader(curve);
}

void TCorrectionsBinding::InternalUpdateControlSize_Pcol_Rpm(QWidget* control) {
    for (TCorrectionCurve curve : {TCorrectionCurve::Pcol, TCorrectionCurve::Rpm})
        if (!control || control == FControl.Row(curve)->Grid()) RebuildHeader(curve);
}

void TCorrectionsBinding::RebuildHeader(TCorrectionCurve curve) {
    std::array<double, kCorrectionPoints> ranges{};
    for (int i = 0; i < kCorrectionPoints; ++i) ranges[i] = ReadDouble(Point(curve, i, "Range"));
    // Without a Release service the release check gets empty text; without a Compatible service
    // the settings count as not compatible.
    const bool releaseK = ReleaseAtLeast(FServices.Release ? FServices.Release() : "", "K");
    const bool compatible = FServices.Compatible && FServices.Compatible();
    const auto value = [this](const char* name) { return ReadDouble(Var(FUI, name)); };
    TCorrectionHeader header;
    switch (curve) {
    case TCorrectionCurve::Tgas:
    case TCorrectionCurve::Tred: header = TgasTredHeader(curve, releaseK, ranges); break;
    case TCorrectionCurve::Psys: header = PsysHeader(ranges); break;
    case TCorrectionCurve::Pcol:
        // Unlike the Tgas and Tred headers, the Pcol header takes the negation of the release-K
        // check.
        header = PcolHeader(int(value("LocalMapPcolCorrectCount")), ReadOn(Var(FUI, "OptionEngineTurbo")), !releaseK, compatible,
                            ranges, value("LocalMapPcolCorrectMin"), value("LocalMapPcolCorrectMax"));
        break;
    case TCorrectionCurve::Rpm:
        header = RpmHeader(int(value("LocalMapRpmCorrectCount")), compatible, ranges, int(value("LocalMapRpmCorrectMin")),
                           int(value("LocalMapRpmCorrectMax")));
        break;
    }
    // The values are refreshed after the header is set, so the cells under the new header are
    // filled from their variables.
    FControl.Row(curve)->SetHeader(header);
    RefreshValues(curve);
}

void TCorrectionsBinding::RefreshValues(TCorrectionCurve curve) {
    TCorrectionRow* row = FControl.Row(curve);
    for (int i = 0; i < kCorrectionPoints; ++i) row->SetValue(i, ReadDouble(Point(curve, i, "Value")));
}

void TCorrectionsBinding::EnableChanged(TCorrectionCurve curve, bool enabled) {
    FControl.Row(curve)->SetCurveEnabled(enabled);
    // Only enabling rebuilds the header; disabling only passes the state on to the row.
    if (enabled) RebuildHeader(curve);
}

void TCorrectionsBinding::Preset(TCorrectionCurve curve, int button) {
    // With no Authorized service, or with a false answer, the control beeps and nothing is
    // written.
    if (!FServices.Authorized || !FServices.Authorized()) return FControl.DoBeep();
    if (curve == TCorrectionCurve::Psys) {
        // Button 0 sets the standard Psys curve and button 1 calculates it from the working
        // pressure; each needs its service. Any button ends with a value refresh.
        if (button == 0 && FServices.SetStandardPsys) FServices.SetStandardPsys();
        if (button == 1 && FServices.CalculatePsys) FServices.CalculatePsys(ReadDouble(Var(FUI, "ConfigWorkingPressure")));
        return RefreshValues(curve);
    }
    const auto axis = StandardCorrectionAxis(curve);
    const auto values = CorrectionPreset(curve, static_cast<TCorrectionPreset>(button));
    // When either lookup comes back empty, nothing is written.
    if (!axis || !values) return;
    // Point 19's breakpoint stays: it is the correction above the last one.
    for (int i = 0; i < int(axis->size()); ++i) UserSetDoubleValue(Point(curve, i, "Range"), (*axis)[i]);
    // The header is rebuilt from the new breakpoints before the values are written.
    RebuildHeader(curve);
    for (int i = 0; i < kCorrectionPoints; ++i) UserSetDoubleValue(Point(curve, i, "Value"), (*values)[i]);
    RefreshValues(curve);
}

} // namespace tesk

/*
 * Binds the two-bank corrections map control to the bank maps and options of the UI state. The
 * constructor wires the control's edit, relative, banks and configuration signals to user writes
 * and to optional services. AssignVariables_CorrsMap then creates the read-only bindings that
 * redraw cells, axes, current corrections, captions and the relative mode, and two-way bindings
 * for the three check boxes. The cyclic update moves the operating-point marker over bank 1's axes
 * from live readings, using quantities chosen by bank 1's map type.
 */
#include "Pages/CorrectionsMapBinding.h"

#include <QCheckBox>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>

#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Tesk/TeskCorrections.h"
#include "Tesk/TeskUIState.h"
#include "Widgets/CtlCorrectionsMap.h"
#include "Widgets/core/ReleaseGate.h"
#include "ui/QtBoundControl.h"

namespace tesk {
namespace {
IBoundControl& For(QObject* o) { return *TQtBoundControl::For(o); }

// Runs the read under the variables' lock and returns its result. A call that returns nothing is
// made to return 0 with the comma operator.
template <class Read>
auto Locked(Read&& read) {
    TVariablesLockGuard lock(VariablesLock());
    return read();
}

// A missing name throws std::runtime_error.
TVariable& Var(const TUIStateTesk& ui, const char* name) {
    TVariable* v = ui.FindVariable(name);
    if (!v) throw std::runtime_error(std::string("No variable ") + name);
    return *v;
}

double LiveValue(const TUIStateTesk& ui, TMapQuantity quantity) {
    // Petrol time reads RealAvgTb, RPM reads RealRPM, and every other quantity reads RealPcol.
    const char* name = quantity == TMapQuantity::PetrolTime ? "RealAvgTb" : quantity == TMapQuantity::Rpm ? "RealRPM" : "RealPcol";
    return Locked([&] { return Var(ui, name).DoubleValue(); });
}
} // namespace

TCorrectionsMapBinding::TCorrectionsMapBinding(TCtlCorrectionsMap& control, TBindingEngine& engine, TUIStateTesk& ui,
                                               TCorrectionsServices services, std::string category)
    : FControl(control), FEngine(engine), FUI(ui), FServices(std::move(services)), FCategory(std::move(category)) {
    // The hook answers false when no Authorized service is set.
    FControl.Authorized = [this] { return FServices.Authorized && FServices.Authorized(); };
    QObject::connect(&FControl, &TCtlCorrectionsMap::valueEdited, &FControl, [this](int bank, int row, int column, int value) {
        // Bank 1 writes into bank 1's map; any other bank number writes into bank 2's map.
        const TMapCorrs map = bank == 1 ? ConfigMapCorrsBank1(FUI) : ConfigMapCorrsBank2(FUI);
        UserSetIntValue(map.GetCorrValue(row, column), value);
    });
    QObject::connect(&FControl, &TCtlCorrectionsMap::relativeClicked, &FControl, [this] {
        // Without a RefreshSection service the click refreshes nothing; with one, both banks'
        // value sections are refreshed.
        if (!FServices.RefreshSection) return;
        FServices.RefreshSection(snAppMapCorrsValuesB1);
        FServices.RefreshSection(snAppMapCorrsValuesB2);
    });
    QObject::connect(&FControl, &TCtlCorrectionsMap::banksClicked, &FControl, [this] {
        if (FServices.ShowBanksDialog) FServices.ShowBanksDialog();
    });
    QObject::connect(&FControl, &TCtlCorrectionsMap::configurationClicked, &FControl, [this] {
        if (FServices.ShowMapConfigDialog) FServices.ShowMapConfigDialog();
    });
}

void TCorrectionsMapBinding::AssignVariables_CorrsMap() {
    // The first tab is shown and the operating point cleared before the bindings are made.
    FControl.Tabs()->setCurrentIndex(0);
    FControl.SetOperatingPoint(FControl.Style(), {});
    const TMapCorrs bank1 = ConfigMapCorrsBank1(FUI);
    const TMapCorrs bank2 = ConfigMapCorrsBank2(FUI);

    FEngine.Bind(Var(FUI, "OptionCorrsMapActive"), For(FControl.EnabledBox()), "Checked", {boReadWrite, boBoolValue},
                 "OnClick", FCategory);
    QWidget* gridPanel = FControl.Grid(1)->parentWidget();
    // The control takes every type, but only a type that differs from the one last shown reaches
    // the handler.
    FEngine.BindReadOnly(bank1.CorrsType(), For(gridPanel), [this](const TVariableChange& c) {
        const int type = Locked([&] { return c.Variable->IntValue(); });
        FControl.SetMapType(type);
        // The handler refreshes the whole ranges section, the type among it: only a new type
        // recomputes, else every tick would refresh the ranges again and keep auto-save waiting.
        if (type == FShownType) return;
        FShownType = type;
        // The handler runs under the variables' lock; the comma makes the lambda return 0 so
        // Locked has a value to return.
        Locked([&] { return FUI.MapCorrsTypeChanged(*c.Variable), 0; });
    }, FCategory);

    for (int bank : {1, 2}) {
        const TMapCorrs& map = bank == 1 ? bank1 : bank2;
        QTableWidget* grid = FControl.Grid(bank);
        // Each bank gets kMapSize by kMapSize read-only bindings, and each one redraws a single
        // cell.
        for (int r = 0; r < kMapSize; ++r)
            for (int c = 0; c < kMapSize; ++c)
                FEngine.BindReadOnly(map.GetCorrValue(r, c), For(grid), [this, bank, r, c](const TVariableChange& change) {
                    FControl.SetValue(bank, r, c, Locked([&] { return change.Variable->IntValue(); }));
                }, FCategory);
        // Both banks show bank 1's axis points: the controller has one ranges block.
        for (int i = 0; i < kMapSize; ++i) {
            FEngine.BindReadOnly(bank1.LocalRangeX(i), For(FControl.RowAxis(bank)), [this](const TVariableChange&) { ShowAxes(); },
                                 FCategory);
            FEngine.BindReadOnly(bank1.LocalRangeY(i), For(FControl.ColumnAxis(bank)),
                                 [this](const TVariableChange&) { ShowAxes(); }, FCategory);
        }
        const char* current = bank == 1 ? "RealActualMapCorrsBank1Val" : "RealActualMapCorrsBank2Val";
        // The label is found by its object name, ending in B1 or B2, and it shows the value in its
        // user-formatted text.
        FEngine.BindReadOnly(Var(FUI, current), For(FControl.Panel()->findChild<QWidget*>(QString("LblMapCorrsActualCorrValB%1").arg(bank))),
                             [this, bank](const TVariableChange& c) {
                                 FControl.SetCurrentCorrection(bank, QString::fromStdString(UserReadFormatted(*c.Variable)));
                             }, FCategory);
    }
    for (int bank : {1, 2})
        FEngine.BindReadOnly(Var(FUI, "BankInjectorBits"), For(FControl.Tabs()->widget(bank - 1)), [this, bank](const TVariableChange&) {
            if (FServices.BankCaption) FControl.SetBankCaption(bank, QString::fromStdString(FServices.BankCaption(bank)));
        }, FCategory);
    // The relative mode also rewrites the value cells, whoever changes it.
    FEngine.BindReadOnly(Var(FUI, "LocalMapCorrsRelative"), For(FControl.Panel()), [this](const TVariableChange& c) {
        // Plain boolean variables report Enabled; others count as on when their integer is
        // nonzero.
        FControl.SetRelative(Locked([&] {
            const auto* b = dynamic_cast<const TBoolVariable*>(c.Variable);
            return b ? b->Enabled() : c.Variable->IntValue() != 0;
        }));
    }, FCategory);
    // The same variable is also bound two-way to the check box, so a click writes it and the
    // read-only binding above redraws the cells.
    FEngine.Bind(Var(FUI, "LocalMapCorrsRelative"), For(FControl.RelativeBox()), "Checked", {boReadWrite, boBoolValue},
                 "OnClick", FCategory);
    FEngine.Bind(Var(FUI, "OptionMapCorrsOverlapB2"), For(FControl.OverlapBox()), "Checked", {boReadWrite, boBoolValue},
                 "OnClick", FCategory);
}

void TCorrectionsMapBinding::ShowAxes() {
    const TMapCorrs bank1 = ConfigMapCorrsBank1(FUI);
    QStringList rows, columns;
    for (int i = 0; i < kMapSize; ++i) {
        // Bank 1's X points give the row texts and its Y points give the column texts, both
        // user-formatted.
        rows << QString::fromStdString(UserReadFormatted(bank1.LocalRangeX(i)));
        columns << QString::fromStdString(UserReadFormatted(bank1.LocalRangeY(i)));
    }
    FControl.SetAxisTexts(rows, columns);
}

void TCorrectionsMapBinding::InternalUpdateControlSize_CorrsMap(QWidget* control) { FControl.UpdateControlSize(control); }

void TCorrectionsMapBinding::InternalSetThreadOptions(bool pageActive) { FControl.SetThreadOptions(pageActive); }

void TCorrectionsMapBinding::InternalUpdateCyclicValues_CorrsMap() {
    const TMapCorrs bank1 = ConfigMapCorrsBank1(FUI);
    // A map type with no tracked quantities leaves the marker where it was.
    const auto quantities = MapQuantities(Locked([&] { return bank1.CorrsType().IntValue(); }));
    if (!quantities) return;
    std::array<double, kMapSize> rows{}, columns{};
    // Both axes are read under one lock, so they come from the same state.
    Locked([&] {
        for (int i = 0; i < kMapSize; ++i) {
            rows[i] = bank1.LocalRangeX(i).DoubleValue();
            columns[i] = bank1.LocalRangeY(i).DoubleValue();
        }
        return 0;
    });
    // The style depends on whether an identity exists and on whether the release is at least K;
    // missing services count as false and empty text.
    const TMapStyle style = MapTrackingStyle(FServices.HasIdentity && FServices.HasIdentity(),
                                             ReleaseAtLeast(FServices.Release ? FServices.Release() : "", "K"));
    // Tracking starts from the control's current point and updates it in place before it is set
    // back.
    TMapOperatingPoint point = FControl.OperatingPoint();
    TrackOperatingPoint(style, rows, columns, LiveValue(FUI, quantities->first), LiveValue(FUI, quantities->second), point);
    FControl.SetOperatingPoint(style, point);
}

void TCorrectionsMapBinding::InternalUpdateGUIToHardware_CorrsMap() {
    // A missing Compatible service counts as false, and a missing Release service as empty text.
    FControl.UpdateGUIToHardware(FServices.Compatible && FServices.Compatible(), FServices.Release ? FServices.Release() : "");
}

} // namespace tesk

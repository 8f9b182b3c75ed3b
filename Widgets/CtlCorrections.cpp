/*
 * Builds one correction row per curve in kCorrectionCurves, stacks them in a margin-free vertical
 * layout and stores each row at its curve's enum value, so Row(curve) returns the panel a page
 * moves into its own layout. It also resets the rows' editing state in two groups, and it gives
 * every row one shared beep callback.
 */
#include "Widgets/CtlCorrections.h"

#include <QApplication>
#include <QVBoxLayout>

#include "Widgets/CorrectionRow.h"

namespace tesk {

TCtlCorrections::TCtlCorrections(QWidget* parent) : QWidget(parent) {
    setObjectName("CtlCorrections");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (TCorrectionCurve curve : kCorrectionCurves) {
        auto* row = new TCorrectionRow(curve, this);
        // The index is the curve's enum value, so each curve in kCorrectionCurves must cast to an
        // index below the array's five slots.
        FRows[static_cast<size_t>(curve)] = row;
        layout->addWidget(row);
    }
}

void TCtlCorrections::ResetEditingCells_Tgas_Tred() {
    // Besides Tgas and Tred, this group also resets the Psys row.
    for (TCorrectionCurve curve : {TCorrectionCurve::Tgas, TCorrectionCurve::Tred, TCorrectionCurve::Psys}) Row(curve)->ResetEditing();
}

void TCtlCorrections::ResetEditingCells_Pcol_Rpm() {
    for (TCorrectionCurve curve : {TCorrectionCurve::Pcol, TCorrectionCurve::Rpm}) Row(curve)->ResetEditing();
}

void TCtlCorrections::SetBeep(std::function<void()> beep) {
    FBeep = std::move(beep);
    // Each row receives the callback at this moment, so a row keeps the callback from the latest
    // SetBeep call.
    for (TCorrectionRow* row : FRows) row->Beep = FBeep;
}

void TCtlCorrections::DoBeep() const {
    if (FBeep) FBeep();
    else QApplication::beep();
}

} // namespace tesk

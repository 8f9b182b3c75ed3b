#pragma once
// Ties the linear corrections control's rows to the controller's UI state: the enable options,
// the 20 points' values and breakpoints, the headers by release and off-line spreads, the preset
// and Psys buttons. Each hosting page binds the rows it took: the corrections page Tgas, Tred
// and Psys, the map page Pcol and Rpm.
#include <string>

#include "Pages/CorrectionsServices.h"
#include "Widgets/core/LinearCorrections.h"

class QWidget;

namespace tesk {

class TBindingEngine;
class TCtlCorrections;
class TUIStateTesk;
class TVariable;

class TCorrectionsBinding {
public:
    // category: the hosting page's name, which its binding passes go by.
    TCorrectionsBinding(TCtlCorrections& control, TBindingEngine& engine, TUIStateTesk& ui, TCorrectionsServices services,
                        std::string category = {});

    void AssignVariables_Tgas_Tred();
    void AssignVariables_Pcol_Rpm();
    void ResetEditingCells_Tgas_Tred();
    void ResetEditingCells_Pcol_Rpm();
    // Rebuilds the header of the row whose grid is control (of every row of the pair for null).
    void InternalUpdateControlSize_Tgas_Tred(QWidget* control);
    void InternalUpdateControlSize_Pcol_Rpm(QWidget* control);

    // The row's header from the breakpoints, the release and the off-line settings.
    void RebuildHeader(TCorrectionCurve curve);
    // Every value cell of the row from its variables.
    void RefreshValues(TCorrectionCurve curve);

private:
    void BindRow(TCorrectionCurve curve);
    void EnableChanged(TCorrectionCurve curve, bool enabled);
    void Preset(TCorrectionCurve curve, int button);
    TVariable& Point(TCorrectionCurve curve, int index, const char* field) const;

    TCtlCorrections& FControl;
    TBindingEngine& FEngine;
    TUIStateTesk& FUI;
    TCorrectionsServices FServices;
    std::string FCategory;
};

} // namespace tesk

#pragma once
// Ties the corrections map control to the controller's UI state: both banks' values, bank 1's
// map type and axis points (shown for both banks), the current corrections, the bank captions
// and the three options; writes the user's edits back and follows the live operating point.
// The hosting page forwards its operations to the Internal... members.
#include <string>

#include "Pages/CorrectionsServices.h"
#include "Widgets/core/CorrectionsMap.h"

class QWidget;

namespace tesk {

class TBindingEngine;
class TCtlCorrectionsMap;
class TUIStateTesk;

class TCorrectionsMapBinding {
public:
    // category: the hosting page's name, which its binding passes go by.
    TCorrectionsMapBinding(TCtlCorrectionsMap& control, TBindingEngine& engine, TUIStateTesk& ui,
                           TCorrectionsServices services, std::string category = {});

    void AssignVariables_CorrsMap();
    void InternalUpdateControlSize_CorrsMap(QWidget* control);
    void InternalSetThreadOptions(bool pageActive);
    void InternalUpdateCyclicValues_CorrsMap();
    void InternalUpdateGUIToHardware_CorrsMap();
    void InternalUpdateControlColors_CorrsMap() {}

private:
    void ShowAxes();

    TCtlCorrectionsMap& FControl;
    TBindingEngine& FEngine;
    TUIStateTesk& FUI;
    TCorrectionsServices FServices;
    std::string FCategory;
    int FShownType = -1; // the map type whose ranges were last recomputed
};

} // namespace tesk

#pragma once
// The controller's UI-side variable list: the twins of every device-side variable, in the same
// order (the same constructor creates them), followed by the variables the UI side alone has:
// the named bit views over the option and flag bytes, the program-side values, the colours of
// the RGB panel replica and the values derived from the device side after each copy.
// The pages read and write this list; the worker only copies into it.
#include <array>
#include <atomic>
#include <functional>
#include <vector>

#include "Tesk/TeskDevState.h"
#include "Tesk/TeskReadingsBlock.h"

namespace tesk {

class TGlobalUIState;

class TUIStateTesk : public TDevStateTesk {
public:
    // parent: the logic's global UI state (may be null in tests); devState: the twin list.
    TUIStateTesk(TGlobalUIState* parent, TDevStateTesk& devState);

    TDevStateTesk& DevState() const { return *FDevState; }
    // The device-side list copied from; the same list again does nothing.
    void SetDevState(TDevStateTesk& devState);

    void Merge(bool devStateOnly) override;
    // Values derived from the device side after each copy, under the variables' lock: the saved
    // model, the total work time, the map-collecting RPM range and the RPM-driven gas thresholds.
    void CopyExtraFromDevState() override;

    // Binding handler of the bank-1 corrections-map type: the display formats of both banks'
    // local ranges follow the type (its low 7 bits); types 1 to 6 then recompute and refresh the
    // ranges, any other type changes nothing.
    void MapCorrsTypeChanged(TVariable& variable);
    // After-change of ConfigPressureSensorInputType: the input reading's text depends on it.
    void PressureSensorInputTypeOnAfterChange(TVariable* sender);

    // The bank-2 view of a cylinder; the low 7 bits select 1..8, anything else is a programming
    // error (std::out_of_range).
    TBoolByteVariable& GetOptionBank2Injector(int cylinder) const;
    // A copy of saved model point 0..14 (low 7 bits), (65535, 65535) past the last valid one.
    TeskModelPoint GetOriginalModel(int index) const;
    // Index of the last valid saved point, -1 when none is.
    int OriginalModelLastIdx() const;
    // True while the engine speed lies in the map-collecting RPM range.
    bool RpmBaseMapBeep() const { return FRpmBaseMapBeep.load(); }

    // Installed with the map corrections: recomputes both banks' local range values.
    std::function<void()> UpdateMapCorrsLocalValues;
    // Installed by the application logic: refreshes the variables of a section of a list that
    // are bound to controls (with notify, their bindings are redrawn). Unset, every variable of
    // the section is refreshed with notification.
    std::function<void(TVariableList& list, bool notify, TSectionName section)> RefreshVariables;

private:
    void DataModuleCreate();
    void FindDevModel();
    void FindExtraMarks();

    TDevStateTesk* FDevState;
    // The device side's model points, found once per device-side list: read after every copy.
    std::array<const TVariable*, kTeskModelPoints> FDevModelTb{};
    std::array<const TVariable*, kTeskModelPoints> FDevModelTg{};
    // The other device-side values the copy derives from, found with the model points.
    const TVariable* FDevRealRPM = nullptr;
    const TVariable* FDevMinRpmForMap = nullptr;
    const TVariable* FDevMaxRpmForMap = nullptr;
    const TVariable* FDevRealRpmInt = nullptr;
    const TVariable* FDevGasInjInterval = nullptr;
    const TVariable* FDevGasInjHysteresis = nullptr;
    // This list's values the copy reads and writes, found once when it is made.
    TVariable* FWorkTimeOnPetrol = nullptr;
    TVariable* FWorkTimeOnGas = nullptr;
    TVariable* FTotalWorkTime = nullptr;
    TVariable* FRealRpmInt = nullptr;
    TVariable* FGasInjOnTb = nullptr;
    TVariable* FGasInjOffTb = nullptr;
    // The section marks of the saved model's points and of the other values the copy reads or
    // writes, and the change counts taken before it last derived each part (0: at the next copy).
    std::vector<const TChangeMark*> FModelMarks;
    std::vector<const TChangeMark*> FReadingMarks;
    uint64_t FModelDerivedAt = 0;
    uint64_t FReadingsDerivedAt = 0;
    std::array<TBoolByteVariable*, 8> FOptionBank2Injector{};
    std::array<TeskModelPoint, 15> FOriginalModel{};
    int FOriginalModelLastIdx = -1;
    std::atomic<bool> FRpmBaseMapBeep{false};
};

} // namespace tesk

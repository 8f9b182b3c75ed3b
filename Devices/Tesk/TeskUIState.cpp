#include "TeskUIState.h"

#include "DevState.h"

namespace tesk {

TUIStateTesk::TUIStateTesk(TGlobalUIState* parent, TDevStateTesk& devState)
    : TDevStateTesk(parent), FDevState(devState) {
    // UI-only variables follow the twins here.
}

void TUIStateTesk::Merge(bool devStateOnly) { TBaseDevState::Merge(devStateOnly, FDevState, *this); }

void TUIStateTesk::CopyExtraFromDevState() {
    const TDevStateTesk& d = FDevState;
    Var("LocalTotalWorkTime").SetIntValue(Var("RealWorkTimeOnPetrol").IntValue() + Var("RealWorkTimeOnGas").IntValue());
    // The RPM-driven gas injection thresholds, from the device side's period and settings.
    const double rpmInt = d.Var("RealRpmInt").DoubleValue();
    const double interval = d.Var("GasInjFromRpmInterval").IntValue();
    const double hysteresis = d.Var("GasInjFromRpmHysteresis").IntValue();
    Var("LocalDriveGasInjFromRPMonTb").SetDoubleValue(rpmInt - interval * rpmInt / 100);
    Var("LocalDriveGasInjFromRPMoffTb").SetDoubleValue(Var("RealRpmInt").DoubleValue() -
                                                        (interval + hysteresis) * rpmInt / 100);
}

} // namespace tesk

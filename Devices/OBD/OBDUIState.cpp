#include "OBD/OBDUIState.h"

namespace tesk {

TUIStateOBD::TUIStateOBD(TGlobalUIState* parent, TDevStateOBD& devState)
    : TDevStateOBD(parent), FDevState(&devState)
{
    FAutoClrErrsFlags = &Var("OBDAutoClrErrsFlags");
    FConnectionStatus = NewVariable<TByteVariable>(kLocal, MakeVariableName(snLocal, "OBDConnectionStatus"));
    auto* active = NewVariable<TBoolByteVariable>(MakeVariableName(snLocal, "LocalOBDAutoClrErrsActive"));
    active->SetVarDesc("CLR*");
    active->SetVarHint("Automatically clear OBD errors");
    FAutoClrErrsActive = active;
    FACEinfoInProgress = NewVariable<TBoolByteVariable>(kLocal, MakeVariableName(snLocal, "OBDACEinfoInProgress"));
    FACEinfoNotice = NewVariable<TBoolByteVariable>(kLocal, MakeVariableName(snLocal, "OBDACEinfoNotice"));
    FACEinfoWarning = NewVariable<TBoolByteVariable>(kLocal, MakeVariableName(snLocal, "OBDACEinfoWarning"));
}

void TUIStateOBD::Merge(bool devStateOnly) { TBaseDevState::Merge(devStateOnly, *FDevState, *this); }

void TUIStateOBD::CopyExtraFromDevState()
{
    TVariablesLockGuard lock(VariablesLock());
    RefreshGatedTexts();
    FConnectionStatus->SetIntValue(OBDSystemConnectionStatus());
}

} // namespace tesk

#pragma once
// The controller's UI-side variable list: the twins of every device-side variable, in the same
// order (the same constructor creates them), followed by the variables the UI side alone has.
// The pages read and write this list; the worker only copies into it.
#include "TeskDevState.h"

namespace tesk {

class TGlobalUIState;

class TUIStateTesk : public TDevStateTesk {
public:
    // parent: the logic's global UI state (may be null in tests); devState: the twin list.
    TUIStateTesk(TGlobalUIState* parent, TDevStateTesk& devState);

    TDevStateTesk& DevState() const { return FDevState; }

    void Merge(bool devStateOnly) override;
    // Values derived from the device side after each copy.
    void CopyExtraFromDevState() override;

private:
    TDevStateTesk& FDevState;
};

} // namespace tesk

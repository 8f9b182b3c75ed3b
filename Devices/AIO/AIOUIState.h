#pragma once
// The analog in/out extension's UI-side variable list: the twins of every device-side variable
// (the same constructor creates them), the program-side values of the in/out pages, and the
// ordering rule that keeps each emulator's model points non-decreasing while the user edits them.
#include <atomic>

#include "AIO/AIODevState.h"

namespace tesk {

class TGlobalUIState;

class TUIStateAIO : public TDevStateAIO {
public:
    // parent: the logic's global UI state (may be null in tests); devState: the twin list.
    TUIStateAIO(TGlobalUIState* parent, TDevStateAIO& devState);

    TDevStateAIO& DevState() const { return *FDevState; }
    void Merge(bool devStateOnly) override;

    // Set while the module replaces a whole set of model points of emulator 1 or 2, so that the
    // ordering rule does not interfere. Counted: overlapping replacements on two threads do not
    // clear each other's mark.
    bool Lam1EmuRangeChanging() const { return LamEmuRangeChanging(1); }
    bool Lam2EmuRangeChanging() const { return LamEmuRangeChanging(2); }
    bool LamEmuRangeChanging(int emulator) const;
    class TRangeChangingScope {
    public:
        TRangeChangingScope(TUIStateAIO& state, int emulator);
        ~TRangeChangingScope();
        TRangeChangingScope(const TRangeChangingScope&) = delete;
        TRangeChangingScope& operator=(const TRangeChangingScope&) = delete;

    private:
        std::atomic<int>& FCounter;
    };

    // True while the calling thread copies device values into this list (or clears it): such
    // changes show what the device holds and are not the user's edits.
    bool CopyingFromDevice() const;
    // Marks the calling thread's copies into this list that bypass the global UI state.
    class TDeviceCopyScope {
    public:
        explicit TDeviceCopyScope(const TUIStateAIO& state);
        ~TDeviceCopyScope();
        TDeviceCopyScope(const TDeviceCopyScope&) = delete;
        TDeviceCopyScope& operator=(const TDeviceCopyScope&) = delete;
    };

private:
    void ModelPointChanged(TVariable* sender);

    TGlobalUIState* FParentUIState;
    TDevStateAIO* FDevState;
    std::atomic<int> FRangeChanging[2]{};
};

} // namespace tesk

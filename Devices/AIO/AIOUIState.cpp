/*
 * Implements the UI-side AIO list: it adds local variables to the ones TDevStateAIO creates, and
 * it clamps each user edit of a model point's X or Y between that point's neighbours on the same
 * axis. Two marks suspend the clamping. One is a per-emulator atomic counter that
 * TRangeChangingScope raises while a whole set of points is replaced. The other is a thread-local
 * stack that TDeviceCopyScope fills, or the parent's PreventModifications, while device values are
 * copied in.
 */
#include "AIO/AIOUIState.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "Tesk/TeskDevState.h"

namespace tesk {

namespace {

// The UI states whose device copies the calling thread runs outside a global UI state.
thread_local std::vector<const TUIStateAIO*> tCopying;

// Maps emulator 1 to index 0 and emulator 2 to index 1 of FRangeChanging. Any other number throws
// std::out_of_range, so callers never index past the two counters.
size_t EmulatorIndex(int emulator) {
    if (emulator != 1 && emulator != 2) throw std::out_of_range("Lambda emulator " + std::to_string(emulator));
    return static_cast<size_t>(emulator - 1);
}

} // namespace

TUIStateAIO::TUIStateAIO(TGlobalUIState* parent, TDevStateAIO& devState)
    : TDevStateAIO(parent), FParentUIState(parent), FDevState(&devState) {
    auto local = [this](auto* v, const char* desc = "", const char* hint = "") {
        SetTexts(*v, desc, hint);
        return v;
    };
    local(NewVariable<TBoolByteVariable>(kLocal, MakeVariableName(snLocal, "LocalPanelLambdaInputActive")), "LAM*",
          "Lambda on driver's panel");
    // Creates three local variables per map, for example LocalLam1RectangularSelCol,
    // LocalLam1RectangularSelRow and LocalLam1RectangularSelThreshold in volts.
    for (const char* lam : {"Lam1", "Lam2"}) {
        const std::string prefix = std::string("Local") + lam + "Rectangular";
        local(NewVariable<TIntVariable>(kLocal, MakeVariableName(snLocal, prefix + "SelCol")));
        local(NewVariable<TIntVariable>(kLocal, MakeVariableName(snLocal, prefix + "SelRow")));
        local(NewVariable<TSingleVariable>(kLocal, MakeVariableName(snLocal, prefix + "SelThreshold"), "V"));
    }
    for (int e = 1; e <= 2; ++e)
        for (int p = 0; p < kAIOModelPoints; ++p) {
            const TLamEmuModelPoint& point = GetLamEmuModelPoints(e, p);
            point.X().SetOnAfterChange(BindHandler<&TUIStateAIO::ModelPointChanged>(this));
            point.Y().SetOnAfterChange(BindHandler<&TUIStateAIO::ModelPointChanged>(this));
        }
}

void TUIStateAIO::Merge(bool devStateOnly) { TBaseDevState::Merge(devStateOnly, *FDevState, *this); }

bool TUIStateAIO::LamEmuRangeChanging(int emulator) const { return FRangeChanging[EmulatorIndex(emulator)].load() > 0; }

TUIStateAIO::TRangeChangingScope::TRangeChangingScope(TUIStateAIO& state, int emulator)
    : FCounter(state.FRangeChanging[EmulatorIndex(emulator)]) {
    ++FCounter;
}

TUIStateAIO::TRangeChangingScope::~TRangeChangingScope() { --FCounter; }

// The scopes are locals, so they are destroyed in reverse order of construction, and pop_back
// removes the entry this scope pushed.
TUIStateAIO::TDeviceCopyScope::TDeviceCopyScope(const TUIStateAIO& state) { tCopying.push_back(&state); }
TUIStateAIO::TDeviceCopyScope::~TDeviceCopyScope() { tCopying.pop_back(); }

bool TUIStateAIO::CopyingFromDevice() const {
    if (std::find(tCopying.begin(), tCopying.end(), this) != tCopying.end()) return true;
    return FParentUIState && FParentUIState->PreventModifications();
}

// A copy from the device shows exactly what the device holds: the rule serves the user's edits.
void TUIStateAIO::ModelPointChanged(TVariable* sender) {
    if (!sender || CopyingFromDevice()) return;
    for (int e = 1; e <= 2; ++e)
        for (int p = 0; p < kAIOModelPoints; ++p) {
            const TLamEmuModelPoint& point = GetLamEmuModelPoints(e, p);
            const bool isX = sender == &point.X();
            if (!isX && sender != &point.Y()) continue;
            // While the module replaces this emulator's points, the neighbours may still hold old
            // values, so clamping against them would bend the new ones.
            if (LamEmuRangeChanging(e)) return;
            auto axis = [&](int index) -> TDoubleVariable& {
                const TLamEmuModelPoint& other = GetLamEmuModelPoints(e, index);
                return isX ? other.X() : other.Y();
            };
            // Clamps the value between the neighbours on the same axis. With X values 0, 2.5 and
            // 5, a user's 6 for the middle point becomes max(6, 0) = 6 and then min(6, 5) = 5. An
            // end point has only one neighbour.
            double value = sender->DoubleValue();
            if (p > 0) value = std::max(value, axis(p - 1).DoubleValue());
            if (p < kAIOModelPoints - 1) value = std::min(value, axis(p + 1).DoubleValue());
            if (value != sender->DoubleValue()) sender->SetDoubleValue(value);
            return;
        }
}

} // namespace tesk

#include "Model/VariableList.h"

#include "Services/Format.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>

namespace tesk {

namespace {
std::atomic<uint64_t> gListSerial{0};
} // namespace

TVariableList::TVariableList() : FSerial(gListSerial.fetch_add(1) + 1) {}

TVariableList::~TVariableList() {
    // Later variables may be bit views of earlier ones: free them first.
    FVariablesList.clear();
    while (!FOwned.empty()) FOwned.pop_back();
}

void TVariableList::SetOwnsObjects(bool value) {
    if (value == FOwnsObjects) return;
    if (!FVariablesList.empty()) throw EVariableError("Unable to change OwnsObjects, the list is not empty");
    FOwnsObjects = value;
}

TVariable* TVariableList::GetVariable(int index) const {
    if (index < 0 || index >= VariableCount())
        throw std::out_of_range(Format("Variable index (%d) out of range (count %d)", {index, VariableCount()}));
    return FVariablesList[static_cast<size_t>(index)];
}

void TVariableList::AppendChecked(TVariable* variable, bool& alreadyThere) {
    alreadyThere = false;
    const auto it = FIndexByName.find(variable->Name());
    if (it != FIndexByName.end()) {
        if (FVariablesList[static_cast<size_t>(it->second)] == variable) {
            alreadyThere = true;
            return;
        }
        throw EVariableError(Format("%s named \"%s\" already exists", {variable->ClassName(), variable->Name()}));
    }
    const int index = VariableCount();
    FVariablesList.push_back(variable);
    FIndexByName.emplace(variable->Name(), index);
    FIndexByObject.emplace(variable, index);
    auto& positions = FIndexBySection[variable->Section()];
    if (positions.empty()) FSectionMarks.push_back(&variable->SectionMark());
    positions.push_back(index);
}

uint64_t TVariableList::ChangeStamp() const {
    uint64_t stamp = 0;
    for (const TChangeMark* mark : FSectionMarks) stamp = std::max(stamp, mark->load());
    return stamp;
}

void TVariableList::Add(std::unique_ptr<TVariable> variable) {
    if (!variable) throw std::invalid_argument("TVariableList::Add: no variable");
    if (!FOwnsObjects) throw std::logic_error("TVariableList::Add: this list does not own its variables");
    bool alreadyThere = false;
    AppendChecked(variable.get(), alreadyThere);
    if (!alreadyThere) FOwned.push_back(std::move(variable));
    else variable.release(); // the list owns it already
}

void TVariableList::Add(TVariable* variable) {
    if (!variable) throw std::invalid_argument("TVariableList::Add: no variable");
    bool alreadyThere = false;
    if (FOwnsObjects && FIndexByObject.find(variable) == FIndexByObject.end())
        throw std::logic_error("TVariableList::Add: an owning list takes variables only through NewVariable");
    AppendChecked(variable, alreadyThere);
}

void TVariableList::Append(const TVariableList& other, int startIdx, int endIdx) {
    if (endIdx < 0) endIdx = other.VariableCount();
    endIdx = std::min(endIdx, other.VariableCount());
    for (int i = std::max(startIdx, 0); i < endIdx; ++i) Add(other.FVariablesList[static_cast<size_t>(i)]);
}

void TVariableList::MarkAllVariablesClean() {
    for (TVariable* v : FVariablesList) v->SetDirty(false);
}

TVariable* TVariableList::FindVariable(std::string_view name) const {
    // Names are unique, so the lookup finds what a backward search would.
    const auto it = FIndexByName.find(name);
    return it == FIndexByName.end() ? nullptr : FVariablesList[static_cast<size_t>(it->second)];
}

int TVariableList::IntValueOf(std::string_view name, int fallback) const {
    const TVariable* v = FindVariable(name);
    return v ? v->IntValue() : fallback;
}

double TVariableList::DoubleValueOf(std::string_view name, double fallback) const {
    const TVariable* v = FindVariable(name);
    return v ? v->DoubleValue() : fallback;
}

int TVariableList::IndexOf(const TVariable* variable) const {
    const auto it = FIndexByObject.find(variable);
    return it == FIndexByObject.end() ? -1 : it->second;
}

TVariable* TVariableList::FindParallelVariable(const TVariableList& other, const TVariable* variable) const {
    const int i = IndexOf(variable);
    if (i < 0 || i >= other.VariableCount()) return nullptr;
    return other.FVariablesList[static_cast<size_t>(i)];
}

bool TVariableList::SameRawData(const TVariableList& other, const TVariable* variable) const {
    const TVariable* parallel = FindParallelVariable(other, variable);
    return !parallel || parallel->RawData() == variable->RawData();
}

void TVariableList::CopyVariableRaw(const TVariable& source, TVariable& destination, bool refresh) {
    TVariablesLockGuard lock(VariablesLock());
    destination.SetRawData(source.RawData(), true, refresh ? vcCopyRefresh : vcCopyData);
}

void TVariableList::SyncEvents(TVariableList& other) {
    const int n = std::min(VariableCount(), other.VariableCount());
    for (int i = 0; i < n; ++i) {
        TVariable* mine = FVariablesList[static_cast<size_t>(i)];
        TVariable* theirs = other.FVariablesList[static_cast<size_t>(i)];
        if (mine->Name() != theirs->Name())
            throw EVariableError(
                Format("Incompatible variables at index %d (%s - %s)", {i, theirs->Name(), mine->Name()}));
        mine->SetOnRawToValue(theirs->OnRawToValue());
        mine->SetOnValueToRaw(theirs->OnValueToRaw());
        mine->SetOnValueToString(theirs->OnValueToString());
    }
}

void TVariableList::ClearValues() {
    for (TVariable* v : FVariablesList) v->Clear(true);
}

void TVariableList::ClearValues(std::string_view sectionName) {
    for (TVariable* v : FVariablesList)
        if (v->Section() == sectionName) v->Clear(true);
}

namespace {

// The variables' lock over a pass over the variables (a copy, a reset), let go and taken again
// once it has been held for kCopyHold (looked at every few variables, so most cost no clock read).
class TVariableCopyHold {
public:
    TVariableCopyHold() : FLock(VariablesLock()), FSince(std::chrono::steady_clock::now()) {}
    void Pace() {
        if (++FCount % 8 != 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - FSince < kCopyHold) return;
        FLock.unlock();
        FLock.lock();
        FSince = std::chrono::steady_clock::now();
    }

private:
    static constexpr std::chrono::microseconds kCopyHold{200};
    std::unique_lock<TRankedMutex> FLock;
    std::chrono::steady_clock::time_point FSince;
    unsigned FCount = 0;
};

} // namespace

void TVariableList::ResetDefaultValues(std::string_view category) {
    // Beside the UI thread (a reconnect's standard settings, one call per section): each reset
    // under the lock, which is let go every short while. A section's call visits its own
    // variables alone, in list order, rather than holding the lock over a scan of all of them.
    TVariableCopyHold lock;
    auto reset = [&lock](TVariable* v) {
        lock.Pace();
        if (v->ReadOnly())
            v->Clear(true);
        else
            v->ResetDefault(true);
    };
    if (category.empty()) {
        for (TVariable* v : FVariablesList) reset(v);
        return;
    }
    const auto it = FIndexBySection.find(category);
    if (it == FIndexBySection.end()) return;
    for (const int i : it->second) reset(FVariablesList[static_cast<size_t>(i)]);
}

void TVariableList::CopyAllValues(TVariableList& other, TVariableCopyOptions copyOptions) {
    TVariableList::CopyValues(other, "", copyOptions);
}

void TVariableList::CopyValues(TVariableList& other, std::string_view section, TVariableCopyOptions copyOptions) {
    const bool readOnly = copyOptions.Contains(vcopyReadOnly);
    const bool writeOnly = copyOptions.Contains(vcopyWriteOnly);
    const bool refresh = copyOptions.Contains(vcopyRefreshVariables);
    const bool toDev = copyOptions.Contains(vcopyToDevState);
    const bool fromDev = copyOptions.Contains(vcopyFromDevState);
    const size_t n = std::min(FVariablesList.size(), other.FVariablesList.size());
    // The Dirty test and the write of each variable under one hold (a user's edit made in between
    // would be overwritten), but the lock is let go every short while: a pass over a whole
    // configuration would keep a user's edit and the UI tick waiting for its full length.
    TVariableCopyHold lock;
    auto copyAt = [&](size_t i) {
        lock.Pace();
        TVariable* source = other.FVariablesList[i];
        const bool taken = source->ReadOnly() ? readOnly : writeOnly;
        if (!taken) return;
        TVariable* destination = FVariablesList[i];
        if (fromDev && destination->Dirty() && !refresh) return;
        if (!refresh && SameRawBytes(source->RawData(), destination->RawData())) return;
        destination->SetRawData(source->RawData(), true, refresh ? vcCopyRefresh : vcCopyData);
    };
    // A section's copy visits only the source's positions of that section, unless every source
    // variable's Dirty mark must be cleared anyway. The poll copies the same few sections after
    // every exchange, most of them unchanged: what the last copy of the section found is kept.
    if (!section.empty() && !toDev) {
        const uint64_t options = copyOptions.Bits();
        auto found = std::find_if(FSectionCopies.begin(), FSectionCopies.end(), [&](const TSectionCopy& c) {
            return c.source == &other && c.sourceSerial == other.FSerial && c.options == options && c.section == section;
        });
        if (found == FSectionCopies.end()) {
            const auto it = other.FIndexBySection.find(section);
            if (it == other.FIndexBySection.end()) return;
            TSectionCopy entry;
            entry.source = &other;
            entry.sourceSerial = other.FSerial;
            entry.section = section;
            entry.options = options;
            entry.positions = &it->second;
            FSectionCopies.push_back(std::move(entry));
            found = FSectionCopies.end() - 1;
        }
        const size_t sizes = FVariablesList.size() << 32 | other.FVariablesList.size();
        if (found->sizes != sizes) {
            // The marks of both sides' variables at the section's positions (one, for twins).
            found->copiedAt = 0;
            found->sizes = sizes;
            found->marks.clear();
            for (const int k : *found->positions) {
                const auto i = static_cast<size_t>(k);
                if (i >= n) break;
                for (const TVariable* v : {other.FVariablesList[i], FVariablesList[i]})
                    if (std::find(found->marks.begin(), found->marks.end(), &v->SectionMark()) == found->marks.end())
                        found->marks.push_back(&v->SectionMark());
            }
        }
        if (!refresh && found->copiedAt != 0 &&
            std::all_of(found->marks.begin(), found->marks.end(),
                        [&](const TChangeMark* mark) { return mark->load() <= found->copiedAt; }))
            return;
        // Taken before the pass: a change made during it leaves a higher number, so the next
        // copy looks again.
        const uint64_t before = ChangeCountNow();
        const std::vector<int>& positions = *found->positions;
        const auto record = static_cast<size_t>(found - FSectionCopies.begin());
        for (const int k : positions) {
            const auto i = static_cast<size_t>(k);
            if (i >= n) break;
            copyAt(i);
        }
        // Records are only added, never moved about, and only under the lock.
        FSectionCopies[record].copiedAt = before;
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        TVariable* source = other.FVariablesList[i];
        if (toDev) source->SetDirty(false);
        if (section.empty() || source->Section() == section) copyAt(i);
    }
}

void TVariableList::CopyVariable(const TVariableList& other, TVariable* variable) {
    TVariable* parallel = FindParallelVariable(other, variable);
    if (parallel) CopyVariableRaw(*parallel, *variable, false);
}

} // namespace tesk

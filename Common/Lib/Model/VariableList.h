#pragma once
// An ordered list of uniquely named variables, and the copy of raw images from a parallel list
// (the twin at each position) by section and copy options. Copies take the variables' global lock
// per variable, never for a whole list, so the other thread interleaves variable by variable.
#include "Services/EnumSet.h"
#include "Model/Variables.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesk {

enum TVariableCopyOption {
    vcopyReadOnly,         // read-only source variables are copied
    vcopyWriteOnly,        // parameters and constants are copied
    vcopyRefreshBindings,  // not read by the lists; the logic marks the section's bindings
    vcopyRefreshVariables, // dirty destinations too, and each copy decodes and notifies
    vcopyToDevState,       // the Dirty mark of every source variable in the common range is cleared
    vcopyFromDevState      // a Dirty destination is skipped unless vcopyRefreshVariables
};
using TVariableCopyOptions = TEnumSet<TVariableCopyOption, 6>;

// Hash of names and section words that looks up a std::string key by a string_view without a copy.
struct TStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
template <class Value>
using TStringMap = std::unordered_map<std::string, Value, TStringHash, std::equal_to<>>;

class TVariableList {
public:
    TVariableList();
    virtual ~TVariableList();
    TVariableList(const TVariableList&) = delete;
    TVariableList& operator=(const TVariableList&) = delete;

    // Whether the list frees its variables; can change only while the list is empty.
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool value);

    int VariableCount() const { return static_cast<int>(FVariablesList.size()); }
    int GetVariableCount() const { return VariableCount(); }
    // The variable at a 0-based position; a position outside the list throws std::out_of_range.
    TVariable* GetVariable(int index) const;
    const TVariables& Variables() const { return FVariablesList; }

    // Creates a variable owned by this list: NewVariable<TByteVariable>("AppBasic:X", "").
    template <class T, class... Args>
    T* NewVariable(Args&&... args) {
        auto v = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = v.get();
        Add(std::move(v));
        return raw;
    }
    // Appends a variable this list then owns (an owning list only).
    void Add(std::unique_ptr<TVariable> variable);
    // Appends a variable owned elsewhere (a non-owning list only). The same object again does
    // nothing; another variable of the same name throws "%s named "%s" already exists".
    void Add(TVariable* variable);
    // Adds other's variables at positions startIdx .. endIdx-1 (endIdx < 0: to the end).
    void Append(const TVariableList& other, int startIdx, int endIdx = -1);

    void MarkAllVariablesClean();
    // The variable of that name (the part after the colon), or null.
    TVariable* FindVariable(std::string_view name) const;
    // The variable of that name when it has type T, else null.
    template <class T>
    T* FindTyped(std::string_view name) const { return dynamic_cast<T*>(FindVariable(name)); }
    // The value of the variable of that name; fallback when there is none.
    int IntValueOf(std::string_view name, int fallback = 0) const;
    double DoubleValueOf(std::string_view name, double fallback = 0) const;
    // 0-based position of the variable in this list, or -1.
    int IndexOf(const TVariable* variable) const;
    // Other's variable at the position that variable has here, or null.
    TVariable* FindParallelVariable(const TVariableList& other, const TVariable* variable) const;
    // True when the parallel variable in other has the same raw bytes, or there is none.
    bool SameRawData(const TVariableList& other, const TVariable* variable) const;
    // Writes source's raw image into destination under the variables' global lock, with reason
    // vcCopyRefresh when refresh, else vcCopyData.
    static void CopyVariableRaw(const TVariable& source, TVariable& destination, bool refresh);

    // Checks that other is parallel and takes over its conversion handlers.
    virtual void SyncEvents(TVariableList& other);
    virtual void ClearValues();
    virtual void ClearValues(std::string_view sectionName);
    // Resets the variables of one section, or of all when category is empty.
    virtual void ResetDefaultValues(std::string_view category);
    virtual void CopyAllValues(TVariableList& other, TVariableCopyOptions copyOptions);
    // Copies raw images from the parallel list other (source) into this list.
    virtual void CopyValues(TVariableList& other, std::string_view section, TVariableCopyOptions copyOptions);
    virtual void CopyVariable(const TVariableList& other, TVariable* variable);

    // The highest change number on the marks of the sections this list has variables in: no
    // variable of the list, nor a twin of one, changed since a count that is not below it.
    uint64_t ChangeStamp() const;

private:
    // What a section copy from one source with one set of options found last time: when the
    // section's mark is still no higher than the count taken before that copy, both sides are as
    // that copy left them and a copy again would write nothing. Kept under the variables' lock.
    struct TSectionCopy {
        const TVariableList* source = nullptr;
        uint64_t sourceSerial = 0; // a later list at a freed list's address is another source
        std::string section;
        uint64_t options = 0;
        const std::vector<int>* positions = nullptr; // the source's positions of the section
        std::vector<const TChangeMark*> marks;       // of both sides' variables at those positions
        uint64_t copiedAt = 0;                       // 0: not copied in full yet
        size_t sizes = 0;                            // both lists' lengths when the marks were taken
    };
    std::vector<TSectionCopy> FSectionCopies;
    std::vector<const TChangeMark*> FSectionMarks;
    const uint64_t FSerial;

    bool FOwnsObjects = true;
    TVariables FVariablesList;
    std::vector<std::unique_ptr<TVariable>> FOwned;
    TStringMap<int> FIndexByName;
    std::unordered_map<const TVariable*, int> FIndexByObject;
    // Positions of each section's variables, in list order; names and sections never change.
    TStringMap<std::vector<int>> FIndexBySection;

    void AppendChecked(TVariable* variable, bool& alreadyThere);
};

} // namespace tesk

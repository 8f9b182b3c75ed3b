/*
 * Runs the logic base's life cycle, the section-wise copies between device state and UI state, the
 * refresh of bound variables, the standard and factory resets, the paired timer stops and
 * restores, and the form calls that go through the form factory. The UI state's callbacks,
 * installed in the constructor, feed the binding engine, which RefreshVariables and ForceRefreshUI
 * also drive. Create runs once, after construction. Destroy runs Finalize only if Create ran. The
 * destructor waits for the search thread and unregisters the logic from the manager.
 */
#include "Application/core/BaseLogic.h"

#include "Device/Manager.h"
#include "Link/PortTable.h"
#include "Model/UserWrite.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Services/UserInterface.h"

#include <algorithm>
#include <stdexcept>

namespace tesk {

namespace {
// The identity sections keep their values through a factory reset.
TSectionNames FactoryResetSections() {
    TSectionNames sections;
    // Index 0 is skipped; every other section is included, and the four identity sections are then
    // removed.
    for (size_t i = 1; i < kSectionNameCount; ++i) sections.Include(static_cast<TSectionName>(i));
    for (TSectionName kept : {snDevInfo, snBootInfo, snAppInfo, snAdapterInfo}) sections.Exclude(kept);
    return sections;
}
} // namespace

// FUIThread records the constructing thread, which OnUIThread and NotePortChange compare against.
// The search thread gets its delay type, first interval and step here.
TBaseLogic::TBaseLogic(TManager& manager) : FManager(manager), FUIThread(std::this_thread::get_id()) {
    FUIState.SetOnVariableChange([this](TVariable* variable) {
        if (!FBindingEngine) return;
        // No variable: the modified mark was cleared, every control shows its variable again at
        // the next tick. Only marks: this runs under the variables' lock, maybe on the worker.
        if (variable)
            FBindingEngine->MarkBindingsForUpdate(*variable);
        else
            FBindingEngine->MarkAllBindingsForUpdate("");
    });
    FUIState.SetOnModified([this](const TUIStateChange& change) { UIStateModified(change); });
    FSearchPortThread.SetDelayType(dtLikeTimer);
    FSearchPortThread.SetInterval(kSearchFirstInterval);
    FSearchPortThread.SetOnWorkStep([this](TTimerThread&) { SearchPortThreadWorkStep(); });
}

TBaseLogic::~TBaseLogic() {
    // A derived logic has called Destroy already; here only what needs no hook.
    FSearchPortThread.WaitFor();
    // Unregisters only while the manager still points at this logic, so a logic registered later
    // is left in place.
    if (FManager.Logic() == this) FManager.SetLogic(nullptr);
}

void TBaseLogic::SetPortTable(std::shared_ptr<TPortTable> table) { FPortTable = std::move(table); }

// Without a table of its own, the default table is fetched on each call.
std::shared_ptr<TPortTable> TBaseLogic::PortTable() const { return FPortTable ? FPortTable : DefaultPortTable(); }

IUserInterface& TBaseLogic::UserInterface() const {
    return FUserInterface ? *FUserInterface : Common().UserInterface();
}

void TBaseLogic::Create() {
    if (FCreated) return;
    FCreated = true;
    // Initialize runs before the manager merges the variables. The local variables and the event
    // sync follow, before the UI state is connected and the logic registered. Texts are prepared
    // before the extra-hints handler, and Prepare comes last.
    Initialize();
    FManager.MergeVariables();
    FUIState.CreateLocalVariables();
    FUIState.SyncEvents(FManager.InternalDevState());
    FManager.ConnectUIState(FUIState);
    FManager.SetLogic(this);
    FUIState.PrepareTranslatableStrings();
    if (FOnPrepareExtraHints) FOnPrepareExtraHints();
    Prepare();
}

void TBaseLogic::Destroy() {
    if (FDestroyed) return;
    FDestroyed = true;
    // Finalize only follows a Create; the search thread is awaited either way.
    if (FCreated) Finalize();
    FSearchPortThread.WaitFor();
}

void TBaseLogic::MarkUIStateVariablesClean() {
    TVariablesLockGuard lock(VariablesLock());
    FUIState.MarkAllVariablesClean();
}

void TBaseLogic::CopyFromDevState(TSectionName section, TVariableCopyOptions copyOptions) {
    const std::string& word = GetSectionName(section);
    FUIState.CopyFromDevState(word, copyOptions);
    // With vcopyRefreshBindings, every binding of the copied section is marked for update.
    if (copyOptions.Contains(vcopyRefreshBindings) && FBindingEngine) FBindingEngine->MarkAllBindingsForUpdate(word);
}

void TBaseLogic::CopyToDevState(TSectionName section, TVariableCopyOptions copyOptions) {
    FUIState.CopyToDevState(GetSectionName(section), copyOptions);
}

void TBaseLogic::CopySectionsFromDevState(const TSectionNames& sections, TVariableCopyOptions copyOptions) {
    // Entries equal to snUnknown are skipped.
    for (TSectionName section : sections)
        if (section != snUnknown) CopyFromDevState(section, copyOptions);
}

void TBaseLogic::CopySectionsToDevState(const TSectionNames& sections, TVariableCopyOptions copyOptions) {
    for (TSectionName section : sections)
        if (section != snUnknown) CopyToDevState(section, copyOptions);
}

void TBaseLogic::RefreshVariables(TVariableList& list, bool notify, TSectionName section) {
    TVariablesLockGuard lock(VariablesLock());
    // Without a binding engine nothing is bound, so no text needs rebuilding for a control.
    if (!FBindingEngine) return;
    // The bound variables are cached per list address and section word. An empty word takes every
    // variable of the list.
    const std::string& word = GetSectionName(section);
    const uint64_t generation = FBindingEngine->BoundGeneration();
    auto cached = std::find_if(FBoundSections.begin(), FBoundSections.end(),
                               [&](const TBoundSection& s) { return s.List == &list && s.Section == word; });
    // A new entry's generation is all ones, so its first use rebuilds it, unless the engine's
    // generation equals that value.
    if (cached == FBoundSections.end()) cached = FBoundSections.insert(FBoundSections.end(), {&list, word, ~uint64_t{0}, 0, {}});
    // The cache is rebuilt when the engine's bound generation or the list's size changes. For
    // example, in a list of 40 variables with 6 bound, later calls touch only those 6.
    // MarkIfBoundLocked with false decides which variables are cached.
    if (cached->Generation != generation || cached->Variables != list.Variables().size()) {
        cached->Bound.clear();
        for (TVariable* v : list.Variables())
            if ((word.empty() || v->Section() == word) && FBindingEngine->MarkIfBoundLocked(*v, false))
                cached->Bound.push_back(v);
        cached->Generation = generation;
        cached->Variables = list.Variables().size();
    }
    for (TVariable* v : cached->Bound) {
        // With notify, each cached variable is marked again, this time with true, before it
        // refreshes.
        if (notify) FBindingEngine->MarkIfBoundLocked(*v, true);
        v->Refresh(false);
    }
}

void TBaseLogic::ReconfigureModules(const std::string&, bool) {}

void TBaseLogic::SetStandardSettings(const TSectionNames& sections) {
    // The reset may run beside the UI thread (a reconnect on the worker): each variable's reset
    // holds the variables' lock, the whole reset does not.
    for (size_t i = 1; i < kSectionNameCount; ++i) {
        const auto section = static_cast<TSectionName>(i);
        // An empty set resets every section from index 1 upward. The manager then receives the
        // same set, empty or not.
        if (sections.Empty() || sections.Contains(section)) FUIState.ResetDefaultValues(GetSectionName(section));
    }
    FManager.SetStandardSettings(sections);
}

bool TBaseLogic::ResetFactorySettings(bool askQuestion) {
    if (askQuestion &&
        !Common().YesNoQuestion(_("Caution! Program will write default settings into device. Save?"), "", true, false))
        return false;
    // The wait cursor stays for the whole reset. The steps run in order: neutral device state, the
    // UI-side reset of the non-identity sections, the manager's factory settings, then a UI
    // refresh from the device state.
    WaitCursorGuard cursor(UserInterface());
    SetNeutralDeviceState();
    SetStandardSettings(FactoryResetSections());
    FManager.SetFactorySettings();
    ForceRefreshUI();
    return true;
}

bool TBaseLogic::OffLineMode() const { return FManager.OffLineMode(); }
bool TBaseLogic::DeviceCompatible() const { return FManager.DeviceCompatible(); }

void TBaseLogic::ForceRefreshUI() {
    {
        // No decode stores into the device side meanwhile; the line's time is not waited for.
        std::lock_guard lock(FManager.DeviceStateLock());
        // Sets the refresh-all flag on entry and clears it on scope exit, also when the copy
        // throws.
        struct RefreshAll {
            TGlobalUIState& ui;
            explicit RefreshAll(TGlobalUIState& state) : ui(state) { ui.SetRefreshAllVariables(true); }
            ~RefreshAll() { ui.SetRefreshAllVariables(false); }
        } refreshAll{FUIState};
        FUIState.CopyFromDevState(TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    }
    // Binding events are forced after the device-state lock is released.
    if (FBindingEngine) FBindingEngine->ForceBindingEvents("");
    FUIState.SetModified(false);
}

void TBaseLogic::CreateBasePage(const std::string&) {
    throw std::logic_error("CreateBasePage method does not have a default implementation. Please implement it in "
                           "derived logic class, and also make sure BaseLogic is not autocreated.");
}

void TBaseLogic::SetAdapterStandalone(bool value) {
    // The manager's timer thread must be disabled before the standalone flag changes.
    if (FManager.TimerThread().Enabled())
        throw std::logic_error("ERROR: Disable TimerThread before changing AdapterStandalone!!!");
    FAdapterStandalone = value;
}

void TBaseLogic::ShowStatusLabels() {
    if (FOnShowStatusLabels) FOnShowStatusLabels();
}

void TBaseLogic::StopTimers(bool& mainTimer, bool& threadTimer, const std::string& sender) {
    // Stops the thread timer before the main one. The flags come back as each timer's prior state.
    // If stopping the main timer throws, the thread timer is restored and the exception rethrown.
    StopTimerThread(threadTimer, sender);
    try {
        StopTimerMain(mainTimer, sender);
    } catch (...) {
        RestoreTimerThread(threadTimer, sender);
        throw;
    }
}

void TBaseLogic::RestoreTimers(bool mainTimer, bool threadTimer, const std::string& sender) {
    try {
        // Restores in reverse: the main timer first, then the thread timer, which is restored even
        // when the main restore throws.
        RestoreTimerMain(mainTimer, sender);
    } catch (...) {
        RestoreTimerThread(threadTimer, sender);
        throw;
    }
    RestoreTimerThread(threadTimer, sender);
}

void TBaseLogic::NotePortChange(uint8_t num) {
    if (OnUIThread())
        PortChanged(num);
    else
        UserInterface().InvokeLater([this, num] { PortChanged(num); });
}

void TBaseLogic::CreateForm(const std::string& formClass, IForm*& reference) {
    // No-op when the reference is already set or no factory exists. A null from the factory leaves
    // the reference null.
    if (reference || !FFormFactory) return;
    reference = FFormFactory->NewForm(formClass);
    if (reference) FFormFactory->Translate(*reference);
}

void TBaseLogic::CloseForm(IForm*& reference) {
    if (!reference) return;
    IForm* form = reference;
    // The reference is cleared before anything else, so it ends null even without a factory.
    reference = nullptr;
    if (!FFormFactory) return;
    FFormFactory->UnTranslate(*form);
    FFormFactory->Release(*form);
}

void TBaseLogic::ChangeControlParent(IControl& destination, IControl& source) {
    if (FFormFactory) FFormFactory->ChangeControlParent(destination, source);
}

void TBaseLogic::ChangeViewFormToShow(IControl& destination, IControl& source) {
    if (!FFormFactory) return;
    FFormFactory->TranslateParentForm(source);
    FFormFactory->ChangeControlParent(destination, source);
}

TTimersGuard::TTimersGuard(TBaseLogic& logic, std::string sender) : FLogic(logic), FSender(std::move(sender)) {
    // If StopTimers throws, the guard is never built and its destructor does not run; StopTimers
    // has already restored the thread timer.
    FLogic.StopTimers(FMainTimer, FThreadTimer, FSender);
}

TTimersGuard::~TTimersGuard() {
    try {
        // Exceptions are swallowed, since a destructor must not throw.
        FLogic.RestoreTimers(FMainTimer, FThreadTimer, FSender);
    } catch (...) {
    }
}

} // namespace tesk

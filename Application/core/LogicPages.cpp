// The application logic's page registry, navigation and settings actions.
#include "Application/core/Logic.h"

#include "Application/core/ControllerInterfaces.h"

#include "Device/Manager.h"
#include "Services/Common.h"
#include "Services/Format.h"
#include "Services/Translation.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace tesk {

namespace {

// Sets a flag for the guard's lifetime and puts back what it was, also when the guarded code throws.
template <class Get, class Set>
class TFlagScope {
public:
    // The old value is read once through get before the new one is set; the destructor writes it
    // back. For example, ChangePage sets FChangingPage to true, and any return or throw restores
    // false.
    TFlagScope(Get get, Set set, bool value) : FSet(std::move(set)), FWas(get()) { FSet(value); }
    ~TFlagScope() { FSet(FWas); }
    // Copying is deleted so that only one object restores the flag; FlagScope still returns one by
    // value because C++17 elides that copy.
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    Set FSet;
    bool FWas;
};

// Deduces the lambda types so callers need not spell them.
template <class Get, class Set>
TFlagScope<Get, Set> FlagScope(Get get, Set set, bool value) {
    return TFlagScope<Get, Set>(std::move(get), std::move(set), value);
}

} // namespace

// ---- Registry

void TLogic::CreateBasePage(const std::string&) {
    // This overload always throws; only the IBasePage& overload registers.
    throw std::logic_error(
        "Object of incorrect type specified as Sender parameter. It should be a derivative of TBasePage.");
}

void TLogic::CreateBasePage(IBasePage& page) {
    INotebook::TPlacement placement;
    // A missing notebook and a refused placement give the same error.
    if (!FNotebook || !FNotebook->PagePlacement(page, placement))
        throw std::logic_error("Unknown contents for new page. Please handle OnBasePageCreateParams event correctly.");
    // A negative view index marks a page outside any tab, and FCurrentPages is left alone.
    if (placement.ViewIndex >= 0) {
        const auto view = static_cast<size_t>(placement.ViewIndex);
        // Slots are grown and filled with nullptr; for example, a first page for tab 2 in an empty
        // list gives size 3 with slots 0 and 1 null.
        if (view >= FCurrentPages.size()) FCurrentPages.resize(view + 1, nullptr);
        // The first page registered for a tab is its initial page.
        if (!FCurrentPages[view]) FCurrentPages[view] = &page;
    }
    int pageIndex = 0;
    // Contents placed outside the notebook keep page index 0.
    if (placement.InNotebook)
        pageIndex = FNotebook->AddNotebookPage(page);
    else
        FNotebook->PlaceContents(page);
    // The name is stored at registration, and FindPage matches against this copy.
    FBasePages.push_back(TBasePageInfo{&page, page.PageName(), placement.ViewIndex, pageIndex});
    // Bumping the generation makes FilterKey hand out a new key on its next call.
    ++FPagesGeneration;
}

void TLogic::RegisterView(IBaseView& view) {
    // A view registered twice is kept once, so the all-views loops reach it once.
    if (std::find(FBaseViews.begin(), FBaseViews.end(), &view) == FBaseViews.end()) FBaseViews.push_back(&view);
}

void TLogic::UnregisterView(IBaseView& view) { std::erase(FBaseViews, &view); }

void TLogic::CreateForm(const std::string& formClass, IForm*& reference) {
    TBaseLogic::CreateForm(formClass, reference);
    // A form that is not a view only refreshes the settings actions.
    if (auto* view = dynamic_cast<IBaseView*>(reference)) {
        RegisterView(*view);
        view->RetranslateUI();
    }
    UpdateSettingsActions(true);
}

void TLogic::CloseForm(IForm*& reference) {
    // Unregistered before the base closes the form, while reference still points at it.
    if (auto* view = dynamic_cast<IBaseView*>(reference)) UnregisterView(*view);
    TBaseLogic::CloseForm(reference);
    UpdateSettingsActions(true);
}

IBasePage* TLogic::ActivePage() const {
    // Gives null for -1, and for an index left over after the registry was emptied.
    if (FActiveIndex < 0 || FActiveIndex >= static_cast<int>(FBasePages.size())) return nullptr;
    return FBasePages[static_cast<size_t>(FActiveIndex)].Page;
}

int TLogic::FindPage(const std::string& pageName) const {
    for (size_t i = 0; i < FBasePages.size(); ++i)
        if (FBasePages[i].PageName == pageName) return static_cast<int>(i);
    return -1;
}

void TLogic::ForEachPage(const std::function<void(IBasePage&)>& action) const {
    for (const TBasePageInfo& info : FBasePages) action(*info.Page);
}

uint64_t TLogic::FilterKey(TFilterKey& filter) {
    // The registry's size counts too: it empties when the logic finishes.
    const uint64_t pages = (FPagesGeneration << 32) | FBasePages.size();
    if (filter.Key == 0 || filter.Pages != pages) filter = {++FFilterKeys, pages};
    return filter.Key;
}

void TLogic::ProcessWindowBindingEvents() {
    // The predicate reports whether a category is the name of a registered page, and the key stays
    // the same while the registry does.
    Bindings().ProcessBindingEvents(
        "", [this](const std::string& category) { return FindPage(category) >= 0; }, FilterKey(FWindowFilter));
}

// ---- Navigation

bool TLogic::CanChangePage(bool& allowChange) {
    // A refused change must leave the tab where it is, so every refusal says so.
    if (FChangingPage) {
        // A request made while a change is in progress is refused without a message.
        allowChange = false;
        return false;
    }
    if (FNotebook && !FNotebook->CanChangePage()) {
        CommonServices().PlayBeep(TMsgDlgType::mtWarning);
        allowChange = false;
        return false;
    }
    return true;
}

bool TLogic::CheckPageModifications() {
    // No question is asked when nothing is modified, in bootloader mode or with auto-save on.
    if (!UIState()->Modified() || Manager().BootloaderMode() || AutoSaveChanges()) return true;
    switch (CommonServices().WarrantyYesNoCancelQuestion("", "", true, false)) {
    case mrYes: {
        // Leaving is allowed only once the edits are in the device; a failed or declined write
        // keeps the page and the modified mark.
        const bool written = FOnWriteCommand ? FOnWriteCommand() : PerformSettingsAction(sbWrite);
        if (written) UIState()->SetModified(false);
        return written;
    }
    case mrNo:
        // An edited variable is dirty, and a copy from the device passes dirty ones by.
        MarkUIStateVariablesClean();
        UIState()->CopyFromDevState(TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
        UIState()->SetModified(false);
        return true;
    // Cancel or any other answer keeps the page and the edits.
    default:
        return false;
    }
}

void TLogic::ParkActiveIndex(int viewIndex) {
    // A negative view index parks the shown page; a tab index brings a parked page back.
    if (viewIndex < 0) {
        // Only a shown page is parked: a second tab without pages keeps the first one parked.
        if (FActiveIndex < 0) return;
        // Deactivates the page before its index is parked, so the DeactivateShownPage that follows
        // finds none.
        UpdateActivePage(false);
        FActiveIndexLast = FActiveIndex;
        FActiveIndex = -1;
    } else if (FActiveIndex == -1 && FActiveIndexLast >= 0) {
        FActiveIndex = FActiveIndexLast;
        FActiveIndexLast = -1;
    }
}

void TLogic::DeactivateShownPage() {
    if (IBasePage* page = ActivePage()) {
        page->SetIsActive(false);
        page->SetThreadOptions(false);
    }
}

void TLogic::ActivatePage(int index, int viewIndex) {
    const TBasePageInfo& info = FBasePages[static_cast<size_t>(index)];
    FActiveIndex = index;
    if (viewIndex >= 0) FNotebook->ShowViewTab(viewIndex);
    FNotebook->ShowNotebookPage(info.PageIndex);
    UpdateActivePage(true);
    FNotebook->PageChanged();
}

bool TLogic::ChangePage(const std::string& pageName, int viewIndex, const std::string& action) {
    bool allow = true;
    if (!CanChangePage(allow)) return false;
    auto changing = FlagScope([this] { return FChangingPage; }, [this](bool v) { FChangingPage = v; }, true);
    if (!CheckPageModifications()) return false;
    // An unknown page leaves the shown one shown, active and polled.
    const int index = FNotebook ? FindPage(pageName) : -1;
    if (index < 0) {
        CommonServices().ErrorMessage(_("ChangePage error, incorrect page: ") + pageName);
        return false;
    }
    // Thrown only after the name was found, and before any index or page is touched.
    if (!FNotebook->HasPager()) throw std::logic_error("Logic.MainPager property cannot be nil");
    // Parking runs first. For a negative view index the page is already deactivated and
    // DeactivateShownPage does nothing; otherwise it deactivates the restored or shown page.
    ParkActiveIndex(viewIndex);
    DeactivateShownPage();
    const TBasePageInfo& info = FBasePages[static_cast<size_t>(index)];
    if (info.ViewIndex >= 0) {
        if (static_cast<size_t>(info.ViewIndex) >= FCurrentPages.size())
            FCurrentPages.resize(static_cast<size_t>(info.ViewIndex) + 1, nullptr);
        // The page becomes its tab's current page, which ChangeView later returns to.
        FCurrentPages[static_cast<size_t>(info.ViewIndex)] = info.Page;
    }
    FNotebook->CheckActionInGroup(action);
    // Passing the view index makes ActivatePage also show that tab.
    ActivatePage(index, viewIndex);
    return true;
}

void TLogic::ChangeView(int viewIndex, bool& allowChange) {
    if (!CanChangePage(allowChange)) return;
    auto changing = FlagScope([this] { return FChangingPage; }, [this](bool v) { FChangingPage = v; }, true);
    if (!CheckPageModifications()) {
        allowChange = false;
        return;
    }
    int target = -1;
    // target is the registry index of the tab's current page; a negative viewIndex skips the
    // search.
    if (viewIndex >= 0 && static_cast<size_t>(viewIndex) < FCurrentPages.size() && FNotebook)
        for (size_t i = 0; i < FBasePages.size(); ++i)
            if (FBasePages[i].Page == FCurrentPages[static_cast<size_t>(viewIndex)]) target = static_cast<int>(i);
    if (viewIndex >= 0 && target < 0) {
        // Checked before anything changes: the shown page stays active and the tab stays.
        CommonServices().ErrorMessage(_("ChangePage error, incorrect index: ") +
                                                    std::to_string(viewIndex));
        allowChange = false;
        return;
    }
    ParkActiveIndex(viewIndex);
    // After a negative index has parked the page, ActivePage is null and nothing is activated.
    if (!ActivePage()) return; // a tab without pages
    DeactivateShownPage();
    // -1 here: the ribbon itself is changing the tab, so ActivatePage does not show it again.
    ActivatePage(target, -1);
}

// The view index is unused; the page becomes current for its tab but is not shown or activated.
void TLogic::SelectPage(const std::string& pageName, int, const std::string& action) {
    const int index = FindPage(pageName);
    if (index < 0) return;
    const TBasePageInfo& info = FBasePages[static_cast<size_t>(index)];
    if (info.ViewIndex >= 0) {
        if (static_cast<size_t>(info.ViewIndex) >= FCurrentPages.size())
            FCurrentPages.resize(static_cast<size_t>(info.ViewIndex) + 1, nullptr);
        FCurrentPages[static_cast<size_t>(info.ViewIndex)] = info.Page;
    }
    if (FNotebook) FNotebook->CheckActionInGroup(action);
}

void TLogic::UpdateActivePage(bool pageActive) {
    if (IBasePage* page = ActivePage()) {
        // Repainted only when it becomes active.
        if (pageActive) page->Repaint();
        page->SetIsActive(pageActive);
        UpdateActiveView(*page, pageActive);
    }
    // The top open view dialog stays active even when the page is deactivated.
    if (IBaseView* view = ActiveView()) UpdateActiveView(*view, true);
}

void TLogic::UpdateActiveView(IBaseView& view, bool viewActive) {
    view.SetThreadOptions(viewActive);
    UpdateSettingsActions(viewActive);
    {
        // The worker's step must not copy device values into the UI state in the middle; the
        // device state's lock keeps it out without waiting for its exchange on the line.
        std::lock_guard lock(Manager().DeviceStateLock());
        // The flag is set under the device state's lock, so StopTimerThread throws instead of
        // waiting forever.
        auto updating = FlagScope([this] { return FUpdatingView; }, [this](bool v) { FUpdatingView = v; }, true);
        TGlobalUIState& ui = *UIState();
        // Only a caller that finds the prevent flag clear sets it, to OffLineMode(), and clears it
        // afterwards; a flag already set by someone else is left untouched.
        const bool setHere = !ui.PreventCopyFromDevState();
        if (setHere) ui.SetPreventCopyFromDevState(OffLineMode());
        // Declared after the flag scope, so it is destroyed first, even when UpdateUI throws.
        struct Restore {
            TGlobalUIState& ui;
            bool setHere;
            ~Restore() {
                if (setHere) ui.SetPreventCopyFromDevState(false);
            }
        } restore{ui, setHere};
        view.UpdateUI(viewActive);
    }
    if (viewActive) {
        view.UpdateControlColors();
        view.UpdateControlSize();
    }
    // The modified mark stays: an edit is unwritten until it is written or discarded.
}

void TLogic::AllPagesInitDependencies() {
    ForEachPage([](IBasePage& page) { page.InitDependencies(); });
}

void TLogic::AllPagesCleanDependencies() {
    ForEachPage([](IBasePage& page) { page.CleanDependencies(); });
}

void TLogic::AllPagesPrepareControls(TResizeHelper* helper) {
    ForEachPage([helper](IBasePage& page) { page.PrepareControls(helper); });
    // The views and the main window come after the pages.
    for (IBaseView* view : FBaseViews) view->PrepareControls(helper);
    if (FMainForm) FMainForm->PrepareControls(helper);
}

void TLogic::AllPagesRetranslateUI() {
    ForEachPage([](IBasePage& page) { page.RetranslateUI(); });
    for (IBaseView* view : FBaseViews) view->RetranslateUI();
}

void TLogic::AllPagesUpdateGUIToHardware() {
    ForEachPage([](IBasePage& page) { page.UpdateGUIToHardware(); });
    for (IBaseView* view : FBaseViews) view->UpdateGUIToHardware();
}

void TLogic::AllPagesUpdateUI() {
    // Without a notebook the views are not updated either.
    if (!FNotebook) return;
    const auto update = [](IBaseView& view) {
        // Each page and view is updated as not active.
        view.UpdateUI(false);
        view.UpdateControlColors();
        view.UpdateControlSize();
    };
    ForEachPage(update);
    for (IBaseView* view : FBaseViews) update(*view);
}

// ---- Settings actions

IBaseView* TLogic::SettingsTarget() const {
    // An open view dialog comes before the shown page.
    if (IBaseView* view = ActiveView()) return view;
    return ActivePage();
}

bool TLogic::CheckSettingsAction(TSettingsButton button) {
    // A locked device allows only Read.
    if (RealDeviceIsLocked() && button != sbRead) return false;
    IBaseView* target = SettingsTarget();
    return target && target->SettingsAction(button, false);
}

bool TLogic::PerformSettingsAction(TSettingsButton button) {
    if (RealDeviceIsLocked() && button != sbRead) return false;
    IBaseView* target = SettingsTarget();
    // With auto-save on, Write queues the target for the polling thread and reports success
    // without waiting for the write.
    if (AutoSaveChanges() && button == sbWrite) {
        // Nothing to queue is nothing written.
        if (!target) return false;
        Manager().AddPendingSettingsWrite(target->PendingWriteTarget(), 0);
        return true;
    }
    if (!target) return false;
    if (button != sbWrite) {
        // Actions other than Write clear the dirty marks before they run.
        MarkUIStateVariablesClean();
        return target->SettingsAction(button, true);
    }
    TGlobalUIState& ui = *UIState();
    // Change monitoring is off and the writing flag is on for the whole write; both are put back
    // in reverse order when the function returns.
    auto monitor = FlagScope([&ui] { return ui.MonitorChanges(); }, [&ui](bool v) { ui.SetMonitorChanges(v); }, false);
    auto writing = FlagScope([this] { return Manager().WritingSettingsToDevice(); },
                             [this](bool v) { Manager().SetWritingSettingsToDevice(v); }, true);
    ShowStatusLabels();
    return target->SettingsAction(button, true);
}

void TLogic::UpdateSettingsActions(bool checkSupport) {
    if (FNotebook) FNotebook->UpdateSettingsActions(checkSupport);
}

} // namespace tesk

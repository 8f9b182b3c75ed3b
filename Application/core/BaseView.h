#pragma once
// What the application logic, the UI tick and the pending-write queue ask of a page, a view
// dialog or the main window, without knowing its class or its widgets. What needs widgets (the
// resize helper, a single control's size) is the UI side's extension of this interface.
#include "Model/BaseSettings.h"
#include "Model/DevState.h"

#include <string>

namespace tesk {

// The UI side's resize helper; the core hands it on to the views and never looks inside.
class TResizeHelper;

enum TSettingsButton { sbRead, sbWrite, sbStandard };
// Which way auto-save was switched, while the write the switch triggers runs.
enum TAutoSaveState { asUnchanged, asEnabled, asDisabled };

class IBaseView : public IBaseSettings {
public:
    // Wires the view to what it depends on; called once at start, before the controls are prepared.
    virtual void InitDependencies() = 0;
    virtual void CleanDependencies() = 0;
    // Once at start, after InitDependencies: registers with the helper the controls that keep
    // their size or place when the window scales the view.
    virtual void PrepareControls(TResizeHelper* /*helper*/) {}
    virtual void UpdateControlColors() = 0;
    // Re-applies the sizes of the whole view.
    virtual void UpdateControlSize() = 0;
    virtual void RetranslateUI() = 0;
    // Chooses the polling options the view needs while shown.
    virtual void SetThreadOptions(bool pageActive) = 0;
    virtual void UpdateCyclicValues() = 0;
    // perform = false: whether the view supports the action now; true: does it, and whether it
    // succeeded.
    virtual bool SettingsAction(TSettingsButton action, bool perform) = 0;
    virtual void UpdateGUIToHardware() = 0;
    // Runs under the manager's lock: it must not ask a question or stop the polling thread.
    virtual void UpdateUI(bool pageActive) = 0;
    virtual void UIStateChange(const TUIStateChange& /*change*/) {}
};

// A page of the main notebook as the registry sees it.
class IBasePage : public IBaseView {
public:
    // The page form's name ("PageStatus"): what navigation asks for.
    virtual std::string PageName() const = 0;
    virtual bool IsActive() const = 0;
    virtual void SetIsActive(bool value) = 0;
    virtual void Repaint() {}
    // The program goes off-line while the device may still answer: last words to it.
    virtual void BeforeOffLine() {}
};

// Where the registry shows pages: the main window's notebook and ribbon.
class INotebook {
public:
    struct TPlacement {
        int ViewIndex = 0;       // ribbon tab
        bool InNotebook = true;  // false: the window puts the contents into another container
    };
    virtual ~INotebook() = default;
    // Where the page goes; false when the window has no place for it.
    virtual bool PagePlacement(IBasePage& page, TPlacement& placement) = 0;
    // Adds a notebook page holding the page's contents and makes it current; its index.
    virtual int AddNotebookPage(IBasePage& page) = 0;
    // Moves the page's contents into the container the window chose for it.
    virtual void PlaceContents(IBasePage& page) = 0;
    virtual void ShowNotebookPage(int pageIndex) = 0;
    // The ribbon's tab pager; navigation cannot run without one.
    virtual bool HasPager() const = 0;
    virtual void ShowViewTab(int viewIndex) = 0;
    // The window's veto on leaving the shown page.
    virtual bool CanChangePage() { return true; }
    // After every page or view change (the features panel follows).
    virtual void PageChanged() {}
    // Re-enables (checkSupport) or disables the Read / Write / Standard commands.
    virtual void UpdateSettingsActions(bool /*checkSupport*/) {}
    // Checks the action of the page's group (the ribbon's page buttons); empty: none.
    virtual void CheckActionInGroup(const std::string& /*action*/) {}
};

} // namespace tesk

#pragma once
// What the controller's settings dialogs share: the Read / Standard / Write buttons on the
// controller's commands, the close query, the placing over the owner, the colours of their panels,
// the copy of their section while shown, and the parts of a view they have nothing to do for.
#include "Application/core/BaseView.h"
#include "Application/core/ControllerNavigation.h"
#include "Application/core/FormFactory.h"
#include "Application/ui/BasePage.h"
#include "Model/SectionNames.h"

#include <QDialog>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QAction;
class QPushButton;

namespace tesk {

class TLogic;

class TSettingsDialog : public QDialog,
                        public IForm,
                        public IBaseView,
                        public IBaseViewWidgets,
                        public IControllerDialogForm {
    Q_OBJECT
public:
    // ---- IForm
    int ShowModal() override;
    void SetModalResult(int result) override { done(result); }
    // ---- IControllerDialogForm
    void AttachSettingsButtons(bool readWriteShown) override;
    void PlaceOverOwner(bool maximisedLikeActiveWindow) override;
    void SetOnCloseQuery(std::function<bool()> query) override { FCloseQuery = std::move(query); }

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override;
    void UpdateControlSize() override { UpdateControlSize(nullptr); }
    // Every text here is a caption the form translator re-translates; the settings buttons take
    // theirs from the commands, already in the language in force when the dialog opens.
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    // While shown, the dialog's section comes over from the device state; "Write" shows whether
    // the settings differ from the controller's.
    void UpdateUI(bool pageActive) override;
    // "Write" marked while the UI state is modified; a report from the worker's thread is
    // carried over to the UI thread.
    void UIStateChange(const TUIStateChange& change) override;
    // ---- IBaseViewWidgets
    void UpdateControlSize(QWidget*) override {}

    // The showing steps without the modal loop (tests show the dialog themselves).
    virtual void FormShow() = 0;
    // Scales the dialog's contents with it from its size at its first showing.
    TResizeHelper* ResizeHelperDlg() const { return FResizeHelperDlg; }

public slots:
    void done(int result) override;

protected:
    // section: what the dialog edits; actions: the controller's commands by name (the settings
    // buttons' view twins).
    TSettingsDialog(TLogic& logic, TSectionName section, std::function<QAction*(const std::string&)> actions,
                    QWidget* owner);
    // The panels painted in the customisation's dialog colour and in its window colour.
    void SetColouredPanels(std::initializer_list<QWidget*> dialogColour, std::initializer_list<QWidget*> windowColour = {});
    // The button row: Read, Write, Standard, or Read, Standard, Write where the dialog lays them out
    // so (hidden until they carry their commands), Close, and Esc closing the dialog. Under
    // automatic writing "Standard" and "Close" stand together, centred.
    QWidget* MakeButtonPanel(bool standardBeforeWrite = false);

    TLogic& FLogic;
    // Made by the dialog; attached to the commands when it opens.
    QPushButton* FBtnRead = nullptr;
    QPushButton* FBtnStandard = nullptr;
    QPushButton* FBtnWrite = nullptr;
    QWidget* FPnlButtons = nullptr;

    void showEvent(QShowEvent* event) override;

private:
    TResizeHelper* FResizeHelperDlg = nullptr;
    TSectionName FSection;
    std::function<QAction*(const std::string&)> FActions;
    std::function<bool()> FCloseQuery;
    std::vector<QWidget*> FDialogColoured;
    std::vector<QWidget*> FWindowColoured;
};

} // namespace tesk

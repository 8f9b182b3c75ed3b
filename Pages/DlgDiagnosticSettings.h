#pragma once
// The diagnostic action settings dialog: one group per code line with the action the controller
// takes for it (the injector codes share one choice per bank of eight), bound to the controller's
// error actions. Groups, lists and the action mapping come from Pages/core/DiagnosticActionsRules.h.
#include "Application/core/BaseView.h"
#include "Application/core/ControllerNavigation.h"
#include "Application/core/FormFactory.h"
#include "Application/ui/BasePage.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace tesk {

class TLogic;

class TDlgDiagnosticSettings : public QDialog,
                               public IForm,
                               public IBaseView,
                               public IBaseViewWidgets,
                               public IControllerDialogForm {
    Q_OBJECT
public:
    // actions: the controller's commands by name (the settings buttons' view twins).
    TDlgDiagnosticSettings(TLogic& logic, std::function<QAction*(const std::string&)> actions, QWidget* owner = nullptr);
    ~TDlgDiagnosticSettings() override;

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
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    bool SettingsAction(TSettingsButton button, bool perform) override;
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool pageActive) override;
    // The queued write: the controller's error actions, on the polling thread.
    TPendingWriteTarget& PendingWriteTarget() override { return FWriteTarget; }
    // ---- IBaseViewWidgets
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlSize(QWidget* control) override;

    // The showing steps without the modal loop (tests show the dialog themselves).
    void FormShow();
    // Brings the group of code n into view and focuses its choice; clears the remembered code.
    void ScrollToErrorAction(int code);

    QComboBox* Combo(int code) const { return FCombos.at(static_cast<size_t>(code - 1)); }
    QGroupBox* Group(int code) const { return FGroups.at(static_cast<size_t>(code - 1)); }
    QScrollArea* ScrollBox() const { return FScrActions; }

public slots:
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateGroups();
    void MakeBindings();
    void WriteActions(int code, int itemIndex);
    void ShowHemi(bool hemi);

    TLogic& FLogic;
    std::function<QAction*(const std::string&)> FActions;
    std::function<bool()> FCloseQuery;
    QWidget* FPnlButtons = nullptr;
    QPushButton* FBtnRead = nullptr;
    QPushButton* FBtnWrite = nullptr;
    QPushButton* FBtnStandard = nullptr;
    QPushButton* FBtnClose = nullptr;
    QScrollArea* FScrActions = nullptr;
    QWidget* FPnlActions = nullptr;
    QLabel* FPnlHemiActivated = nullptr;
    QLabel* FLblAction01_08 = nullptr;
    // Code 1 first; the injector codes share their bank's group and combo.
    std::array<QGroupBox*, 36> FGroups{};
    std::array<QComboBox*, 36> FCombos{};
    int FPnlActionsDistance = 0;
    bool FAllowPnlActionsResize = false;
    // Last: withdrawn, waiting for a running write, before anything else of the dialog goes.
    TPendingWriteTarget FWriteTarget{[this] { TDlgDiagnosticSettings::SettingsAction(sbWrite, true); }};
};

} // namespace tesk

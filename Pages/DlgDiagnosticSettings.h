#pragma once
// The diagnostic action settings dialog: one group per code line with the action the controller
// takes for it (the injector codes share one choice per bank of eight), bound to the controller's
// error actions. Groups, lists and the action mapping come from Pages/core/DiagnosticActionsRules.h.
#include "Pages/SettingsDialog.h"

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

class TDlgDiagnosticSettings : public TSettingsDialog {
    Q_OBJECT
public:
    // actions: the controller's commands by name (the settings buttons' view twins).
    TDlgDiagnosticSettings(TLogic& logic, std::function<QAction*(const std::string&)> actions, QWidget* owner = nullptr);
    ~TDlgDiagnosticSettings() override;

    // ---- IBaseView
    bool SettingsAction(TSettingsButton button, bool perform) override;
    // The queued write: the controller's error actions, on the polling thread.
    TPendingWriteTarget& PendingWriteTarget() override { return FWriteTarget; }
    // ---- IBaseViewWidgets
    using TSettingsDialog::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;

    void FormShow() override;
    // Brings the group of code n into view and focuses its choice; clears the remembered code.
    void ScrollToErrorAction(int code);

    QComboBox* Combo(int code) const { return FCombos.at(static_cast<size_t>(code - 1)); }
    QGroupBox* Group(int code) const { return FGroups.at(static_cast<size_t>(code - 1)); }
    QScrollArea* ScrollBox() const { return FScrActions; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateGroups();
    void MakeBindings();
    void WriteActions(int code, int itemIndex);
    void ShowHemi(bool hemi);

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

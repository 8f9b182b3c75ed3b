#pragma once
// The diagnostic codes page: the grid of the controller's recorded codes (flash code pictures,
// last occurrence, presence, freeze frame, action), the freeze frame of the selected code, the
// reducer temperature warning, and the way to the action settings dialog. The rows come from
// Pages/core/DiagnosticCodesRules.h; the page only reads the UI state.
#include "Application/ui/BasePage.h"
#include "Pages/core/DiagnosticCodesRules.h"

#include <array>

class QLabel;
class QMenu;
class QSplitter;
class QTableWidget;

namespace tesk {

class TControllerActions;
class TQtController;

class TPageDiagnosticCodes : public TBasePage {
    Q_OBJECT
public:
    // logic: registers the page with it and is read for the codes (null: a page standing alone).
    explicit TPageDiagnosticCodes(TLogic* logic = nullptr, QWidget* parent = nullptr);
    ~TPageDiagnosticCodes() override;

    // The controller's commands: the pop-up menu's read and clear commands, and the action
    // settings command whose enabled state gates the dialog.
    void SetActions(TControllerActions* actions, TQtController* qtActions);

    // Fills the grid from the given values (the logic's UI state when shown through UpdateUI).
    void FillGrid(const TDiagnosticCodesInput& input);
    // Double-click and the menu's "Action settings".
    void ActionSettings();

    QTableWidget* Grid() const { return FGrid; }
    QMenu* PopupMenu() const { return FPopup; }
    const TDiagnosticCodesView& View() const { return FView; }

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    // Kept for the columns: the page may first be shown already scaled.
    void PrepareControls(TResizeHelper* helper) override;
    void UpdateControlColors() override {}
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool pageActive) override;
    void UpdateCyclicValues() override {}
    bool SettingsAction(TSettingsButton, bool) override { return false; }
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;

private:
    TDiagnosticCodesInput ReadInput() const;
    void SetRowCount();
    void LayoutColumns();
    void ShowFreezeFrame(int row);
    void WriteHeaders();

    TLogic* FLogic;
    TControllerActions* FActions = nullptr;
    TDiagnosticCodesView FView;
    QTableWidget* FGrid = nullptr;
    int FDefClientWidth = 0; // at the designed size
    TResizeHelper* FHelper = nullptr; // the main window's, which outlives its pages
    QLabel* FLblZero = nullptr;
    QWidget* FPnlStatus = nullptr;
    QLabel* FPnlWarning = nullptr;
    QSplitter* FSplitter = nullptr;
    QLabel* FPnlFreezeFrameText = nullptr;
    QLabel* FSelImFreezeFrame = nullptr;
    QWidget* FPnlFreezeFrameInfo = nullptr;
    std::array<QLabel*, 12> FFreezeLabels{};
    std::array<QLabel*, 12> FFreezeValues{};
    QMenu* FPopup = nullptr;
    QAction* FActSettings = nullptr;
};

} // namespace tesk

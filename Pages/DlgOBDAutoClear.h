#pragma once
// The automatic clearing dialog: switches the OBD function's Auto-Clear on or off, picks the
// trouble codes it may clear from the allowed list into the ten slots of the OBD configuration,
// and shows its state, counters, notices and warnings. Rules come from
// Pages/core/OBDAutoClearRules.h.
#include "Application/core/BaseView.h"
#include "Application/core/ControllerNavigation.h"
#include "Application/core/FormFactory.h"
#include "Application/ui/BasePage.h"
#include "Pages/core/OBDAutoClearRules.h"
#include "Pages/core/OBDBuiltinCodes.h"

#include <QDialog>

#include <functional>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tesk {

class TController;
class TLogic;
class TModuleOBD;
class TOBDStatusOverlay;
class TRoundIndicator;

class TDlgOBDAutoClear : public QDialog,
                         public IForm,
                         public IBaseView,
                         public IBaseViewWidgets,
                         public IControllerDialogForm {
    Q_OBJECT
public:
    // actions: the controller's commands by name; controller: "Clear error counters" (may be null).
    TDlgOBDAutoClear(TLogic& logic, TController* controller, std::function<QAction*(const std::string&)> actions,
                     QWidget* owner = nullptr);
    ~TDlgOBDAutoClear() override;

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
    void UpdateControlColors() override {}
    void UpdateControlSize() override { UpdateControlSize(nullptr); }
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    bool SettingsAction(TSettingsButton button, bool perform) override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;
    TPendingWriteTarget& PendingWriteTarget() override { return FWriteTarget; }
    // ---- IBaseViewWidgets
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlSize(QWidget* control) override;

    // The showing steps without the modal loop (tests show the dialog themselves).
    void FormShow();
    // "-> Select ->", "Remove selected" and "Remove all".
    void SelectCodes();
    void RemoveCodes(bool all);

    QListWidget* AllowedList() const { return FAllowed; }
    QListWidget* SelectedList() const { return FSelected; }
    TOBDStatusOverlay* StatusOverlay() const { return FOverlay; }
    // The codes as they stay between openings.
    static std::vector<uint16_t>& AllowedCodes();
    static std::vector<uint16_t>& SelectedCodes();

public slots:
    void done(int result) override;

private:
    void MakeBindings();
    void FullRebuild();
    void FillList(QListWidget* list, const std::vector<uint16_t>& codes);
    void RefreshMarks();
    void WriteSlots();
    TOBDACESlots Slots() const;
    int MaxIdx() const;
    TOBDACEFirmwareCheck FirmwareCheck() const;
    void SlotChanged(int slot);
    void UpdatePetrolNotice();

    TLogic& FLogic;
    TController* FController;
    TModuleOBD* FOBD;
    std::function<QAction*(const std::string&)> FActions;
    std::function<bool()> FCloseQuery;
    QWidget* FBody = nullptr;
    QListWidget* FAllowed = nullptr;
    QListWidget* FSelected = nullptr;
    QPushButton* FBtnRead = nullptr;
    QPushButton* FBtnStandard = nullptr;
    QPushButton* FBtnWrite = nullptr;
    QPushButton* FBtnSelect = nullptr;
    QLabel* FLblSupportedCount = nullptr;
    QWidget* FPnlSupportedCountMax = nullptr;
    QLabel* FLblPetrol = nullptr;
    QPlainTextEdit* FMemNotice = nullptr;
    QPlainTextEdit* FMemWarning = nullptr;
    TRoundIndicator* FActivity = nullptr;
    QWidget* FWarningPanel = nullptr;
    QLabel* FWarningLabel = nullptr;
    TOBDStatusOverlay* FOverlay = nullptr;
    // Last: withdrawn, waiting for a running write, before anything that write touches goes.
    TPendingWriteTarget FWriteTarget{[this] { TDlgOBDAutoClear::SettingsAction(sbWrite, true); }};
};

} // namespace tesk

#pragma once
// The automatic clearing dialog: switches the OBD function's Auto-Clear on or off, picks the
// trouble codes it may clear from the allowed list into the ten slots of the OBD configuration,
// and shows its state, counters, notices and warnings. Rules come from
// Pages/core/OBDAutoClearRules.h.
#include "Pages/SettingsDialog.h"
#include "Pages/core/OBDAutoClearRules.h"
#include "Pages/core/OBDBuiltinCodes.h"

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
class TModuleOBD;
class TOBDStatusOverlay;
class TRoundIndicator;

class TDlgOBDAutoClear : public TSettingsDialog {
    Q_OBJECT
public:
    // actions: the controller's commands by name; controller: "Clear error counters" (may be null).
    TDlgOBDAutoClear(TLogic& logic, TController* controller, std::function<QAction*(const std::string&)> actions,
                     QWidget* owner = nullptr);
    ~TDlgOBDAutoClear() override;

    // ---- IBaseView
    void RetranslateUI() override;
    bool SettingsAction(TSettingsButton button, bool perform) override;
    void UpdateGUIToHardware() override;
    TPendingWriteTarget& PendingWriteTarget() override { return FWriteTarget; }
    // ---- IBaseViewWidgets
    using TSettingsDialog::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;

    void FormShow() override;
    // "-> Select ->", "Remove selected" and "Remove all".
    void SelectCodes();
    void RemoveCodes(bool all);

    QListWidget* AllowedList() const { return FAllowed; }
    QListWidget* SelectedList() const { return FSelected; }
    TOBDStatusOverlay* StatusOverlay() const { return FOverlay; }
    // The codes as they stay between openings.
    static std::vector<uint16_t>& AllowedCodes();
    static std::vector<uint16_t>& SelectedCodes();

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

    TController* FController;
    TModuleOBD* FOBD;
    QWidget* FBody = nullptr;
    QListWidget* FAllowed = nullptr;
    QListWidget* FSelected = nullptr;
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

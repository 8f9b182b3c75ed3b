#pragma once
// The OBD trouble codes page: the car's stored and pending codes, its freeze frame, the
// check-engine lamp with the distance driven since, the read and clear states, all written as
// text from the OBD UI state once the OBD commands' read or clear has finished. Rules come from
// Pages/core/OBDTroubleCodesRules.h.
#include "Application/ui/BasePage.h"

class QLabel;
class QPlainTextEdit;

namespace tesk {

class TModuleOBD;
class TOBDStatusOverlay;
class TRoundIndicator;

class TPageOBDTroubleCodes : public TBasePage {
    Q_OBJECT
public:
    explicit TPageOBDTroubleCodes(TLogic* logic = nullptr, QWidget* parent = nullptr);
    ~TPageOBDTroubleCodes() override;

    void DisplayOBDTroubleCodesTable();
    void DisplayOBDFreezeFrameTable();
    void DisplayOBDClearErrorsInfo();

    QPlainTextEdit* Troubles() const { return FMemTroubles; }
    QPlainTextEdit* Freeze() const { return FMemFreeze; }
    TOBDStatusOverlay* StatusOverlay() const { return FOverlay; }
    TRoundIndicator* Lamp() const { return FLamp; }

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override {}
    using TBasePage::UpdateControlSize;
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    bool SettingsAction(TSettingsButton button, bool perform) override;
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool pageActive) override;

private:
    void MakeBindings();
    void SetMemoColor(QPalette::ColorRole role);
    void UpdateCheckEngine();

    TLogic* FLogic;
    TModuleOBD* FOBD;
    QLabel* FTroubleNum = nullptr;
    QLabel* FFreezeInfo = nullptr;
    TRoundIndicator* FLamp = nullptr;
    QWidget* FPnlCheckEngine = nullptr;
    QLabel* FDistance = nullptr;
    QPlainTextEdit* FMemTroubles = nullptr;
    QPlainTextEdit* FMemFreeze = nullptr;
    TOBDStatusOverlay* FOverlay = nullptr;
};

} // namespace tesk

#pragma once
// The In/Out page: the analog in/out extension's four input types and its 12 V output (mode,
// temperature threshold, on/off indicator), with the four input voltages coloured rich or lean.
// Its settings actions cover the two lambda emulators' sections too. Rules come from
// Pages/core/InOutRules.h.
#include "Application/ui/BasePage.h"

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;

namespace tesk {

class TDigitalDisplay;
class TModuleAIO;
class TReadingShape;
class TRoundIndicator;

class TPageInOut : public TBasePage {
    Q_OBJECT
public:
    // logic: registers the page with it and binds the extension's variables (null: standing alone).
    explicit TPageInOut(TLogic* logic = nullptr, QWidget* parent = nullptr);
    ~TPageInOut() override;

    // The user chose 12 V mode item `index`: stored, or refused with a warning and put back.
    void Out12VModeChosen(int index);

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override {}
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;
    void PrepareControls(TResizeHelper* helper) override;
    // Every caption, hint and drop-down item here is a catalogue text the form translator
    // re-translates; the indicator and the RICH/LEAN marks are written again by the updates.
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TInputReading {
        TReadingShape* Shape = nullptr;
        TDigitalDisplay* Display = nullptr;
        QLabel* Label = nullptr;
        uint Fill = 0;
    };

    TModuleAIO* Module() const;
    void MakeBindings();
    void RefreshIndicator();
    void ShowOut12VMode(int mode);
    void LayOutGroups();

    TLogic* FLogic;
    std::array<QComboBox*, 4> FCmBInputType{};
    QComboBox* FCmBOut12VType = nullptr;
    QComboBox* FCmBOut12VParam1 = nullptr;
    QWidget* FPnlOut12VParam1 = nullptr;
    QWidget* FPnlOut12VActive = nullptr;
    TRoundIndicator* FStIOut12VActive = nullptr;
    QGroupBox* FGrBReadings = nullptr;
    QGroupBox* FGrBOut12V = nullptr;
    QWidget* FPnlOutputs = nullptr;
    std::array<TInputReading, 4> FInputs{};
    std::array<TDigitalDisplay*, 2> FOutputs{};
};

} // namespace tesk

#pragma once
// The workshop page: this computer's code, the first settings modification and the five last
// changes (codes of this computer in red), the periodic inspection settings with "Set", and the
// controller's working times. Rules come from Pages/core/WorkshopRules.h.
#include "Application/ui/BasePage.h"
#include "Pages/core/WorkshopRules.h"

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tesk {

class TPageWorkshop : public TBasePage {
    Q_OBJECT
public:
    // logic: registers the page with it and binds the controller's variables (null: standing alone).
    explicit TPageWorkshop(TLogic* logic = nullptr, QWidget* parent = nullptr);
    ~TPageWorkshop() override;

    // "Set": arms the next inspection after the question.
    void SetNextInspection();
    // Fills the change list from the UI state (before release "B" it stays as it is).
    void FillChangesList();
    // The reported value's item, or an extra item with the value where the list lacks it.
    void ShowChoice(QComboBox* combo, const TInspectionChoice& choice);

    QTableWidget* ChangesList() const { return FGrid; }
    const std::string& ThisComputerCode() const { return FThisComputer; }
    // Tests give the page another computer's code.
    void SetThisComputerCode(const std::string& code);

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override {}
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool pageActive) override;
    void UpdateCyclicValues() override {}
    bool SettingsAction(TSettingsButton button, bool perform) override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;

private:
    std::string Release() const;
    void MakeBindings();

    TLogic* FLogic;
    std::string FThisComputer;
    QLabel* FLblComputerCodeCaption = nullptr;
    QComboBox* FCmBInspectionRatio = nullptr;
    QComboBox* FCmBNextInspection = nullptr;
    QLabel* FLblNextInspectionInValue = nullptr;
    QPushButton* FBtBSetNextInspection = nullptr;
    QCheckBox* FChBBlockWorkOnGas = nullptr;
    QLabel* FLblFirstPCTimeAndDate = nullptr;
    QLabel* FLblFirstPCComputerCode = nullptr;
    QTableWidget* FGrid = nullptr;
    QLabel* FLblPetrol = nullptr;
    QLabel* FLblGas = nullptr;
    QLabel* FLblTotal = nullptr;
};

} // namespace tesk

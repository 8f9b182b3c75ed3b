#pragma once
// The OBD adaptation page: the Ezu settings of the OBD configuration, the controller's two learnt
// tables with the cell of the operating point, and each bank's actual correction. The program
// runs the logo variant, which shows the Ezu logo while the tables are hidden. Rules come from
// Pages/core/OBDAdaptationRules.h.
#include "Application/ui/BasePage.h"

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tesk {

class TController;
class TModuleOBD;
class TOBDStatusOverlay;

class TPageOBDAdaptation : public TBasePage {
    Q_OBJECT
public:
    // logic: binds the OBD and controller variables (null: standing alone). controller: the
    // "Reset" and "Banks..." commands (may be null).
    explicit TPageOBDAdaptation(TLogic* logic = nullptr, TController* controller = nullptr, QWidget* parent = nullptr);
    ~TPageOBDAdaptation() override;

    QTableWidget* Grid(int bank) const { return bank == 1 ? FGridB1 : FGridB2; }
    TOBDStatusOverlay* StatusOverlay() const { return FOverlay; }
    // The operating point's highlight and the inverted-corrections strip.
    void UpdateHighlight();

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override {}
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool pageActive) override;
    void UpdateCyclicValues() override { UpdateHighlight(); }
    bool SettingsAction(TSettingsButton button, bool perform) override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;

protected:
    // "Show Ezu tables" changed.
    virtual void TablesVisibilityChanged(bool shown);
    QCheckBox* ShowTablesBox() const { return FChBShowTables; }

private:
    void MakeBindings();
    void UpdateRangeLabels();
    void CellChanged(int bank, int row, int column);
    std::string Release() const;

    TLogic* FLogic;
    TController* FController;
    TModuleOBD* FOBD;
    QWidget* FBody = nullptr;
    QCheckBox* FChBShowTables = nullptr;
    QFrame* FPnlInverted = nullptr;
    QTableWidget* FGridB1 = nullptr;
    QTableWidget* FGridB2 = nullptr;
    QWidget* FPnlGridB1 = nullptr;
    QWidget* FPnlGridB2 = nullptr;
    QLabel* FLblBank1 = nullptr;
    QLabel* FLblBank2 = nullptr;
    QLabel* FLblStFt = nullptr;
    QLabel* FLblLtFtB1 = nullptr;
    QLabel* FLblLtFtB2 = nullptr;
    QLabel* FLblActB1 = nullptr;
    QLabel* FLblActB2 = nullptr;
    QFrame* FWarning = nullptr;
    QLabel* FWarningLabel = nullptr;
    TOBDStatusOverlay* FOverlay = nullptr;
    std::array<QSpinBox*, 6> FUpDowns{};
    int FColumn = 0;
    int FRow = 0;
};

// The page as the program runs it: the Ezu logo stands where the tables are while they are hidden.
class TsPageOBDAdaptation : public TPageOBDAdaptation {
    Q_OBJECT
public:
    explicit TsPageOBDAdaptation(TLogic* logic = nullptr, TController* controller = nullptr, QWidget* parent = nullptr);
    QWidget* Logo() const { return FLogo; }

protected:
    void TablesVisibilityChanged(bool shown) override;

private:
    QWidget* FLogo = nullptr;
};

} // namespace tesk

#pragma once
// The status page the program opens on: six large quick-start buttons over the version panel
// (program, gas controller and OBD adapter versions), beside the edition's picture. Texts and
// colours come from the logic's product information through Teskapp/core/StatusPageRules.h.
#include "Application/ui/BasePage.h"

#include <QToolButton>

#include <array>
#include <vector>

class QAction;
class QLabel;
class QGridLayout;

namespace tesk {

class TPageStatus : public TBasePage {
    Q_OBJECT
public:
    // The designed height of the version panel (the program's row, and two rows per device).
    static constexpr int kVersionPanelHeight = 112;

    explicit TPageStatus(TLogic& logic, QWidget* parent = nullptr);

    // Gives the quick-start buttons their actions, in grid order (row by row); exactly six, or
    // std::invalid_argument. The button shows the action's large icon and caption.
    void PrepareActionButtons(const std::vector<QAction*>& actions, QSize iconSize = QSize(48, 48));

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override;
    void RetranslateUI() override { UpdateVersionTexts(); }
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    bool SettingsAction(TSettingsButton, bool) override { return false; }
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override { UpdateVersionTexts(); }

    QToolButton* ActionButton(int index) const { return FButtons.at(static_cast<size_t>(index)); }
    QWidget* VersionPanel() const { return FPnlVersionInfo; }

private:
    void UpdateVersionTexts();
    void ShowAdapterRow();

    TLogic& FLogic;
    QWidget* FGdPActions = nullptr;
    std::array<QToolButton*, 6> FButtons{};
    QWidget* FPnlVersionInfo = nullptr;
    int FPnlVersionInfoHeight = 0;
    QLabel* FLblProgramVersion = nullptr;
    QLabel* FLblGasEcuVersion = nullptr;
    QLabel* FLblObdAdapterVersion = nullptr;
    QLabel* FLblVersionSoftware = nullptr;
    QLabel* FLblVersionFirmware = nullptr;
    QLabel* FLblFirmwareInfo = nullptr;
    QLabel* FLblVersionAdapter = nullptr;
    QLabel* FLblAdapterInfo = nullptr;
};

} // namespace tesk

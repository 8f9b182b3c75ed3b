#pragma once
// The banks configuration dialog: each active injector's bank (1 or 2) and its own correction,
// and the correction of bank 2 as a percentage plus an offset, over the controller's bank
// section. Opened by the controller's ShowBanksConfigDialog; the offset field's rules are in
// Pages/core/BanksConfigRules.h.
#include "Pages/SettingsDialog.h"

#include <array>
#include <functional>
#include <string>

class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tesk {

class TYEdit;

class TDlgBanksConfig : public TSettingsDialog {
    Q_OBJECT
public:
    // actions: the controller's commands by name (the settings buttons' view twins).
    TDlgBanksConfig(TLogic& logic, std::function<QAction*(const std::string&)> actions, QWidget* owner = nullptr);
    ~TDlgBanksConfig() override;

    // ---- IBaseView
    bool SettingsAction(TSettingsButton button, bool perform) override;
    TPendingWriteTarget& PendingWriteTarget() override { return FWriteTarget; }

    void FormShow() override;

private:
    void MakeBindings();
    void ShowLines();
    char Decimal() const;

    QWidget* FPnlDialog = nullptr;
    QGroupBox* FGrBBanksInjectorsValue = nullptr;
    std::array<QWidget*, 8> FPnlBanksInj{};
    std::array<QRadioButton*, 8> FBank1{};
    std::array<QRadioButton*, 8> FBank2{};
    std::array<QSpinBox*, 8> FCorrection{};
    QSpinBox* FUpDBank2CorrMult = nullptr;
    TYEdit* FYedBank2CorrOffset = nullptr;
    // Last: withdrawn, waiting for a running write, before anything that write touches goes.
    TPendingWriteTarget FWriteTarget{[this] { TDlgBanksConfig::SettingsAction(sbWrite, true); }};
};

} // namespace tesk

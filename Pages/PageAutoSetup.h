#pragma once
// The auto-setup page: the few parameters the controller's auto-setup needs (fuel, gas
// injectors, engine options, next inspection, calibration offset and options), the detected
// ignition sequence, and the start of the procedure in the auto-setup dialog. Its fuel,
// injector and engine-option controls carry the configuration engine's names.
#include "Application/ui/BasePage.h"
#include "Pages/core/AutoSetupRules.h"
#include "Services/Hook.h"

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tesk {

class TEventEngine;
class TLogic;
class TBaseViewWrapper;
class TDlgAutoSetup;

class TPageAutoSetup : public TBasePage {
    Q_OBJECT
public:
    // What the page asks of the program: run a controller command by name now ("ActCalibrationMap",
    // "ActFactorySettings") and the dialog it shows the procedure in.
    struct THost {
        std::function<void(const std::string&)> execute;
        // Installs the controller's offset hook (another page changed the injectors or the fuel)
        // for as long as the page keeps the connection.
        std::function<THookConnection(std::function<void()>)> setOffsetHook;
    };
    TPageAutoSetup(TLogic* logic, TEventEngine& events, THost host, QWidget* parent = nullptr);
    ~TPageAutoSetup() override;

    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper* helper) override;
    void RetranslateUI() override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateControlColors() override {}
    void SetThreadOptions(bool pageActive) override;
    void UpdateUI(bool pageActive) override;
    // After a resize (null: all): the up-down as tall as its edit, the injector picture shown
    // again, the Start&Stop indicator square in the middle of its panel.
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;

    // The commands (a beep when refused).
    void StartExecute();
    void ContinueExecute();
    // The offset suggestion of the chosen injector and fuel.
    void ChangeOffset();
    void EnableStartButton();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillInjectors();
    void ShowOffset();
    void OptionsClick();
    void InfoClick();
    void RunDialog(TAutoSetupType type, bool withParameters);
    void Beep();

    TLogic* FLogic;
    TEventEngine& FEvents;
    THost FHost;
    THookConnection FOffsetHook; // the controller's offset hook goes with the page
    TBaseViewWrapper* FWrapper = nullptr;
    bool FHideAutoSetupExtraButtons = false;

    QComboBox* FCmBConfGasInjectors = nullptr;
    QToolButton* FSpBConfPhotoInj = nullptr;
    QComboBox* FCmBNextInspection = nullptr;
    QWidget* FPnlStartStopActive = nullptr;
    QLabel* FStIStartStopActive = nullptr;
    QLabel* FLblIgnitionSequence = nullptr;
    QGroupBox* FGrBAutoSetup = nullptr;
    QGroupBox* FGrBAutoCalibration = nullptr;
    QGroupBox* FGrBInfo = nullptr;
    QCheckBox* FChBAutoConfig = nullptr;
    QCheckBox* FChBAutoCalibration = nullptr;
    QLineEdit* FEdtAutoCalOffset = nullptr;
    QSpinBox* FUpDAutoCalOffset = nullptr;
    QCheckBox* FChBAutoCalAllCylinders = nullptr;
    QCheckBox* FChBAutoCalMazdaCar = nullptr;
    QCheckBox* FChBConfEngineMazda = nullptr;
    QPushButton* FBtBAutoStart = nullptr;
    QPushButton* FBtBAutoMap = nullptr;
    QPushButton* FBtnWriteFactorySettings = nullptr;
    QToolButton* FSpBAdvancedOptions = nullptr;
    QToolButton* FSpBAdvancedInfo = nullptr;
};

} // namespace tesk

#pragma once
// The gas injection controller's device module: its device-side and UI-side variable lists, its
// identity, the initial read after each connection and the polling step the device manager runs
// on the worker thread. The commands come from TTeskCommandSet; each block of the controller
// installs its decoder and encoder here (TeskBlocks.h).
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "Device/BaseModule.h"
#include "Services/CustomProductVersion.h"
#include "Device/DeviceInfo.h"
#include "Tesk/TeskBlockLayout.h"
#include "Tesk/TeskCommandSet.h"
#include "Tesk/TeskCorrections.h"
#include "Tesk/TeskDevState.h"
#include "Tesk/TeskIdentity.h"
#include "Tesk/TeskUIState.h"

namespace tesk {

class TGlobalUIState;

// Section sets of the controller's block operations.
const TeskSections& TeskConfigurationSections();
const TeskSections& TeskCalibrationSections();
const TeskSections& TeskDiagnosticSections();

// The one-line identity values of a device: its identity object, and the hardware description
// codes of its UI-side list named infoPrefix + "DeviceType", "SoftOptions", "HardwareOptions",
// "HardwareVersion" (0 when missing).
TeskIdentityValues IdentityValuesOf(const TDeviceInfo& info, const TVariableList& uiState, const std::string& infoPrefix);

// strF: the identity's minimum program version; strS: programVersion. True when minimumNamed (the
// device is compatible and its firmware names a minimum) and the program is older.
bool ProgramOlderThanFirmwareMinimum(const TDeviceInfo& info, bool minimumNamed, std::string& strF, std::string& strS,
                                     const std::string& programVersion);

class TModuleTesk : public TBaseModule, public TTeskCommandSet, public IDeviceMainModule {
public:
    // parentDevState: the manager's global device state; parentUIState: the logic's global UI
    // state. Either may be null (tests): the module then copies between its own two lists.
    TModuleTesk(TManager& manager, TTeskProtocol& protocol, TGlobalDevState* parentDevState,
                TGlobalUIState* parentUIState);
    ~TModuleTesk() override;

    TDevStateTesk& DevState() const { return *FDevState; }
    TUIStateTesk& UIState() const { return *FUIState; }
    // The UI side's "RealSystemWorkType", kept so the polling path needs no lookup by name.
    const TVariable& SystemWorkType() const { return *FSystemWorkType; }
    TDeviceInfo& Info() const { return *FDeviceInfo; }

    // ---- for the block codecs
    // The connected controller's release test (the information answer's release).
    TeskReleaseTest ReleaseTest() const;
    std::string DeviceReleaseText() const;
    void ReportDecodeError(const std::string& line) { RegisterSessionCommandError(line); }

    // ---- TBaseModule
    void AddRecorderVariables(TVariableRecList& recList) override;
    void IsVariableRecordable(const TVariable& variable, bool& available) override;
    std::string GetModuleName() const override { return kModuleNameTesk; }
    void InitCommunication() override;
    void PrepareFileSections(TSectionNames& sections) override;
    void ReadInitParameters() override;
    void SetFactorySettings() override;
    void TimerThreadWorkStep() override;
    void WriteAllParameters(TDataTransferOptions dataOptions) override;

    // ---- IDeviceMainModule
    std::string GetModuleName() override { return kModuleNameTesk; }
    std::string GetOfflineAppFirmwareVersion() override;
    std::string GetAppFirmwareVersion(TVersionAppFormatOption option) override;
    std::string GetBootFirmwareVersion(TVersionBootFormatOption option) override;
    bool GetTest(bool repeatCommandIfError) override { return TTeskCommandSet::GetTest(repeatCommandIfError); }
    bool GetInfo() override { return TTeskCommandSet::GetInfo(); }
    bool GoToBootloader() override { return TTeskCommandSet::GoToBootloader(); }

    // ---- identity texts and predicates (TeskModuleIdentity.cpp); UI thread
    virtual std::string GetProductNameString(int productName, bool shortText);
    std::string GetKitTypeString(int kitType, bool shortText);
    // The short texts of types 3 and 4 follow the connected controller's product name.
    virtual std::string GetApplicationTypeString(int applicationType, bool shortText);
    std::string GetHardwareCylindersString(int cylinders, bool shortText);
    virtual std::string GetEmulatorTypeString(int emulatorType, bool shortText);
    std::string GetDeviceTypeString(int code, bool shortText);
    std::string GetSoftwareOptionsString(int code, bool shortText);
    std::string GetHardwareOptionsString(int code, bool shortText);
    std::string GetHardwareVersionString(int code, bool shortText);
    // The one-line version code; the same text for both forms.
    std::string GetFullVersionString(bool shortText);
    std::string GetFullSN(bool useSeparators);
    std::string GetFullInfo(TFullInfoType infoType);
    // The connected controller's edition: its product name (codes beyond the known editions
    // pass through unchanged, edition customisation leaves those alone).
    TCustomProductVersion GetCustomProductVersion();
    // A blank and the first version ("" after the blank when none is given): put after
    // "Available from version:".
    virtual std::string ChooseVersion(std::initializer_list<std::string> versions);
    // supportedAT receives the supported types as the user is told them.
    virtual bool CheckApplicationTypeValid(std::string& supportedAT);
    // strF: the oldest program version the firmware accepts; strS: this program's file version.
    // True when this program is older (compatible controllers of release "D" on only).
    bool IncompatibleFirmwareSoftware(std::string& strF, std::string& strS);
    // The same against a given program version (four numbers separated by points).
    bool IncompatibleFirmwareSoftware(std::string& strF, std::string& strS, const std::string& programVersion);
    bool ServiceModeActive();
    bool NoPetrolAddActive();
    bool AppTypeStandard();
    bool AppTypePlus();
    bool AppTypePro_G();
    bool AppTypePro_XDG();
    // One of the RL emulators, whether compatible or not.
    bool EmulatorRL();
    bool WorkTypeNormalActive();
    bool WorkTypeCalibrationActive();
    bool WorkTypeAutoSetupActive();
    bool WorkTypeGasInjsEfficiencyTestActive();
    bool WorkTypeAutoSetupWithCalibrationActive();

    // ---- service operations (TeskServiceOperations.cpp)
    // The maps, read from the block of the program's last point up to the device's last point;
    // the points beyond are cleared.
    bool ReadMapPetrol();
    bool GetMapGas();
    // One block per call, the next one each time (from release "F" on), in system state 3 (petrol)
    // resp. 5 (gas) only.
    bool GetRotateMapPetrol();
    bool GetRotateMapGas();
    void CalculateAutoVerifyPcolRange();
    std::string PrepareAutoVerifyMessage();
    void ReadParametersAfterAutoSetup();
    bool ReadParametersAfterAutoVerify();
    // UI thread: the maximum adaptation correction and the adaptation table clamped to it.
    void UpdateZeraMaxCorr(int newValue);
    // The Psys correction curve of a working pressure in bar (UI side).
    void CalculateStandardPsysInt(double workPressure);
    std::string GetIgnitionSequenceString(bool& error);
    std::string GetIgnitionSequenceString(bool& error, bool& notDetectedYet);
    bool CanDetectIgnitionSequence();
    bool HasAllTbReadings();
    std::string GetBankInjectorsString(int bankNum);
    TMapCorrsVariant DetectMapCorrsVariant() const;
    virtual bool IsActiveCylinder(int number);
    virtual int ConvertActiveCylinder(int number) { return number; }
    // The application's permission for device actions; allowed unless set.
    std::function<bool()> AuthorizedAction;

    // ---- standard values (TeskStandardValues.cpp)
    void SetStandardSettings(const TSectionNames& sections) override;
    virtual void SetStandardModel();

    // ---- state the pages and the UI timer read (the flags are set by either thread)
    std::atomic<bool> ReadAllPetrolMapBlocks{true};
    std::atomic<bool> ReadAllGasMapBlocks{true};
    // The polling thread's alone.
    TMapBlockTesk RotatePetrolMapIdx = MAP_BLOCK_0;
    TMapBlockTesk RotateGasMapIdx = MAP_BLOCK_0;
    std::atomic<bool> PanelRgbLocalVarsInitialized{false};
    // Set by the worker, read and cleared by the UI timer.
    std::atomic<bool> ShowWrongPanelDialog{false};
    // Milliseconds of the steady clock: start of the last readings exchange, its end, its
    // duration and the start of the one before.
    std::atomic<uint32_t> FTick1{0}, FTick2{0}, FTick3{0}, FTick4{0};

protected:
    bool HostModuleCompatible() const override { return ModuleCompatible(); }
    bool HostSkipBecauseOfError(bool& readResult, bool isErrorFrame) override {
        return SkipBecauseOfError(readResult, isErrorFrame);
    }
    void HostCopyToDevice(const std::string& section) override;
    void HostCopyToUI(const std::string& section) override;
    void HostSetRaw(TeskFieldTarget target, const std::string& name, std::span<const uint8_t> raw) override;
    std::vector<uint8_t> HostGetRaw(const std::string& name) const override;
    uint8_t HostTestRelease() const override;
    uint8_t HostInfoRelease() const override;
    void HostAnswered() override;
    void HostRefreshHardwareLock() override;
    void HostCheckDecodedLength(const std::string& decoder, const TAnswerArray& answer, int decodedCount) override;

private:
    void ApplicationTypeText(TVariable& variable, std::string& text);
    void Copy(const std::string& section, bool toUI);
    static bool Flag(const TVariable* flags, int mask);
    TeskIdentityValues IdentityValues() const;
    bool CompatibleWith(const TVariable& variable, int value) const;
    bool WorkTypeActive(int workType) const;
    void GetReadingsTimed();
    // ReadInitParameters in two halves around the identity read.
    void ResetMapReadPoints();
    void ReadParametersAfterInfo();

    TGlobalUIState* FParentUIState;
    std::unique_ptr<TDevStateTesk> FDevState;
    std::unique_ptr<TUIStateTesk> FUIState;
    std::unique_ptr<TDeviceInfo> FDeviceInfo;
    // The flag bytes of the readings on the UI side, tested at every step.
    const TVariable* FBitsInfoToSoft = nullptr;
    const TVariable* FBitsInfoToSoft2 = nullptr;
    const TVariable* FPanelRGBhelper1 = nullptr;
    // The controller's work type on the UI side, read at every step and by the readings' colours.
    const TVariable* FSystemWorkType = nullptr;
    const TVariable* FTestRelease = nullptr; // asked by the release gates of every decode
};

} // namespace tesk

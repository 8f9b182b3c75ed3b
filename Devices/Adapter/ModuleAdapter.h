#pragma once
// The OBD adapter's device module: identifies the adapter (alone on the line or behind the
// controller), reads its identity and hardware description, keeps it alive when it is the only
// device, polls its internal state and test-mode results, and sends the actions with which other
// modules allow or block the adapter's own traffic with the controller.
//
// Threads. Commands run on the polling and port-search threads, single actions also on the UI
// thread with the polling thread stopped; exchanges are serialised by the port's lock. The
// test-mode results are read by the UI while the worker decodes them, so they are atomics.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Adapter/AdapterState.h"
#include "Device/BaseModule.h"
#include "Device/DeviceInfo.h"
#include "Link/Protocol.h"

namespace tesk {

class TGlobalUIState;

// Command codes of the adapter.
enum TAdapterCommand : uint8_t {
    cmdAdapterGetTest = 1,
    cmdAdapterGetInfo = 2,
    cmdAdapterGoToBootloader = 3,
    cmdAdapterDoAction = 4,
};

// Whole answer frames (start byte to check byte) the decoders need.
inline constexpr size_t kAdapterTestAnswerLength = 16;
inline constexpr size_t kAdapterInfoAnswerLengthA = 68;

// True while the bootloader module of the manager starts the application again after an update:
// the adapters may then identify themselves although their parent does not answer yet.
bool BootloaderPreparesApplication(const TManager& manager);

class TModuleAdapter : public TBaseModule, public IDeviceMainModule {
public:
    // parentDevState: the manager's global device state; parentUIState: the logic's global UI
    // state. Either may be null (tests): the module then copies between its own two lists.
    TModuleAdapter(TManager& manager, TTeskProtocol& protocol, TGlobalDevState* parentDevState,
                   TGlobalUIState* parentUIState);
    ~TModuleAdapter() override;

    TDevStateAdapter& DevState() const { return *FDevState; }
    TUIStateAdapter& UIState() const { return *FUIState; }
    TDeviceInfo& Info() const { return *FDeviceInfo; }

    // ---- commands: false without sending while not compatible (GetTest: while the parent is not)
    bool GetTest(bool repeatCommandIfError) override;
    bool GetInfo() override;
    bool GoToBootloader() override;
    // True when the adapter echoed the action and, for the actions it accepts or refuses,
    // accepted it.
    bool DoAction(int action);

    // ---- results of the state and test-mode actions
    uint8_t TestModeInitResult() const { return FTestModeInitResult.load(); }
    bool IsTestModeRequest() const { return FIsTestModeRequest.load(); }
    bool IsTestModeInit() const { return FIsTestModeInit.load(); }
    bool IsTestModeInitCanErr() const { return FIsTestModeInitCanErr.load(); }
    bool IsTestModeActive() const { return FIsTestModeActive.load(); }
    bool IsNormalModeActive() const { return FIsNormalModeActive.load(); }

    // ---- release tests of the adapter's own firmware: the release letter upper-cased compared
    // with the letter. Min/Max: the identity answer's release; Test: the short identity's.
    bool CheckMinReleaseVersion(std::string_view letter) const;
    bool CheckMaxReleaseVersion(std::string_view letter) const;
    bool CheckTestMinReleaseVersion(std::string_view letter) const;

    // ---- TBaseModule
    std::string GetModuleName() const override { return kModuleNameAdapter; }
    void InitCommunication() override;
    void ReadInitParameters() override { GetInfo(); }
    void TimerThreadWorkStep() override;
    void PrepareFileSections(TSectionNames& /*sections*/) override {}
    void AddRecorderVariables(TVariableRecList& /*recList*/) override {}
    void IsVariableRecordable(const TVariable& /*variable*/, bool& /*available*/) override {}
    void WriteAllParameters(TDataTransferOptions /*dataOptions*/) override {}

    // ---- IDeviceMainModule
    std::string GetModuleName() override { return kModuleNameAdapter; }
    std::string GetOfflineAppFirmwareVersion() override;
    std::string GetAppFirmwareVersion(TVersionAppFormatOption option) override;
    std::string GetBootFirmwareVersion(TVersionBootFormatOption option) override;

    // ---- identity texts and predicates (ModuleAdapterIdentity.cpp)
    std::string GetProductNameString(int code, bool shortText) const;
    std::string GetKitTypeString(int code, bool shortText) const;
    std::string GetApplicationTypeString(int code, bool shortText) const;
    std::string GetHardwareCylindersString(int code, bool shortText) const;
    std::string GetEmulatorTypeString(int code, bool shortText) const;
    std::string GetDeviceTypeString(int code, bool shortText) const;
    std::string GetSoftwareOptionsString(int code, bool shortText) const;
    std::string GetHardwareOptionsString(int code, bool shortText) const;
    std::string GetHardwareVersionString(int code, bool shortText) const;
    std::string GetFullSN(bool useSeparators) const;
    // The one-line version code; the same text for both forms.
    std::string GetFullVersionString(bool shortText);
    std::string GetFullInfo(TFullInfoType infoType) const;
    // supportedAT receives the supported type as the user is told it.
    bool CheckApplicationTypeValid(std::string& supportedAT) const;
    bool ServiceModeActive() const;
    // strF: the oldest program version the firmware accepts; strS: this program's file version.
    // True when this program is older (compatible adapters of release "B" on only).
    bool IncompatibleFirmwareSoftware(std::string& strF, std::string& strS) const;
    bool IncompatibleFirmwareSoftware(std::string& strF, std::string& strS, const std::string& programVersion) const;

private:
    struct Exchange {
        bool ok = false;
        bool skipped = true;
        bool errorFrame = false; // a verified error frame came
        TAnswerArray answer;
        TDeviceReply Reply() const;
    };
    Exchange Run(uint8_t code, int actionParam = -1);
    // GetTest and GetInfo without their consequences and checks (the parent's excepted): the
    // connection identifies the device before it is compatible.
    TDeviceReply ReadTestAnswer(bool repeatCommandIfError);
    TDeviceReply ReadInfoAnswer();
    // What an answered test brings: present in the session, the test to the UI side, a re-plan.
    void TestAnswered();
    // The short identity's fields into the device side; false (with the session error) when the
    // answer is too short to hold them.
    bool DecodeGetTest(const TAnswerArray& answer);
    void DecodeGetInfo(const TAnswerArray& answer);
    bool DecodeDoAction(int action, const TAnswerArray& answer);
    void DecodeState(const TAnswerArray& answer);
    void SetDevByte(const char* name, uint8_t value);
    void CopyToUI(TSectionName section);
    void RegisterSessionError(const std::string& line);
    uint8_t ReleaseOf(const TVariable& variable) const;

    TGlobalUIState* FParentUIState;
    std::unique_ptr<TDevStateAdapter> FDevState;
    std::unique_ptr<TUIStateAdapter> FUIState;
    std::unique_ptr<TDeviceInfo> FDeviceInfo;
    std::atomic<uint8_t> FTestModeInitResult{0};
    std::atomic<bool> FIsTestModeRequest{false};
    std::atomic<bool> FIsTestModeInit{false};
    std::atomic<bool> FIsTestModeInitCanErr{false};
    std::atomic<bool> FIsTestModeActive{false};
    std::atomic<bool> FIsNormalModeActive{false};
};

} // namespace tesk

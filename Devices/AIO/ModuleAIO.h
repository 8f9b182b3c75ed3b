#pragma once
// The device module of the controller's analog in/out extension: polls its inputs and outputs,
// reads and writes its configuration and the two rectangular emulation maps, switches its
// outputs, offers its recorder channels and keeps the UI-side model points consistent when an
// input type changes. It runs under the controller, in the controller's framing; the extension
// has no identity of its own, so it is compatible as soon as its parent is.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "AIO/AIOBlocks.h"
#include "AIO/AIODevState.h"
#include "AIO/AIOUIState.h"
#include "Device/BaseModule.h"
#include "Link/Protocol.h"

namespace tesk {

class TModuleAIO : public TBaseModule {
public:
    // parentDevState: the manager's global device state; parentUIState: the logic's global UI
    // state. Either may be null (tests): the module then copies between its own two lists.
    TModuleAIO(TManager& manager, TBaseProtocol* protocol, TGlobalDevState* parentDevState,
               TGlobalUIState* parentUIState);
    ~TModuleAIO() override;

    TDevStateAIO& DevState() const { return *FDevState; }
    TUIStateAIO& UIState() const { return *FUIState; }

    // The sections of the configuration block.
    static const TSectionNames& ConfigSections();

    // ---- commands: false without sending while the module is not compatible, and false when
    // the exchange fails or the answer is refused (too short: a session error line).
    // Switches an output; the PWM start sends FXgatePwm1Duty and FXgatePwm2Duty. True only when
    // the extension echoes the action sent.
    bool DoAction(int action);
    // Readings; section AIOReadings copied to the UI side.
    bool GetReadings();
    // The configuration; the given sections copied to the UI side.
    bool ReadConfig(const TSectionNames& sections);
    // Copies the given sections to the device side, writes them and takes the answer (the block
    // as now stored) back to both sides. A failed write leaves the device side as it was: it
    // mirrors the device, not the unwritten edits.
    bool WriteConfig(const TSectionNames& sections);
    // The maps exist from controller release "F" on; below it nothing is sent or copied.
    bool ReadLam1EmuRect() { return ReadRect(1); }
    bool WriteLam1EmuRect() { return WriteRect(1); }
    bool ReadLam2EmuRect() { return ReadRect(2); }
    bool WriteLam2EmuRect() { return WriteRect(2); }

    // The controller module is compatible and its firmware release is at least relTesk.
    bool CheckMinReleaseTesk(std::string_view relTesk) const;
    // Emulator 1 or 2 on the UI side: the identity over its input's voltage range.
    void SetDefaultModelPoints(int emulator);

    // ---- TBaseModule
    void AddRecorderVariables(TVariableRecList& recList) override;
    void IsVariableRecordable(const TVariable& variable, bool& available) override;
    std::string GetModuleName() const override { return kModuleNameAIO; }
    void InitCommunication() override;
    void PrepareFileSections(TSectionNames& sections) override;
    void ReadInitParameters() override;
    void SetFactorySettings() override;
    void SetStandardSettings(const TSectionNames& sections) override;
    void TimerThreadWorkStep() override;
    void WriteAllParameters(TDataTransferOptions dataOptions) override;

    // Bytes the PWM start action sends.
    std::atomic<uint8_t> FXgatePwm1Duty{0};
    std::atomic<uint8_t> FXgatePwm2Duty{0};
    // Milliseconds of the steady clock: start of the last readings poll, its end, its duration
    // and the start of the one before.
    std::atomic<uint32_t> FTick1{0}, FTick2{0}, FTick3{0}, FTick4{0};
    // The computer code and the clock the readings request carries; replaceable for tests.
    std::function<uint32_t()> ComputerCode;
    std::function<std::chrono::system_clock::time_point()> Now;

private:
    struct Exchange {
        bool ok = false;
        TAnswerArray answer;
    };
    // A block's fields bound to the device-side variables.
    struct BoundBlock {
        const TAIOBlock* block = nullptr;
        std::vector<TVariable*> variables;
    };

    TCommandArray NewRequest(uint8_t code, int frameLength) const;
    // Sends and receives; ok false also for an error frame.
    Exchange Run(TCommandArray& request);
    // The answer decoded into the device side, or the session error line when it is too short.
    bool Decode(const BoundBlock& bound, const TAnswerArray& answer);
    void Encode(const BoundBlock& bound, TCommandArray& request) const;
    // Read command, decode, copy the sections to the UI side.
    bool ReadBlock(uint8_t code, const BoundBlock& bound, const TSectionNames& sections);
    bool WriteBlock(uint8_t code, const BoundBlock& bound, const TSectionNames& sections);
    bool ReadRect(int emulator);
    bool WriteRect(int emulator);
    void Copy(TSectionName section, bool toUI);
    void CopySections(const TSectionNames& sections, bool toUI);

    void InputTypeChanged(TVariable* sender);
    void PanelLambdaInputChanged(TVariable* sender);
    void RefreshReadings();

    TGlobalUIState* FParentUIState;
    std::unique_ptr<TDevStateAIO> FDevState;
    std::unique_ptr<TUIStateAIO> FUIState;
    BoundBlock FReadings, FConfig, FRect[2];
};

} // namespace tesk

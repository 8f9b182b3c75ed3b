#pragma once
// The OBD module: reads the car's on-board diagnostics through the OBD function of the controller
// (controller framing) or of the OBD adapter (adapter framing), as the module planner places it.
// It polls the live readings on the worker thread, brackets each poll with the adapter's
// permission when the adapter shares the car's line with a controller, reacts to the OBD
// function's one-shot status flags and keeps the automatic-clearing indicators.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Device/BaseModule.h"
#include "Link/Protocol.h"
#include "OBD/OBDDevState.h"
#include "OBD/OBDHosts.h"
#include "OBD/OBDTypes.h"
#include "OBD/OBDUIState.h"

namespace tesk {

class TGlobalUIState;

class TModuleOBD : public TBaseModule {
public:
    using TClock = std::chrono::steady_clock;
    // An automatic-clearing indicator stays lit this long after its cause was last seen.
    static constexpr std::chrono::milliseconds kACEHold{2000};
    // The adapter's block is sent at most this often per step.
    static constexpr int kBlockAttempts = 6;

    // parentDevState / parentUIState: the global states (either may be null in tests: the module
    // then copies between its own two lists). protocol may be null until the planner sets one.
    TModuleOBD(TManager& manager, TBaseProtocol* protocol, TGlobalDevState* parentDevState,
               TGlobalUIState* parentUIState);
    ~TModuleOBD() override;

    TDevStateOBD& DevState() const { return *FDevState; }
    TUIStateOBD& UIState() const { return *FUIState; }

    // The devices that may serve OBD (set by the module planner; not owned). Without an adapter
    // host there is no allow/block bracket.
    void SetController(IOBDHostDevice* host) { FController = host; }
    void SetAdapter(IOBDAdapterHost* host) { FAdapter = host; }
    IOBDHostDevice* Controller() const { return FController.load(); }
    IOBDAdapterHost* Adapter() const { return FAdapter.load(); }

    // Which device serves OBD now (at most one is set).
    std::atomic<bool> UsedOBDwithTesk{false};
    std::atomic<bool> UsedOBDwithAdapter{false};
    // Progress of the trouble-code read and clear that the UI started.
    std::atomic<bool> InternalReadErrorsStarted{false};
    std::atomic<bool> InternalReadErrorsFinished{false};
    std::atomic<bool> InternalClearErrorsStarted{false};
    std::atomic<bool> InternalClearErrorsFinished{false};
    std::atomic<TOBDErrorCodesAction> LastErrorCodesAction{obdUI_ACTION_UNKNOWN};
    // One-shot request to the trouble-code view to forget what it shows: reading clears it.
    bool MemOBDClearRequired() { return FMemOBDClearRequired.exchange(false); }
    void SetMemOBDClearRequired(bool value) { FMemOBDClearRequired = value; }

    // Time seam of the automatic-clearing indicators.
    std::function<TClock::time_point()> Now = [] { return TClock::now(); };
    // The computer code and the time sent with every readings request.
    std::function<uint32_t()> ComputerCode;
    std::function<std::chrono::system_clock::time_point()> WallClock = [] { return std::chrono::system_clock::now(); };

    // ---- release checks (against the device that serves OBD)
    bool CheckMinReleaseTeskandAdapter(const std::string& relTesk, const std::string& relAdapter) const;
    bool CheckMinReleaseTeskandAdapterWarning(const std::string& relTesk, const std::string& relAdapter,
                                              std::string& warning) const;
    TOBDAppReleaseStatus CheckBothReleaseTeskandAdapter(const std::string& relTesk, const std::string& relAdapter) const;
    bool ServingReleaseAtLeast(const TOBDRelease& release) const;

    // ---- commands (false: not compatible, no answer, or an answer that is not accepted)
    bool DoAction(TDoActionOBD action);
    bool GetReadings();
    bool GetAllErrorsTables();
    bool GetExtdReadings();
    // The OBD function's internal state (from "F"/"C"); only on request, never by the work step.
    bool GetDebugState();
    bool ReadConfig(const TSectionNames& sections);
    bool WriteConfig(const TSectionNames& sections);
    int GetDevStateValue_Config1EE() const { return FDevState->Var("OBDConfig_1_EE").IntValue(); }
    void UpdateACEIndicatorTimersAndFlags();

    // ---- the trouble-code flow the UI starts: the action is sent, the OBD function reads (or
    // clears) and raises its finished flag, the work step then fetches the tables. Both return
    // whether the OBD function accepted the action.
    bool StartReadingTroubleCodes();
    bool StartClearingTroubleCodes();

    // ---- debug report: fills OBDInfoStringList from the UI-side readings and debug state.
    void PrepareFullDebugInfo();
    std::vector<std::string> OBDInfoStringList() const;

    // Milliseconds of the steady clock: start of the last poll, its end, its duration, the start
    // of the poll before.
    std::atomic<uint32_t> FTick1{0}, FTick2{0}, FTick3{0}, FTick4{0};

    // ---- TBaseModule
    void AddRecorderVariables(TVariableRecList& recList) override;
    void IsVariableRecordable(const TVariable& variable, bool& available) override;
    std::string GetModuleName() const override { return kModuleNameOBD; }
    void InitCommunication() override;
    void PrepareFileSections(TSectionNames& sections) override;
    void ReadInitParameters() override;
    void SetFactorySettings() override;
    void SetStandardSettings(const TSectionNames& sections) override;
    void TimerThreadWorkStep() override;
    void WriteAllParameters(TDataTransferOptions dataOptions) override;

private:
    struct Exchange {
        bool ok = false;
        TAnswerArray answer;
    };
    // One request [start][length][code][payload][check] through the module's protocol.
    Exchange Send(uint8_t code, const std::vector<uint8_t>& payload);
    // False (and the error line) when the answer is shorter than minimum.
    bool LongEnough(const char* decoder, const TAnswerArray& answer, int minimum);
    bool DecodeDoAction(TDoActionOBD sent, const TAnswerArray& answer);
    void Copy(TSectionName section, bool toUI);
    void CopyFetched(TSectionName section, bool TDevStateOBD::*changed);
    void DecodedLength(const char* decoder, const TAnswerArray& answer, int decoded);
    void Error(const std::string& line);
    std::function<bool(const TOBDRelease&)> ReleaseTest() const;
    bool BracketWanted() const;
    // The readings of a work step, when the thread options ask for them.
    void PollReadings();
    // Closes the bracket: the block, repeated while it fails, up to kBlockAttempts in all.
    void BlockInternalComm(IOBDAdapterHost& adapter);
    void HandleStatusFlags();
    bool AdapterStandalone() const;

    TGlobalUIState* FParentUIState;
    std::unique_ptr<TDevStateOBD> FDevState;
    std::unique_ptr<TUIStateOBD> FUIState;
    std::atomic<IOBDHostDevice*> FController{nullptr};
    std::atomic<IOBDAdapterHost*> FAdapter{nullptr};
    std::atomic<bool> FMemOBDClearRequired{false};
    // Readings answers copied to the UI side, and their count when the user last started a read
    // or a clear of the codes (-1: none this connection).
    std::atomic<int64_t> FReadingsAnswers{0};
    std::atomic<int64_t> FReadFinishStaleAt{-1};
    std::atomic<int64_t> FClearFinishStaleAt{-1};
    // When each indicator's cause was last seen: in progress, notice, warning.
    std::array<std::optional<TClock::time_point>, 3> FACESeen{};
    // The trouble-code flow's flags change together: the UI's start and the worker's finish
    // each update them as one step. A start also begins a new round, so a finish that belongs
    // to an earlier round is not taken for the new one.
    std::mutex FErrorFlowLock;
    uint64_t FReadRound = 0;
    uint64_t FClearRound = 0;
    mutable std::mutex FInfoLock;
    std::vector<std::string> FOBDInfoStringList;
};

} // namespace tesk

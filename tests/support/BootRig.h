#pragma once
// The bootloader module on the simulator's line, with what surrounds it in the program: the
// device manager, the stand-in application logic, and a stand-in controller module that knows only the identity commands (enough to enter the bootloader and
// to find the application again).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Model/DevState.h"
#include "Device/DeviceInfo.h"
#include "FakeLogicServices.h"
#include "Device/Manager.h"
#include "Bootloader/ModuleBootloader.h"
#include "Link/Protocol.h"
#include "Simulator/SimBootloader.h"
#include "SimLine.h"

namespace tesk {

// The controller application's identity commands (1, 2, 3) in its own framing.
class TFakeMainModule : public TBaseModule, public IDeviceMainModule {
public:
    TFakeMainModule(TManager& manager, TTeskProtocol& protocol);

    TDeviceInfo& Info() { return *FInfo; }

    std::string GetModuleName() const override { return kModuleNameTesk; }
    std::string GetModuleName() override { return kModuleNameTesk; }
    std::string GetOfflineAppFirmwareVersion() override { return "4.0A r0"; }
    std::string GetAppFirmwareVersion(TVersionAppFormatOption option) override;
    std::string GetBootFirmwareVersion(TVersionBootFormatOption option) override;
    bool GetTest(bool repeatCommandIfError) override;
    bool GetInfo() override;
    bool GoToBootloader() override;

    void AddRecorderVariables(TVariableRecList&) override {}
    void IsVariableRecordable(const TVariable&, bool&) override {}
    void InitCommunication() override;
    void PrepareFileSections(TSectionNames&) override {}
    void ReadInitParameters() override { GetInfo(); }
    void TimerThreadWorkStep() override {}
    void WriteAllParameters(TDataTransferOptions) override {}

private:
    bool Command(uint8_t code, TAnswerArray& answer);

    TTeskProtocol& FProtocol;
    TBaseDevState FInfoList{nullptr};
    std::unique_ptr<TDeviceInfo> FInfo;
};

// What an update file's trailer says.
struct UpdateFileLayout {
    uint8_t device = 99;
    uint8_t bootloader = 7;
    uint8_t mainVersion = 0x40;
    char release = 'F';
    uint8_t revision = 3;
    std::string time = "10:20:30";
    std::string date = "Oct 26 2020";
};

// The image bytes (a recognisable pattern) followed by a correct trailer.
std::vector<uint8_t> MakeUpdateFile(size_t imageSize, const UpdateFileLayout& entry = {});
// The 31 trailer bytes with their check sum and the size byte of a file of that size.
std::vector<uint8_t> MakeUpdateTrailer(size_t fileSize, const UpdateFileLayout& entry = {});
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

class BootRig {
public:
    BootRig();
    ~BootRig();
    BootRig(const BootRig&) = delete;
    BootRig& operator=(const BootRig&) = delete;

    SimLine line;
    TManager manager;
    test::FakeLogicServices logic{manager};
    TTeskProtocol controllerProtocol{manager.ComPort(), 0xC3, 0xD3, 0xEE, 6};
    TTeskProtocol bootProtocol{manager.ComPort(), 0xBE, 0xBF, 0xEE, 6};
    TFakeMainModule controller{manager, controllerProtocol};
    TModuleBootloader boot{manager, &bootProtocol, &logic.uiState};

    // Runs f on the simulated controller, or on its bootloader, under the simulator's lock: the
    // line's thread reads and changes them while it answers. Results come back as copies.
    template <class F>
    auto OnSim(F&& f)
    {
        return line.sim.Locked([&](sim::Simulator& s) { return f(s.Controller()); });
    }
    template <class F>
    auto OnSimBoot(F&& f)
    {
        return line.sim.Locked([&](sim::Simulator& s) { return f(*s.Controller().bootloader); });
    }
    // A folder of its own for the test's files; removed with the rig.
    const std::filesystem::path& Dir() const { return FDir; }
    std::string WriteUpdateFile(const std::string& name, const std::vector<uint8_t>& bytes);

    // (Re)opens the manager's port on the simulator's line, after a reopened pseudo-terminal too.
    void OpenLine();
    // Connects as the program does on start-up.
    bool Connect() { return manager.InitCommunication(false); }
    // Connects to a device that sits in its bootloader.
    bool ConnectInBootloader()
    {
        OnSim([](sim::SimController& c) { c.inBootloader = true; });
        return Connect() && manager.BootloaderMode();
    }
    bool SimInBootloader()
    {
        return OnSim([](sim::SimController& c) { return c.inBootloader; });
    }

    struct ProgramOptions {
        bool erase = true;                 // mass erase and first-time flag before the records
        TBaudRateType fast = BR_UNKNOWN;   // the rate for the records, when the bootloader allows it
        std::chrono::seconds limit{60};
    };
    // The firmware page's sequence up to the end of the records: enter the bootloader, erase,
    // program, back to the safe rate. The preparation's error text, or UpdateError.
    std::string Program(const TUpdateFile& file, const ProgramOptions& options);
    std::string Program(const TUpdateFile& file) { return Program(file, ProgramOptions{}); }
    // Waits for UpdateFinished; false when the limit ran out.
    bool WaitUpdateFinished(std::chrono::milliseconds limit);
    // The update steps seen while waiting (each change once).
    std::vector<int> progress;

private:
    std::filesystem::path FDir;
};

} // namespace tesk

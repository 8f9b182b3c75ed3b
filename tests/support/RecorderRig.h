#pragma once
// A data recorder wired to a device manager whose one module offers a small channel catalogue:
//   RealSystemState   permanent, range 0..5
//   RealRPM           "rpm", 0..10000, visible
//   RealTgas          "°C", -30..120, visible
//   RealPcol          "bar", 0..3, visible
//   RealDebug         visible but not recorded (not in the default list)
// The clock is the test's; the decimal separator is "." unless a test sets another.
#include "Services/Common.h"
#include "FakeLogicServices.h"
#include "FakeModule.h"
#include "FakeUserInterface.h"
#include "Device/Manager.h"
#include "MemoryPort.h"
#include "Recorder/DataRecorder.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tesk::test {

// A module whose recorder channels are the test's.
class ChannelModule : public FakeModule {
public:
    using FakeModule::FakeModule;
    std::vector<TVariableRec> channels;
    void AddRecorderVariables(TVariableRecList& list) override;
};

// 2024-03-01 hh:mm:ss.zzz as a recorder time.
TRecTime RecTimeOf(int hour, int minute, int second, int millisecond);

// A view that counts its calls and keeps a chart order.
struct CountingView : IRecorderView {
    int refreshView = 0;
    int refreshValues = 0;
    int requireRefresh = 0;
    std::vector<bool> clearingSeen;
    TDataRecorder* recorder = nullptr; // when set, RefreshView notes Clearing()
    TOrderArray order{};
    void RefreshView(bool, bool) override;
    void RefreshValues() override { ++refreshValues; }
    void RequireRefresh() override { ++requireRefresh; }
    void GetVariablesOrder(TOrderArray& o) override { o = order; }
    void SetVariablesOrder(const TOrderArray& o) override { order = o; }
};

struct RecorderRig {
    RecorderRig();
    ~RecorderRig();

    std::shared_ptr<MemoryPort> memory = std::make_shared<MemoryPort>();
    TManager manager{memory};
    TVariableList device;  // the device-side variables the channels read
    TVariableList uiTwins; // UI-side twins a test adds
    FakeLogicServices logic{manager};
    FakeUserInterface ui;
    TCommon common;
    ChannelModule module{manager, "Tesk"};
    TRecTime now = RecTimeOf(10, 0, 0, 0);
    TDataRecorder recorder{&common};
    std::filesystem::path folder;

    TVariable& Device(const std::string& name) const { return *device.FindVariable(name); }
    // Sets the device values of the default channels (in default order) and takes one sample
    // stamped now; then the clock moves on by step.
    void Sample(std::vector<double> values, std::chrono::milliseconds step = std::chrono::milliseconds(60));
    // A UI-side twin of a channel that shows no valid reading ("-----").
    void AddInvalidTwin(const std::string& name);
    std::string Path(const std::string& name) const { return (folder / name).string(); }
};

// The file's bytes.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

} // namespace tesk::test

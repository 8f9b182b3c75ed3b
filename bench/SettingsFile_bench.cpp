// Saving and loading a settings file with every section of the controller (target: under 20 ms
// each), on the controller's whole model as the simulator fills it.
#include "Application/core/SettingsFile.h"
#include "Services/Common.h"

#include "FakeUserInterface.h"
#include "SettingsFileRig.h"
#include "TeskWiredRig.h"
#include "TestFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace tesk;

namespace {

// The members are built in declaration order: logic takes rig.ui and common, and file is derived
// from folder, so folder must be declared before it.
struct ControllerFile {
    test::FakeUserInterface ui;
    TCommon common;
    TeskWiredRig rig{'K'};
    test::TestSettingsLogic logic{rig.ui, common};
    std::filesystem::path folder = NewTestFolder("settings-bench-");
    std::string file = (folder / "controller.ddf").string();
    TSectionNames all = TSectionNames::All() - snUnknown;

    // The fake UI is handed to common, and the rig is connected before any benchmark saves or
    // loads.
    ControllerFile() {
        common.SetUserInterface(&ui);
        rig.Connect();
    }
    // The UI pointer is cleared from common before the members go. remove_all deletes the folder
    // together with every file saved into it.
    ~ControllerFile() {
        common.SetUserInterface(nullptr);
        std::filesystem::remove_all(folder);
    }
};

void BM_SaveEverySection(benchmark::State& state) {
    ControllerFile f;
    for (auto _ : state)
        if (!SaveConfig(f.logic, f.common, f.file, f.all, {"K", ""})) state.SkipWithError("save failed");
    // The bytes counter gives the size of the file the last timed save wrote.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(f.file));
}
BENCHMARK(BM_SaveEverySection)->Unit(benchmark::kMillisecond);

void BM_LoadEverySection(benchmark::State& state) {
    ControllerFile f;
    // One untimed save, so that the timed loop loads a file that holds every section.
    SaveConfig(f.logic, f.common, f.file, f.all, {"K", ""});
    for (auto _ : state)
        if (!LoadConfig(f.logic, f.common, f.file, {f.all})) state.SkipWithError("load failed");
}
BENCHMARK(BM_LoadEverySection)->Unit(benchmark::kMillisecond);

} // namespace

#include "TeskRig.h"

#include <unistd.h>

#include "PortTable.h"

namespace tesk {

void TeskTestLogic::CopySectionsFromDevState(const TSectionNames& sections, TVariableCopyOptions o) {
    for (size_t i = 0; i < kSectionNameCount; ++i)
        if (sections.Contains(static_cast<TSectionName>(i))) CopyFromDevState(static_cast<TSectionName>(i), o);
}

void TeskTestLogic::CopySectionsToDevState(const TSectionNames& sections, TVariableCopyOptions o) {
    for (size_t i = 0; i < kSectionNameCount; ++i)
        if (sections.Contains(static_cast<TSectionName>(i))) CopyToDevState(static_cast<TSectionName>(i), o);
}

namespace {
std::filesystem::path NewRoot() {
    static std::atomic<int> counter{0};
    auto root = std::filesystem::temp_directory_path() /
                ("tesk-rig-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(root);
    return root;
}
} // namespace

TeskPtyRig::TeskPtyRig(char release) : FEmptyRoot(NewRoot()) {
    sim.Controller().identity.release = release;
    pty.Start();
    // As the application logic does it: module, merge, pairing, then the logic.
    module = std::make_unique<TModuleTesk>(manager, protocol, &manager.InternalDevState(), &ui);
    manager.MergeVariables();
    ui.SyncEvents(manager.InternalDevState());
    manager.ConnectUIState(ui);
    manager.SetLogic(&logic);
    manager.SetClearFastBaudRateBlockers([] {});
    protocol.SetPreambleDetectExtraBytes(50);

    TPortTableOptions options;
    options.SysfsRoot = FEmptyRoot.string();
    options.DevRoot = FEmptyRoot.string();
    options.UdevDataDir = FEmptyRoot.string();
    auto table = std::make_shared<TPortTable>(nullptr, options);
    table->AddExtraPath(pty.DevicePath());
    table->Refresh(false);
    manager.ComPort().SetPortTable(table);
    portNumber = static_cast<uint8_t>(table->NumberOf(pty.DevicePath()));
}

TeskPtyRig::~TeskPtyRig() {
    StopPolling();
    manager.SetLogic(nullptr);
    manager.ComPort().Close();
    pty.Stop();
    std::error_code ec;
    std::filesystem::remove_all(FEmptyRoot, ec);
}

void TeskPtyRig::Connect() { manager.ChangePort(portNumber, true, true); }

void TeskPtyRig::StartPolling() {
    manager.TimerThread().Start();
    manager.TimerThread().SetEnabled(true);
}

void TeskPtyRig::StopPolling() {
    manager.TimerThread().SetEnabled(false);
}

} // namespace tesk

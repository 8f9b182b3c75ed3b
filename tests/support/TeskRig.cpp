#include "TeskRig.h"

#include "SimLine.h"
#include "TestFolder.h"

namespace tesk {

void TeskTestLogic::CopySectionsFromDevState(const TSectionNames& sections, TVariableCopyOptions o) {
    for (size_t i = 0; i < kSectionNameCount; ++i)
        if (sections.Contains(static_cast<TSectionName>(i))) CopyFromDevState(static_cast<TSectionName>(i), o);
}

void TeskTestLogic::CopySectionsToDevState(const TSectionNames& sections, TVariableCopyOptions o) {
    for (size_t i = 0; i < kSectionNameCount; ++i)
        if (sections.Contains(static_cast<TSectionName>(i))) CopyToDevState(static_cast<TSectionName>(i), o);
}

TeskPtyRig::TeskPtyRig(char release, const std::function<void(TeskPtyRig&)>& addModules)
    : FFolder(NewTestFolder("tesk-rig-")) {
    sim.Controller().identity.release = release;
    pty.Start();
    // As the application logic does it: modules, merge, pairing, then the logic.
    module = std::make_unique<TModuleTesk>(manager, protocol, &manager.InternalDevState(), &ui);
    if (addModules) addModules(*this);
    manager.MergeVariables();
    ui.SyncEvents(manager.InternalDevState());
    manager.ConnectUIState(ui);
    manager.SetLogic(&logic);
    manager.SetClearFastBaudRateBlockers([] {});
    protocol.SetPreambleDetectExtraBytes(50);

    portNumber = UseOnlyDevice(manager.ComPort(), pty.DevicePath());
}

TeskPtyRig::~TeskPtyRig() {
    StopPolling();
    manager.SetLogic(nullptr);
    manager.ComPort().Close();
    pty.Stop();
    std::error_code ec;
    std::filesystem::remove_all(FFolder, ec);
}

// A loaded machine (a sanitizer build, tests in parallel) can make the simulator miss the first
// identity's answer time; a real installer would press Connect again, so the rig does too.
void TeskPtyRig::Connect() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) SettleBeforeNextAttempt(manager.ComPort(), pty);
        manager.ChangePort(portNumber, true, true);
        if (manager.DeviceCompatible()) return;
    }
}

void TeskPtyRig::StartPolling() {
    manager.TimerThread().Start();
    manager.TimerThread().SetEnabled(true);
}

void TeskPtyRig::StopPolling() {
    manager.TimerThread().SetEnabled(false);
}

} // namespace tesk

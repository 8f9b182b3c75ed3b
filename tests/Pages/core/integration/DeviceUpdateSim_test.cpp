// The firmware update page's sequence against the simulated controller and its bootloader: a
// whole update with the settings saved before and offered after, cancelling while flashing, a
// bootloader that does not answer, a device left in its bootloader, and the refusals before
// anything starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <stdexcept>

#include "BootRig.h"
#include "Pages/core/DeviceUpdateSequence.h"
#include "WaitFor.h"

using namespace tesk;
using namespace tesk::sim;
using namespace std::chrono_literals;

namespace {

// The page, logic and controller as the sequence sees them, over the rig's line. The UI state's
// settings are reduced to where they came from.
class FakeHost : public IDeviceUpdateHost {
public:
    explicit FakeHost(BootRig& rig) : rig(rig) {}

    BootRig& rig;
    std::vector<std::string> messages;
    std::deque<bool> answers;  // questions answered Yes when none is queued
    std::function<void()> whileAsking; // runs while a question is open
    std::vector<bool> busyAtMessages;  // the controls' state at each information message
    int beforeResult = 6;      // the save question: Yes, saved
    int afterResult = 6;       // the load question: Yes, loaded
    std::vector<bool> beforeCalls, afterCalls;
    std::string uiSettings = "device";
    bool modified = true;
    bool busy = false;
    bool waitCursor = false;
    bool timer = false;
    bool pollingStopped = false;
    int pollingRestored = 0;
    std::vector<TTaskbarState> taskbar;
    bool throwOnSafeRate = false;

    void Beep() override { messages.push_back("beep"); }
    bool AskYesNo(const std::string&, const std::string& text) override
    {
        messages.push_back("Q:" + text.substr(0, text.find('\r')));
        if (whileAsking) whileAsking();
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void Warning(const std::string& caption, const std::string& text) override
    {
        messages.push_back("W:" + caption + "|" + text.substr(0, text.find('\r')));
    }
    void ErrorMessage(const std::string& caption, const std::string& text) override
    {
        messages.push_back("E:" + caption + "|" + text.substr(0, text.find('\r')));
    }
    void Information(const std::string& text) override
    {
        messages.push_back("I:" + text);
        busyAtMessages.push_back(busy);
    }

    bool Authorised() override { return rig.manager.DeviceCompatible(); }
    bool DeviceCompatible() override { return rig.manager.DeviceCompatible(); }
    bool BootloaderMode() override { return rig.manager.BootloaderMode(); }
    bool ProductionVersion() override { return false; }
    bool AdapterOnly() override { return false; }
    std::string BaudRateText(bool fast) override { return fast ? "38400" : "9600"; }
    std::string DeviceText() override { return "GAS ECU"; }
    int SelectedFamily() override { return 99; }
    std::string FamilyText(int family) override { return family == 99 ? "GAS ECU" : "OBD Adapter"; }

    int BeforeUpgrade(bool gasEcu) override
    {
        beforeCalls.push_back(gasEcu);
        return beforeResult;
    }
    void AfterUpgrade(bool gasEcu, int& result) override
    {
        afterCalls.push_back(gasEcu);
        result = afterResult;
    }
    void ResetUIStateToStandard() override { uiSettings = "standard"; }
    void CopyDeviceStateToUI() override { uiSettings = "device"; }
    void ClearModified() override { modified = false; }

    void DeviceSetSafeBaudRate() override
    {
        if (throwOnSafeRate) throw std::runtime_error("port gone");
    }
    void BootloaderSetFastBaudRate() override {}
    void BootloaderSetSafeBaudRate() override {}
    void StopPolling() override { pollingStopped = true; }
    void RestorePolling() override
    {
        pollingStopped = false;
        ++pollingRestored;
    }
    void SetNeutralDeviceState() override {}
    void InitCommunication() override { rig.Connect(); }
    // The settling wait takes its time on the host's clock.
    void SettleAfterRestart() override { now += 1000; }
    void SetDefaultModule(bool) override {}
    void ShowStatusLabels() override {}

    void SetControlsBusy(bool value) override { busy = value; }
    void SetWaitCursor(bool wait) override { waitCursor = wait; }
    void SetTimer(bool running) override { timer = running; }
    void UpdateUI() override {}
    void SetTaskbar(TTaskbarState state, int, int) override
    {
        if (taskbar.empty() || taskbar.back() != state) taskbar.push_back(state);
    }
    void ShowProgress(int position, int, const std::string& percent, const std::string&) override
    {
        if (position >= 0) lastPercent = percent;
    }
    uint64_t NowMs() override { return now; }

    std::string lastPercent;
    uint64_t now = 0;
};

struct Fixture {
    BootRig rig;
    FakeHost host{rig};
    TDeviceUpdateSequence update{rig.boot, host};
    std::vector<uint8_t> bytes = MakeUpdateFile(30 * kUpdateRecordSize);
    TUpdateFile file{rig.WriteUpdateFile("fw.uqa", bytes)};

    Fixture()
    {
        rig.OnSimBoot([&](SimBootloader& b) { b.applicationSize = 30 * kUpdateRecordSize; });
        file.Device = 99;
        file.Valid = file.Exists = true;
    }
    // The page timer until the update has ended.
    bool RunTimer(std::chrono::seconds limit = 60s)
    {
        return WaitFor(
            [&] {
                update.Tick();
                return update.State() == TUpdatePageState::Idle;
            },
            limit);
    }
    std::vector<uint8_t> SimImage() { return rig.OnSimBoot([](SimBootloader& b) { return b.image; }); }
    // Back to idle with nothing left running.
    void ExpectIdle()
    {
        EXPECT_EQ(update.State(), TUpdatePageState::Idle);
        EXPECT_FALSE(host.busy);
        EXPECT_FALSE(host.waitCursor);
        EXPECT_FALSE(host.timer);
        EXPECT_FALSE(rig.boot.UpdateInProgress());
    }
};

} // namespace

TEST(DeviceUpdateSim, WholeUpdateWithSettingsSavedBeforeAndLoadedAfter)
{
    Fixture f;
    ASSERT_TRUE(f.rig.Connect());
    ASSERT_TRUE(f.update.Start(&f.file, false, true));
    EXPECT_EQ(f.update.State(), TUpdatePageState::Flashing);
    EXPECT_TRUE(f.host.busy);
    EXPECT_TRUE(f.host.pollingStopped);
    EXPECT_EQ(f.host.uiSettings, "standard");
    ASSERT_TRUE(f.RunTimer());

    f.ExpectIdle();
    EXPECT_EQ(f.SimImage(), std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + 30 * kUpdateRecordSize));
    EXPECT_TRUE(f.rig.manager.DeviceCompatible());
    EXPECT_FALSE(f.host.pollingStopped);
    EXPECT_EQ(f.host.beforeCalls, std::vector<bool>{true});
    EXPECT_EQ(f.host.afterCalls, std::vector<bool>{true});
    // The settings were loaded back: no message of its own after the question.
    EXPECT_EQ(f.host.messages, std::vector<std::string>{"Q:Update the device using selected firmware?"});
    EXPECT_EQ(f.host.taskbar, (std::vector<TTaskbarState>{TTaskbarState::Normal, TTaskbarState::None}));
}

TEST(DeviceUpdateSim, WithoutSettingsLoadedTheSuccessIsToldAndTheAdapterKindReachesTheHooks)
{
    Fixture f;
    ASSERT_TRUE(f.rig.Connect());
    f.host.afterResult = 1;
    ASSERT_TRUE(f.update.Start(&f.file, false, false));
    ASSERT_TRUE(f.RunTimer());
    EXPECT_EQ(f.host.beforeCalls, std::vector<bool>{false});
    EXPECT_EQ(f.host.afterCalls, std::vector<bool>{false});
    EXPECT_EQ(f.host.messages.back(), "I:Update finished successfully.");
}

// The one look that sees the end (the page is woken for it) shows the whole image flashed before
// the restart's messages, and the flashing's time runs from the first record to that look: the
// restart's settling wait and the reconnection after it are not flashing.
TEST(DeviceUpdateSim, TheLookThatSeesTheEndShowsItAndEndsTheFlashingTime)
{
    Fixture f;
    ASSERT_TRUE(f.rig.Connect());
    f.host.now = 1000;
    ASSERT_TRUE(f.update.Start(&f.file, false, true));
    EXPECT_EQ(f.update.FlashingMs(), 0u);
    ASSERT_TRUE(WaitFor([&] { return f.rig.boot.UpdateFinished(); }, 20s));
    f.host.now = 3500;
    f.update.Tick();
    f.ExpectIdle();
    EXPECT_EQ(f.host.lastPercent, "(100%)");
    EXPECT_EQ(f.host.now, 4500u);
    EXPECT_EQ(f.update.FlashingMs(), 2500u);
}

TEST(DeviceUpdateSim, CancelWhileFlashingEndsWithTheWarningAndThePausedTaskbar)
{
    // The image takes a second or two on the paced line: a loaded machine can keep the test from
    // its Cancel until the last record is in, and the sequence then says the update had already
    // finished. That round is not the case looked at, and is made again.
    for (int round = 0; round < 3; ++round) {
        Fixture f;
        ASSERT_TRUE(f.rig.Connect());
        f.rig.line.pty.SetPacing(true);
        ASSERT_TRUE(f.update.Start(&f.file, false, true));
        ASSERT_TRUE(WaitFor(
            [&] {
                f.update.Tick();
                return f.rig.boot.UpdateStep() >= 3;
            },
            20s));
        // A No changes nothing.
        f.host.answers = {false};
        f.update.Cancel();
        EXPECT_EQ(f.update.State(), TUpdatePageState::Flashing);
        f.update.Cancel();
        if (f.host.messages.back() == "I:The update had already finished: it cannot be cancelled.") {
            std::printf("the whole image was in before the Cancel: once more\n");
            ASSERT_TRUE(f.RunTimer());
            continue;
        }
        EXPECT_FALSE(f.host.busy);
        ASSERT_TRUE(f.RunTimer());
        f.ExpectIdle();
        EXPECT_EQ(f.host.messages.back(), "W:|Update cancelled");
        EXPECT_EQ(f.host.taskbar, (std::vector<TTaskbarState>{TTaskbarState::Normal, TTaskbarState::Paused,
                                                              TTaskbarState::None}));
        EXPECT_TRUE(f.host.afterCalls.empty());
        return;
    }
    FAIL() << "no round cancelled while the records went out";
}

// The simulated controller restarts with the version its new image carries (the descriptor at
// the image's end), and the program sees that version after the reconnection.
TEST(DeviceUpdateSim, AfterTheUpdateTheDeviceReportsTheVersionOfItsNewImage)
{
    Fixture f;
    ASSERT_TRUE(f.rig.Connect());
    ASSERT_NE(f.rig.controller.Info().AppReleaseVersion().IntValue(), 'G');
    const UpdateFileLayout newer{99, 7, 0x41, 'G', 5, "11:12:13", "Jan 02 2021"};
    std::vector<uint8_t> bytes = MakeUpdateFile(30 * kUpdateRecordSize - kUpdateTrailerSize, newer);
    const std::vector<uint8_t> trailer = MakeUpdateTrailer(bytes.size() + kUpdateTrailerSize, newer);
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    TUpdateFile file{f.rig.WriteUpdateFile("newer.uqa", bytes)};
    file.Device = 99;
    file.Valid = file.Exists = true;
    f.host.afterResult = 1;
    ASSERT_TRUE(f.update.Start(&file, false, true));
    ASSERT_TRUE(f.RunTimer());
    f.ExpectIdle();
    EXPECT_EQ(f.host.messages.back(), "I:Update finished successfully.");
    EXPECT_EQ(f.rig.controller.Info().AppReleaseVersion().IntValue(), 'G');
    EXPECT_EQ(f.rig.OnSim([](sim::SimController& c) { return c.identity.revision; }), 5);
}

// A Yes to "Cancel update?" that comes after the whole image was sent cancels nothing: the user is
// told so, and the controls stay busy through the restart and reconnection until the success.
TEST(DeviceUpdateSim, CancelAnsweredAfterTheFlashingEndedSaysSoAndFinishesTheUpdate)
{
    Fixture f;
    ASSERT_TRUE(f.rig.Connect());
    f.host.afterResult = 1;
    ASSERT_TRUE(f.update.Start(&f.file, false, true));
    f.host.whileAsking = [&] { ASSERT_TRUE(WaitFor([&] { return f.rig.boot.UpdateFinished(); }, 20s)); };
    f.update.Cancel();
    f.ExpectIdle();
    EXPECT_EQ(f.SimImage(), std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + 30 * kUpdateRecordSize));
    EXPECT_EQ(f.host.afterCalls, std::vector<bool>{true});
    const std::vector<std::string> tail(f.host.messages.end() - 3, f.host.messages.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Q:Cancel update?", "I:The update had already finished: it cannot be cancelled.",
                                              "I:Update finished successfully."}));
    EXPECT_EQ(f.host.busyAtMessages, (std::vector<bool>{true, true}));
    EXPECT_EQ(f.host.taskbar, (std::vector<TTaskbarState>{TTaskbarState::Normal, TTaskbarState::None}));
}

TEST(DeviceUpdateSim, BootloaderNotAnsweringLeavesTheUIWithTheDeviceSettings)
{
    Fixture f;
    ASSERT_TRUE(f.rig.Connect());
    f.rig.OnSim([](SimController& c) { c.present = false; });
    EXPECT_FALSE(f.update.Start(&f.file, false, true));
    f.ExpectIdle();
    EXPECT_EQ(f.host.messages.back(), "W:Update error|Bootloader does not respond.");
    EXPECT_EQ(f.host.uiSettings, "device");
    EXPECT_FALSE(f.host.modified);
    EXPECT_EQ(f.host.pollingRestored, 1);
}

TEST(DeviceUpdateSim, AFailureWhilePreparingReturnsToIdle)
{
    Fixture f;
    ASSERT_TRUE(f.rig.Connect());
    f.host.throwOnSafeRate = true;
    EXPECT_FALSE(f.update.Start(&f.file, false, true));
    f.ExpectIdle();
    EXPECT_EQ(f.host.messages.back(), "E:Update error|port gone");
    EXPECT_EQ(f.host.uiSettings, "device");
    EXPECT_EQ(f.host.pollingRestored, 1);
    EXPECT_EQ(f.host.taskbar.back(), TTaskbarState::None);
}

TEST(DeviceUpdateSim, ADeviceLeftInItsBootloaderIsUpdated)
{
    Fixture f;
    ASSERT_TRUE(f.rig.ConnectInBootloader());
    f.rig.OnSimBoot([](SimBootloader& b) { b.emergencyStuck = false; });
    ASSERT_TRUE(f.update.Start(&f.file, false, true));
    ASSERT_TRUE(f.RunTimer());
    f.ExpectIdle();
    EXPECT_TRUE(f.rig.manager.DeviceCompatible());
    // No settings to save from a device that has no application.
    EXPECT_TRUE(f.host.beforeCalls.empty());
    EXPECT_EQ(f.host.afterCalls, std::vector<bool>{true});
}

TEST(DeviceUpdateSim, RefusalsBeforeAnythingStarts)
{
    Fixture f;
    // Not connected: a beep.
    EXPECT_FALSE(f.update.Start(&f.file, false, true));
    ASSERT_TRUE(f.rig.Connect());
    // No file selected: a beep.
    EXPECT_FALSE(f.update.Start(nullptr, false, true));
    // A file for the adapter.
    TUpdateFile adapterFile = f.file;
    adapterFile.Device = 98;
    EXPECT_FALSE(f.update.Start(&adapterFile, false, true));
    // The question answered No.
    f.host.answers = {false};
    EXPECT_FALSE(f.update.Start(&f.file, false, true));
    // The save question cancelled.
    f.host.beforeResult = kUpdateResultCancel;
    EXPECT_FALSE(f.update.Start(&f.file, false, true));
    EXPECT_EQ(f.host.messages, (std::vector<std::string>{
                                   "beep", "beep", "W:Incorrect update file|Selected device:",
                                   "Q:Update the device using selected firmware?", "W:|Update cancelled",
                                   "Q:Update the device using selected firmware?", "W:|Update cancelled"}));
    EXPECT_TRUE(f.SimImage().empty());
    EXPECT_FALSE(f.host.pollingStopped);
    EXPECT_EQ(f.host.uiSettings, "device");
}

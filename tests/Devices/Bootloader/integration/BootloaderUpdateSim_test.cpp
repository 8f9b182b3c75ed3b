// Programming update files through the simulated bootloader: a whole update with its progress,
// refused records and their resends, cancelling, the line lost mid-update, the fast baud rate,
// and the ends of an image that do not fill a record.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "BootRig.h"
#include "WaitFor.h"

using namespace tesk;
using namespace tesk::sim;
using namespace std::chrono_literals;

namespace {

// What the bootloader must hold after an image of imageSize bytes: every record whole, so the
// last one carries trailer bytes.
std::vector<uint8_t> ProgrammedImage(const std::vector<uint8_t>& file, size_t imageSize)
{
    const size_t records = (imageSize + kUpdateRecordSize - 1) / kUpdateRecordSize;
    return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(records * kUpdateRecordSize)};
}

std::vector<uint8_t> SimImage(BootRig& rig)
{
    return rig.OnSimBoot([](SimBootloader& b) { return b.image; });
}

int RecordsReceived(BootRig& rig)
{
    return rig.OnSimBoot([](SimBootloader& b) { return b.recordsReceived; });
}

} // namespace

TEST(BootloaderUpdateSim, WholeUpdateWithProgressThenTheApplicationStarts)
{
    BootRig rig;
    ASSERT_TRUE(rig.Connect());
    const size_t imageSize = 50 * kUpdateRecordSize + 20;
    const auto bytes = MakeUpdateFile(imageSize);
    TUpdateFile file(rig.WriteUpdateFile("fw.uqa", bytes));
    std::string error;
    rig.controller.Info().BootMainVersion().SetIntValue(7);
    ASSERT_TRUE(rig.boot.CheckUpdateFile(file, error, true));
    // A paced line, so that the progress is seen step by step.
    rig.line.pty.SetPacing(true, 115200);

    EXPECT_EQ(rig.Program(file), "");
    EXPECT_EQ(rig.boot.UpdateMax(), 50);
    EXPECT_EQ(rig.boot.UpdateStep(), 50);
    EXPECT_FALSE(rig.boot.UpdateInProgress());
    // The step counts the partial last record too until the end sets it to UpdateMax.
    ASSERT_GT(rig.progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(rig.progress.begin(), rig.progress.end() - 1));
    EXPECT_LE(rig.progress[rig.progress.size() - 2], 51);
    EXPECT_EQ(rig.progress.back(), 50);
    EXPECT_EQ(SimImage(rig), ProgrammedImage(bytes, imageSize));
    EXPECT_EQ(rig.boot.UpdateSumErrRepeatCnt(), 0);

    ASSERT_TRUE(rig.boot.PrepareApplication(error)) << error;
    EXPECT_FALSE(rig.SimInBootloader());
    EXPECT_TRUE(rig.manager.DeviceCompatible());
}

TEST(BootloaderUpdateSim, RefusedRecordsAreResentFourTimesAtMost)
{
    BootRig rig;
    ASSERT_TRUE(rig.ConnectInBootloader());
    const auto bytes = MakeUpdateFile(3 * kUpdateRecordSize);
    TUpdateFile file(rig.WriteUpdateFile("fw.uqa", bytes));

    // Four refusals in a row, then accepted: five sends of that record.
    rig.OnSimBoot([](SimBootloader& b) { b.refuseRecords = 4; });
    EXPECT_EQ(rig.Program(file, {.erase = false}), "");
    EXPECT_EQ(RecordsReceived(rig), 3 + 4);
    EXPECT_EQ(SimImage(rig), ProgrammedImage(bytes, bytes.size() - kUpdateTrailerSize));
    EXPECT_EQ(rig.boot.UpdateSumErrRepeatCnt(), 4);
    EXPECT_EQ(rig.boot.UpdateActErrRepeatCnt(), 0);
    EXPECT_EQ(rig.boot.UpdatePrevErrRepeatCnt(), 4);
    EXPECT_EQ(rig.boot.UpdateStep(), 3);

    // The fifth refusal in a row ends the update with the device's status bytes and the counters.
    rig.OnSimBoot([](SimBootloader& b) {
        b.recordsReceived = 0;
        b.refuseRecords = 5;
    });
    EXPECT_EQ(rig.Program(file, {.erase = false}), "Error while sending new program to ECU (A4:2, A5:17) [a:5/p:5/s:5]");
    EXPECT_EQ(RecordsReceived(rig), 5);

    // An answer too short to carry the status counts as a refusal.
    rig.OnSim([](SimController& c) {
        c.Boot().SetCommand(kBootRecord, [](const Request&) { return Reply::Answer(kBootRecord, {0}); });
    });
    EXPECT_EQ(rig.Program(file, {.erase = false}),
              "Error while sending new program to ECU (A4:255, A5:255) [a:5/p:5/s:5]");
}

// The device appends every record it receives, so a record that may have reached it is never
// sent again: an answer late past the read time-out is still taken, and a record whose answer
// never comes or comes damaged ends the update with the image short, never with it twice.
TEST(BootloaderUpdateSim, ARecordThatMayHaveArrivedIsNeverSentAgain)
{
    struct Case {
        FaultKind fault;
        int param;
        const char* error;
        int records; // in the device at the end
    };
    for (const Case& c : {Case{FaultKind::LateAnswer, 450 * TESK_TIMEOUT_FACTOR, "", 8},
                          Case{FaultKind::NoAnswer, 0, "Error while sending new program to ECU", 4},
                          Case{FaultKind::BadCheck, 0, "Error while sending new program to ECU", 4}}) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        BootRig rig;
        ASSERT_TRUE(rig.ConnectInBootloader());
        const auto bytes = MakeUpdateFile(8 * kUpdateRecordSize);
        TUpdateFile file(rig.WriteUpdateFile("fw.uqa", bytes));
        rig.line.sim.InjectFault(
            {.kind = c.fault, .param = c.param, .requestStart = 0xBE, .command = kBootRecord, .after = 3});
        EXPECT_EQ(rig.Program(file, {.erase = false}), c.error);
        EXPECT_EQ(RecordsReceived(rig), c.records);
        EXPECT_EQ(SimImage(rig), ProgrammedImage(bytes, c.records * kUpdateRecordSize));
    }
}

TEST(BootloaderUpdateSim, CancelStopsTheRecords)
{
    BootRig rig;
    ASSERT_TRUE(rig.ConnectInBootloader());
    rig.line.pty.SetPacing(true);
    TUpdateFile file(rig.WriteUpdateFile("fw.uqa", MakeUpdateFile(200 * kUpdateRecordSize)));
    rig.boot.StartUpdate(file);
    ASSERT_TRUE(WaitFor([&] { return rig.boot.UpdateStep() >= 3; }, 10s));
    rig.boot.CancelUpdate();
    EXPECT_TRUE(rig.boot.UpdateFinished());
    EXPECT_FALSE(rig.boot.UpdateInProgress());
    EXPECT_EQ(rig.boot.UpdateError(), "Update cancelled");
    const int received = RecordsReceived(rig);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(RecordsReceived(rig), received);
    EXPECT_LT(received, 200);
    // Cancelling when nothing runs changes nothing.
    rig.boot.CancelUpdate();
    EXPECT_EQ(rig.boot.UpdateError(), "Update cancelled");
}

TEST(BootloaderUpdateSim, LineLostMidUpdateThenASecondUpdateCompletesFromTheBootloader)
{
    BootRig rig;
    ASSERT_TRUE(rig.Connect());
    const size_t imageSize = 40 * kUpdateRecordSize;
    const auto bytes = MakeUpdateFile(imageSize);
    TUpdateFile file(rig.WriteUpdateFile("fw.uqa", bytes));
    rig.OnSimBoot([&](SimBootloader& b) { b.applicationSize = imageSize; });
    rig.line.sim.InjectFault(
        {.kind = FaultKind::CloseLine, .requestStart = 0xBE, .command = kBootRecord, .after = 10});
    EXPECT_EQ(rig.Program(file), "Error while sending new program to ECU");
    EXPECT_FALSE(rig.manager.BootloaderMode());
    EXPECT_EQ(SimImage(rig).size(), 11 * kUpdateRecordSize);

    // The line comes back with the device in its bootloader and without an application.
    rig.line.pty.Reopen();
    rig.OpenLine();
    ASSERT_TRUE(rig.Connect());
    ASSERT_TRUE(rig.manager.BootloaderMode());
    std::string error;
    EXPECT_FALSE(rig.boot.PrepareApplication(error));
    EXPECT_EQ(error, "Problem with restarting ECU.");
    EXPECT_TRUE(rig.boot.UIState().EmergencyActive().Enabled());

    EXPECT_EQ(rig.Program(file), "");
    EXPECT_EQ(SimImage(rig), ProgrammedImage(bytes, imageSize));
    ASSERT_TRUE(rig.boot.PrepareApplication(error)) << error;
    EXPECT_FALSE(rig.SimInBootloader());
}

TEST(BootloaderUpdateSim, FastBaudRateForTheRecordsWhenTheBootloaderAllowsIt)
{
    BootRig rig;
    ASSERT_TRUE(rig.ConnectInBootloader());
    const auto bytes = MakeUpdateFile(20 * kUpdateRecordSize);
    TUpdateFile file(rig.WriteUpdateFile("fw.uqa", bytes));
    rig.line.pty.SetPacing(true);
    // Set on the line's thread.
    std::atomic<unsigned> recordBaud{0};
    rig.OnSim([&](SimController& c) {
        c.Boot().SetCommand(kBootRecord, [&recordBaud, &rig, &c](const Request& r) {
            recordBaud = rig.line.pty.LineBaud();
            c.bootloader->image.insert(c.bootloader->image.end(), r.payload.begin(), r.payload.end());
            return Reply::Answer(kBootRecord, {0, 0, 0});
        });
    });
    EXPECT_EQ(rig.Program(file, {.erase = false, .fast = BR_38400}), "");
    EXPECT_EQ(recordBaud, 38400u);
    EXPECT_EQ(SimImage(rig), ProgrammedImage(bytes, bytes.size() - kUpdateTrailerSize));
    // Back to the safe rate on both sides.
    EXPECT_EQ(rig.OnSimBoot([](SimBootloader& b) { return b.acceptedBaudRate; }), BR_9600);
    EXPECT_EQ(rig.manager.ComPort().BaudRate(), comBR9600);

    // An older bootloader keeps the safe rate.
    rig.OnSim([](SimController& c) { c.identity.bootReleaseVersion = 3; });
    ASSERT_TRUE(rig.boot.GetInfo());
    EXPECT_EQ(rig.Program(file, {.erase = false, .fast = BR_38400}), "");
    EXPECT_EQ(recordBaud, 9600u);
}

// A file that was never checked is checked when the update starts: a record running into the
// trailer is sent whole; an image whose tail of 1 to 4 bytes cannot be read whole, or no image at
// all, is refused before the first record.
TEST(BootloaderUpdateSim, ImageEndsThatDoNotFillARecord)
{
    BootRig rig;
    ASSERT_TRUE(rig.ConnectInBootloader());
    struct Case {
        size_t imageSize;
        int max;
        int records;
        const char* error;
    };
    for (const Case& c : {Case{72, 2, 2, ""}, Case{41, 1, 2, ""},
                          Case{40, 0, 0, "Update file error: the firmware image ends with an incomplete record"},
                          Case{0, 0, 0, "Update file error: the file holds no firmware image"}}) {
        SCOPED_TRACE(c.imageSize);
        const auto bytes = MakeUpdateFile(c.imageSize);
        TUpdateFile file(rig.WriteUpdateFile("tail.uqa", bytes));
        rig.OnSimBoot([](SimBootloader& b) { b.image.clear(); });
        rig.boot.StartUpdate(file);
        EXPECT_EQ(rig.boot.UpdateMax(), c.max);
        ASSERT_TRUE(rig.WaitUpdateFinished(10s));
        EXPECT_EQ(rig.boot.UpdateError(), c.error);
        const std::vector<uint8_t> image = SimImage(rig);
        EXPECT_EQ(image.size(), c.records * kUpdateRecordSize);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), bytes.begin()));
    }
}

// The update programs the bytes its check read. A file replaced after the check, by its trailer
// alone, cut short or by another firmware, changes nothing: the whole checked image is erased
// over and programmed, and only then is the update a success.
TEST(BootloaderUpdateSim, ProgramsTheCheckedImageWhateverTheFileBecomesAfterTheCheck)
{
    BootRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.controller.Info().BootMainVersion().SetIntValue(7);
    const size_t imageSize = 20 * kUpdateRecordSize + 10;
    const auto bytes = MakeUpdateFile(imageSize);
    struct Case {
        const char* name;
        std::vector<uint8_t> replacement;
    };
    const std::vector<Case> cases = {
        {"its trailer alone", MakeUpdateTrailer(kUpdateTrailerSize)},
        {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8 * kUpdateRecordSize + kUpdateTrailerSize)},
        {"another firmware", MakeUpdateFile(5 * kUpdateRecordSize, {.revision = 9})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = rig.WriteUpdateFile("fw.uqa", bytes);
        TUpdateFile file(path);
        std::string error;
        ASSERT_TRUE(rig.boot.CheckUpdateFile(file, error, true)) << error;
        WriteBytes(path, c.replacement);

        EXPECT_EQ(rig.Program(file), "");
        EXPECT_EQ(SimImage(rig), ProgrammedImage(bytes, imageSize));
        EXPECT_EQ(rig.boot.UpdateStep(), 20);
    }
}

// A file cut short that nobody checked is refused when the update starts, before any record: it
// is never programmed in part and reported finished.
TEST(BootloaderUpdateSim, UncheckedFileCutShortIsRefusedBeforeTheFirstRecord)
{
    BootRig rig;
    ASSERT_TRUE(rig.ConnectInBootloader());
    const auto bytes = MakeUpdateFile(20 * kUpdateRecordSize);
    TUpdateFile file(rig.WriteUpdateFile(
        "cut.uqa", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8 * kUpdateRecordSize + kUpdateTrailerSize)));
    EXPECT_EQ(rig.Program(file, {.erase = false}), "Update file error: wrong file format or file corrupted");
    EXPECT_EQ(RecordsReceived(rig), 0);
    EXPECT_TRUE(rig.boot.UpdateFinished());
    EXPECT_FALSE(rig.boot.UpdateInProgress());
}

// Whoever waits for the end of an update (the page) is told of every end, with its error text
// already there when told: a finished update, a cancelled one, and a file refused before the
// first record. A handler replaced by none is not called again.
TEST(BootloaderUpdateSim, EveryEndIsToldWithItsErrorTextAlreadySet)
{
    BootRig rig;
    ASSERT_TRUE(rig.ConnectInBootloader());
    std::mutex lock;
    std::vector<std::string> told;
    rig.boot.SetOnUpdateFinished([&] {
        const std::string error = rig.boot.UpdateFinished() ? rig.boot.UpdateError() : "not finished";
        std::lock_guard guard(lock);
        told.push_back(error);
    });
    auto firstTold = [&]() -> std::string {
        if (!WaitFor([&] {
                std::lock_guard guard(lock);
                return !told.empty();
            }))
            return "never told";
        std::lock_guard guard(lock);
        const std::string first = told.front();
        told.clear();
        return first;
    };

    const auto whole = MakeUpdateFile(3 * kUpdateRecordSize);
    TUpdateFile file(rig.WriteUpdateFile("fw.uqa", whole));
    EXPECT_EQ(rig.Program(file, {.erase = false}), "");
    EXPECT_EQ(firstTold(), "");

    TUpdateFile cut(rig.WriteUpdateFile(
        "cut.uqa", std::vector<uint8_t>(whole.begin(), whole.begin() + kUpdateRecordSize + kUpdateTrailerSize)));
    rig.boot.StartUpdate(cut);
    EXPECT_EQ(firstTold(), "Update file error: wrong file format or file corrupted");

    rig.line.pty.SetPacing(true);
    TUpdateFile longer(rig.WriteUpdateFile("long.uqa", MakeUpdateFile(200 * kUpdateRecordSize)));
    rig.boot.StartUpdate(longer);
    ASSERT_TRUE(WaitFor([&] { return rig.boot.UpdateStep() >= 2; }, 10s));
    rig.boot.CancelUpdate();
    EXPECT_EQ(firstTold(), "Update cancelled");

    rig.boot.SetOnUpdateFinished(nullptr);
    rig.line.pty.SetPacing(false);
    EXPECT_EQ(rig.Program(file, {.erase = false}), "");
    std::lock_guard guard(lock);
    EXPECT_TRUE(told.empty());
}

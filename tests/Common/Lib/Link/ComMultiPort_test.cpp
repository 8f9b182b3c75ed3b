// The port's own logic over the in-memory device: locking flags and strategies, the read loop,
// time-outs handed to the device, error texts and the debug log.
#include "Link/ComMultiPort.h"
#include "MemoryPort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>

using namespace tesk;

namespace {
// The port stretches every time-out by the build's factor (1 but under a sanitizer).
constexpr uint32_t kFactor = TESK_TIMEOUT_FACTOR;

// Every fixture test gets its own in-memory device, shared with the port, so the test can feed
// bytes, inject failures and read back the counters and time-outs the port handed over.
struct MemoryPortFixture : ::testing::Test {
    std::shared_ptr<MemoryPort> memory = std::make_shared<MemoryPort>();
    TComMultiPort port{memory};

    // The device manager's configuration.
    void ConfigureLikeManager() {
        // The manager's setup is 9600 baud, thread safety on and lsReadDataWithControl, which
        // leaves the lock held after a read (see the strategy table below).
        port.SetBaudRate(comBR9600);
        port.SetThreadSafe(true);
        port.SetLockingStrategy(lsReadDataWithControl);
    }
};

// Turns an open failure into its message text so tests can compare it; a successful open answers
// "(no error)".
std::string OpenError(TComMultiPort& port) {
    try {
        port.Open();
    } catch (const EComPortError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST_F(MemoryPortFixture, freshPort_hasDefaultsAndIsClosed) {
    EXPECT_FALSE(port.IsOpen());
    // A closed port reports handle -1.
    EXPECT_EQ(port.Handle(), -1);
    EXPECT_EQ(port.BaudRate(), comBRUnknown);
    EXPECT_EQ(port.ByteSize(), 8);
    // Device number 1 is why a fresh port opens the path "COM1".
    EXPECT_EQ(port.ComDevice(), 1);
    EXPECT_TRUE(port.ForceConfigure());
    EXPECT_TRUE(port.ReadOneByte());
    EXPECT_TRUE(port.UseTimeouts());
    EXPECT_FALSE(port.ThreadSafe());
    EXPECT_EQ(port.LockingStrategy(), lsAllAutomatic);
    EXPECT_FALSE(port.Debug());
    const auto& t = port.Timeouts();
    // The default time-outs in order are interval 100, read multiplier 50, read constant 200,
    // write multiplier 50 and write constant 50; the worked totals below build on these.
    EXPECT_EQ((std::vector<uint32_t>{t.IntervalTimeout(), t.ReadMultiplier(), t.ReadConstant(),
                                     t.WriteMultiplier(), t.WriteConstant()}),
              (std::vector<uint32_t>{100, 50, 200, 50, 50}));
}

TEST_F(MemoryPortFixture, openWithoutBaudRate_raisesAndLeavesLockFree) {
    port.SetThreadSafe(true);
    // Open checks the baud rate first, and the failure must not leave the thread-safe lock held.
    EXPECT_EQ(OpenError(port), "Baud rate is not set");
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LockHeldByCaller(), 0);
}

TEST_F(MemoryPortFixture, openFailures_sayWhichAndWhatToDo) {
    port.SetBaudRate(comBR9600);
    port.SetThreadSafe(true);
    struct Case {
        int error;
        std::string expectedStart;
        std::string advice;
    };
    const Case cases[] = {
        {ENOENT, "Error while opening port COM1 [code 2]:\r\nNo such file or directory\r\n", "plugged in"},
        {EBUSY, "Error while opening port COM1 [code 16]:\r\nDevice or resource busy\r\n", "another program"},
        {EACCES, "Error while opening port COM1 [code 13]:\r\nPermission denied\r\n", "\"dialout\" group"},
    };
    for (const auto& c : cases) {
        // Each case makes the next device open fail with that errno; the message must start with
        // the port name, the code and the system text, then carry advice that matches the error.
        memory->FailNextOpen(c.error);
        std::string message = OpenError(port);
        EXPECT_EQ(message.substr(0, c.expectedStart.size()), c.expectedStart) << message;
        EXPECT_NE(message.find(c.advice), std::string::npos) << message;
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.LockHeldByCaller(), 0);
    }
}

TEST_F(MemoryPortFixture, comDeviceChange_closesAndNextOpenUsesNewNumber) {
    port.SetBaudRate(comBR9600);
    port.Open();
    ASSERT_TRUE(port.IsOpen());
    // Changing the device number on an open port closes it at once; the new number is only used by
    // the next Open.
    port.SetComDevice(3);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(memory->CloseCount(), 1);
    port.Open();
    EXPECT_EQ(memory->OpenedPaths(), (std::vector<std::string>{"COM1", "COM3"}));
    // Each of the two opens configures the device once.
    EXPECT_EQ(memory->ConfigureCount(), 2);
    EXPECT_EQ(memory->LastSettings(), (TComLineSettings{9600, 8, comNoParity, comOneStopBit}));
    EXPECT_GE(memory->PurgeRxCount(), 2); // configuring purges both buffers
}

TEST_F(MemoryPortFixture, settingsChangedWhileOpen_areWrittenAtOnce) {
    port.SetBaudRate(comBR9600);
    port.Open();
    port.SetBaudRate(comBR57600);
    port.SetParity(comEvenParity);
    port.SetStopBits(comTwoStopBits);
    EXPECT_EQ(memory->LastSettings(), (TComLineSettings{57600, 8, comEvenParity, comTwoStopBits}));
    EXPECT_EQ(port.DCB().BaudRate, 57600u);

    // New time-outs reach the reads at once.
    port.Timeouts().SetReadConstant(10);
    uint8_t buffer[1];
    uint32_t readNum = 0;
    port.ReadData(buffer, 1, readNum);
    // For a one-byte read, read multiplier 50 × 1 byte + the new read constant 10 = 60, times the
    // build factor.
    EXPECT_EQ(memory->LastReadTotal(), kFactor * 60);
}

TEST_F(MemoryPortFixture, baudRateWithoutSystemSpeed_isRefusedKeepingTheOldOne) {
    port.SetBaudRate(comBR9600);
    // These rates exist as enum values but the port refuses them; each refusal names the rate and
    // keeps 9600.
    for (TComBaudRate rate : {comBR14400, comBR56000, comBR128000, comBR256000}) {
        try {
            port.SetBaudRate(rate);
            ADD_FAILURE() << "accepted " << BaudRateValue(rate);
        } catch (const EComPortError& e) {
            EXPECT_NE(std::string(e.what()).find(std::to_string(BaudRateValue(rate))), std::string::npos);
        }
        EXPECT_EQ(port.BaudRate(), comBR9600);
    }
}

TEST(ComBaudRate, mapsExactRatesOnlyAndUnknownOtherwise) {
    EXPECT_EQ(BaudRateFromValue(9600), comBR9600);
    EXPECT_EQ(BaudRateFromValue(115200), comBR115200);
    // 230400 has no enum value, so it maps to comBRUnknown just like the non-standard 10000 and 0.
    EXPECT_EQ(BaudRateFromValue(230400), comBRUnknown);
    EXPECT_EQ(BaudRateFromValue(10000), comBRUnknown);
    EXPECT_EQ(BaudRateFromValue(0), comBRUnknown);
    EXPECT_EQ(BaudRateValue(comBRUnknown), 0u);
    EXPECT_EQ(BaudRateValue(comBR256000), 256000u);
}

TEST_F(MemoryPortFixture, readCommState_takesOverWhatTheDeviceReports) {
    port.SetBaudRate(comBR9600);
    port.Open();
    // The device's settings change behind the port's back; ReadCommState copies baud rate, byte
    // size and parity into the port.
    memory->Configure(TComLineSettings{19200, 7, comOddParity, comTwoStopBits});
    EXPECT_TRUE(port.ReadCommState());
    EXPECT_EQ(port.BaudRate(), comBR19200);
    EXPECT_EQ(port.ByteSize(), 7);
    EXPECT_EQ(port.Parity(), comOddParity);
    EXPECT_EQ(port.StopBits(), comOneStopBit); // stop bits are not read back

    memory->Configure(TComLineSettings{230400, 8, comNoParity, comOneStopBit});
    EXPECT_TRUE(port.ReadCommState());
    // A device speed with no enum value is read back as comBRUnknown rather than refused.
    EXPECT_EQ(port.BaudRate(), comBRUnknown);

    port.Close();
    // On a closed port, reading the state answers false while writing it throws.
    EXPECT_FALSE(port.ReadCommState());
    EXPECT_THROW(port.WriteCommState(), EComPortError);
}

TEST_F(MemoryPortFixture, shortRead_answersFalseWithCountAndZeroedRest) {
    port.SetBaudRate(comBR9600);
    port.Open();
    memory->Feed({0x11, 0x22, 0x33});
    uint8_t buffer[5] = {9, 9, 9, 9, 9};
    uint32_t readNum = 0;
    // Only 3 of the 5 requested bytes arrive, so ReadData answers false, counts 3 and zeroes the
    // two unfilled bytes.
    EXPECT_FALSE(port.ReadData(buffer, 5, readNum));
    EXPECT_EQ(readNum, 3u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0, 0}));
    EXPECT_EQ(memory->ReadCalls(), 4); // one byte per call, the fourth call timed out
    // In one-byte mode each call's total is read multiplier 50 × 1 + read constant 200 = 250,
    // times the factor; after three bytes the fourth call expects 5 − 3 = 2.
    EXPECT_EQ(memory->LastReadTotal(), kFactor * 250);
    EXPECT_EQ(memory->LastReadExpected(), 2u); // the device learns what is still due
}

TEST_F(MemoryPortFixture, readWholeChunk_usesTotalTimeoutForTheLength) {
    port.SetBaudRate(comBR9600);
    // With one-byte reads off, the whole request goes to the device in a single call.
    port.SetReadOneByte(false);
    port.Open();
    memory->Feed({1, 2, 3, 4});
    uint8_t buffer[4];
    uint32_t readNum = 0;
    EXPECT_TRUE(port.ReadData(buffer, 4, readNum));
    EXPECT_EQ(memory->ReadCalls(), 1);
    // The chunk's total is 50 × 4 bytes + 200 = 400, times the factor; the interval time-out 100
    // is only scaled by the factor.
    EXPECT_EQ(memory->LastReadTotal(), kFactor * (50 * 4 + 200));
    EXPECT_EQ(memory->LastReadInterval(), kFactor * 100);

    uint8_t tx[3] = {1, 2, 3};
    uint32_t written = 0;
    EXPECT_TRUE(port.WriteData(tx, 3, written));
    // The write total is write multiplier 50 × 3 bytes + write constant 50 = 200, times the
    // factor.
    EXPECT_EQ(memory->LastWriteTotal(), kFactor * (50 * 3 + 50));
}

TEST_F(MemoryPortFixture, failedOrStalledCalls_endTheReadAsTheyShould) {
    port.SetBaudRate(comBR9600);
    port.Open();
    uint8_t buffer[2];
    uint32_t readNum = 0;

    memory->Feed({1, 2});
    memory->FailNextReads(EIO);
    EXPECT_FALSE(port.ReadData(buffer, 2, readNum));
    EXPECT_EQ(readNum, 0u);
    EXPECT_EQ(memory->ReadCalls(), 1); // no call after a failure

    // One stalled call is enough to end the read with false, yet the bytes fed before the failed
    // read are still waiting afterwards.
    memory->StallNextReads(1);
    EXPECT_FALSE(port.ReadData(buffer, 2, readNum)); // a time-out ends the read
    EXPECT_TRUE(port.ReadData(buffer, 2, readNum));  // the bytes are still there
    EXPECT_EQ(buffer[1], 2);
}

TEST_F(MemoryPortFixture, readDataEx_fillsFromOffsetAndGrowsAShortBuffer) {
    port.SetBaudRate(comBR9600);
    port.Open();
    memory->Feed({0xA1, 0xA2, 0xA3});
    // ReadDataEx starts writing at offset 1, so 0x55 stays and the two-element array grows to 1 +
    // 3 = 4 elements.
    TAnswerArray answer{0x55, 0x66};
    uint32_t readNum = 0;
    EXPECT_TRUE(port.ReadDataEx(answer, 1, 3, readNum));
    EXPECT_EQ(answer, (TAnswerArray{0x55, 0xA1, 0xA2, 0xA3}));
}

TEST_F(MemoryPortFixture, writeFailuresAndShortWrites_reportCounts) {
    port.SetBaudRate(comBR9600);
    port.Open();
    uint8_t tx[4] = {1, 2, 3, 4};
    // The count starts at 99 to show that a failed write sets it to 0.
    uint32_t written = 99;
    memory->FailNextWrites(EIO);
    EXPECT_FALSE(port.WriteData(tx, 4, written));
    EXPECT_EQ(written, 0u);
    // From here the device accepts only 2 bytes per write.
    memory->SetWriteLimit(2);
    EXPECT_TRUE(port.WriteData(tx, 4, written)); // a write time-out is no failure
    EXPECT_EQ(written, 2u);
    EXPECT_THROW(port.WriteData(tx, 5, written), std::logic_error);
}

TEST_F(MemoryPortFixture, unpluggedDevice_failsWithoutHangingAndReopensWhenBack) {
    port.SetBaudRate(comBR9600);
    port.Open();
    memory->Unplug();
    uint8_t buffer[3];
    uint32_t count = 0;
    // An unplugged device fails the read after one call instead of waiting for more bytes.
    EXPECT_FALSE(port.ReadData(buffer, 3, count));
    EXPECT_EQ(memory->ReadCalls(), 1);
    EXPECT_FALSE(port.WriteData(buffer, 3, count));
    port.Close();
    // Open fails as long as the device is gone and works again once it is plugged back.
    EXPECT_THROW(port.Open(), EComPortError);
    memory->Replug();
    port.Open();
    memory->Feed({7});
    EXPECT_TRUE(port.ReadData(buffer, 1, count));
}

TEST_F(MemoryPortFixture, clearBuffer_purgesTheChosenQueues) {
    EXPECT_FALSE(port.ClearBuffer(cbBothRxTx)); // closed
    port.SetBaudRate(comBR9600);
    port.Open();
    // These are baseline counts, since opening already purged the queues.
    int rx = memory->PurgeRxCount(), tx = memory->PurgeTxCount();
    memory->Feed({1, 2, 3});
    // Clearing Tx only leaves the three received bytes pending.
    EXPECT_TRUE(port.ClearBuffer(cbTxOnly));
    EXPECT_EQ(memory->Pending(), 3u);
    EXPECT_TRUE(port.ClearBuffer(cbRxOnly));
    EXPECT_EQ(memory->Pending(), 0u);
    // cbNone purges nothing, so each queue counts exactly one purge since the baseline.
    EXPECT_TRUE(port.ClearBuffer(cbNone));
    EXPECT_EQ(memory->PurgeRxCount() - rx, 1);
    EXPECT_EQ(memory->PurgeTxCount() - tx, 1);
}

// ---- locking

TEST_F(MemoryPortFixture, strategies_setTheEightFlags) {
    // The flag order is close lock/unlock, open lock/unlock, read lock/unlock, then write
    // lock/unlock.
    auto flags = [&] {
        const auto& o = port.LockingOptions();
        return std::vector<bool>{o.ManualCloseLock(), o.ManualCloseUnlock(), o.ManualOpenLock(), o.ManualOpenUnlock(),
                                 o.ManualReadLock(),  o.ManualReadUnlock(),  o.ManualWriteLock(), o.ManualWriteUnlock()};
    };
    const bool F = false, T = true;
    port.SetLockingStrategy(lsAllManual);
    EXPECT_EQ(flags(), (std::vector<bool>{T, T, T, T, T, T, T, T}));
    port.SetLockingStrategy(lsGroupWriteRead);
    EXPECT_EQ(flags(), (std::vector<bool>{F, F, F, F, T, F, F, T}));
    port.SetLockingStrategy(lsReadDataWithControl);
    EXPECT_EQ(flags(), (std::vector<bool>{F, F, F, F, T, T, F, T}));
    EXPECT_EQ(port.LockingStrategy(), lsReadDataWithControl); // no OnChange while the strategy sets them
    port.SetLockingStrategy(lsCustom);
    // lsCustom keeps whatever flags the previous strategy set.
    EXPECT_EQ(flags(), (std::vector<bool>{F, F, F, F, T, T, F, T}));
    port.SetLockingStrategy(lsAllAutomatic);
    EXPECT_EQ(flags(), (std::vector<bool>{F, F, F, F, F, F, F, F}));

    // Setting a single flag turns the strategy into lsCustom and changes only that flag.
    port.LockingOptions().SetManualReadLock(true);
    EXPECT_EQ(port.LockingStrategy(), lsCustom);
    EXPECT_EQ(flags(), (std::vector<bool>{F, F, F, F, T, F, F, F}));
}

TEST_F(MemoryPortFixture, eachStrategy_holdsTheLockAsItsFlagsSay) {
    // Times the caller holds the lock after a write, after the following read.
    struct Case {
        TComMultiPortLockingStrategy strategy;
        int afterWrite;
        int afterRead;
    };
    // lsGroupWriteRead keeps the write's lock held until the read ends, lsReadDataWithControl
    // keeps it after the read as well, and lsAllManual never takes it on its own.
    const Case cases[] = {
        {lsAllAutomatic, 0, 0},
        {lsAllManual, 0, 0},
        {lsGroupWriteRead, 1, 0},
        {lsReadDataWithControl, 1, 1},
    };
    port.SetBaudRate(comBR9600);
    port.SetThreadSafe(true);
    port.Open();
    // Each case releases whatever the caller still holds, so the next one starts with a free lock.
    for (const auto& c : cases) {
        port.SetLockingStrategy(c.strategy);
        uint8_t tx[2] = {1, 2}, rx[2];
        uint32_t count = 0;
        memory->Feed({5, 6});
        port.WriteData(tx, 2, count);
        EXPECT_EQ(port.LockHeldByCaller(), c.afterWrite) << c.strategy;
        port.ReadData(rx, 2, count);
        EXPECT_EQ(port.LockHeldByCaller(), c.afterRead) << c.strategy;
        while (port.LockHeldByCaller() > 0) port.ReleaseLock();
    }
}

TEST_F(MemoryPortFixture, lockCalls_withoutThreadSafety_raise) {
    try {
        // Lock calls throw when thread safety is off rather than being ignored.
        port.AcquireLock();
        ADD_FAILURE();
    } catch (const EComPortError& e) {
        EXPECT_STREQ(e.what(), "Could not acquire exclusive lock when thread-safe operations are disabled");
    }
    try {
        port.ReleaseLock();
        ADD_FAILURE();
    } catch (const EComPortError& e) {
        EXPECT_STREQ(e.what(), "Could not release exclusive lock when thread-safe operations are disabled");
    }
}

TEST_F(MemoryPortFixture, lock_isReentrantAndGuardsAgainstForeignRelease) {
    ConfigureLikeManager();
    port.AcquireLock();
    port.AcquireLock();
    // The lock is re-entrant, so two acquisitions by one thread count 2.
    EXPECT_EQ(port.LockHeldByCaller(), 2);
    // A thread that does not hold the lock may not release it.
    std::thread other([&] { EXPECT_THROW(port.ReleaseLock(), std::logic_error); });
    other.join();
    EXPECT_THROW(port.SetThreadSafe(false), std::logic_error); // a held lock is never freed
    port.ReleaseLock();
    port.ReleaseLock();
    // A third release after two acquisitions throws.
    EXPECT_THROW(port.ReleaseLock(), std::logic_error);
    // Thread safety can be switched off once the count is back at 0.
    port.SetThreadSafe(false);
    EXPECT_FALSE(port.ThreadSafe());
}

// ---- debug log

TEST_F(MemoryPortFixture, debugLog_writesTimedLinesWithHexDumps) {
    // A folder named after the process keeps concurrent runs from sharing a log file.
    auto dir = std::filesystem::temp_directory_path() / ("tesk_portlog_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    TComPortLogger::SetDirectory(dir.string());
    std::string fileName;
    {
        TComMultiPort logged(memory);
        logged.SetBaudRate(comBR9600);
        logged.SetDebug(true);
        // The log file name is already known before the port opens.
        fileName = TComPortLogger::FileName();
        logged.Open();
        uint8_t tx[3] = {0x01, 0x02, 0xAB};
        uint32_t count = 0;
        logged.WriteData(tx, 3, count);
        memory->Feed({0x10, 0x20});
        uint8_t rx[3];
        logged.ReadData(rx, 3, count);
        // Nothing is left to read, so this read logs Read:0.
        logged.ReadData(rx, 1, count);
        // Changing the device while the port is open logs the change, the close it causes and the
        // new number.
        logged.SetComDevice(2);
    }
    // The file name carries the date and the time.
    EXPECT_TRUE(std::regex_match(std::filesystem::path(fileName).filename().string(),
                                 std::regex(R"(log_\d{4}-\d\d-\d\d_\d\d\.\d\d\.\d\d\.txt)")))
        << fileName;
    std::ifstream in(fileName, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> texts;
    // Each line holds a timestamp with milliseconds, a number in parentheses and then the text,
    // with a carriage return before the newline.
    std::regex line(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) \((\d+)\): (.*)\r)");
    std::istringstream lines(content);
    std::string l;
    while (std::getline(lines, l)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        texts.push_back(m[3]);
    }
    // The read's dump shows the unfilled byte as $00 and is indented under the write's line.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         ".....ComMultiPort --> InternalOpen [OPEN] /FComDevice:1.....",
                         "  WriteData (Req:3 Wrote:3) << $01 $02 $AB",
                         "                                   $10 $20 $00 (Req:3 Read:2)",
                         "  ReadData  (Req:1 Read:0)  >> $00",
                         ".....ComMultiPort --> SetComDevice /Value:2 /FComDevice:1.....",
                         ".....ComMultiPort --> InternalClose [CLOSE] /FComDevice:1.....",
                         ".....ComMultiPort --> SetComDevice /ComDevice:2.....",
                     }));
    std::filesystem::remove_all(dir);
}

// The paced in-memory port behaves as the serial device does: one wait covers the bytes a read
// says it expects, so the reads that follow find them there (and a benchmark on it measures the
// program, not a wake-up per byte).
TEST(PacedMemoryPort, oneWaitCoversTheBytesAReadExpects) {
    MemoryPort memory;
    ASSERT_EQ(memory.Open("paced"), 0);
    memory.SetPacing(9600);
    memory.Feed({1, 2, 3, 4, 5, 6});
    uint8_t first = 0;
    // The read asks for 1 byte but announces 6 expected, with a total of 5000, so its one wait
    // covers all six.
    TComIoResult result = memory.Read({&first, 1}, 0, 5000, 6);
    ASSERT_EQ(result.Count, 1u);
    EXPECT_EQ(first, 1);
    // Every other byte has arrived by now: a read with no time to wait takes them all.
    std::vector<uint8_t> rest(5);
    // A total of 1 leaves no time to wait, so only bytes already there can be returned.
    result = memory.Read(rest, 0, 1, 5);
    EXPECT_EQ(result.Count, 5u);
    EXPECT_EQ(rest, (std::vector<uint8_t>{2, 3, 4, 5, 6}));
}

// The termios port on a real pseudo-terminal pair: the test plays the device on the master side.
#include "Link/ComMultiPort.h"
#include "Link/PortTable.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>

#include "WaitFor.h"

using namespace tesk;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// A call that must end by its own time-out (or at once) ends well before this, which only ends a
// hung test; what it must not wait for is made to take longer still.
const long long kHangMs = Scaled(milliseconds(30'000)).count();

struct PtyFixture : ::testing::Test {
    PtyPair pty;
    std::shared_ptr<TPortTable> table = std::make_shared<TPortTable>(nullptr, TPortTableOptions{"/nonexistent-sys", "/nonexistent-dev", "/nonexistent-udev"});
    TComMultiPort port;

    void SetUp() override {
        table->AddExtraPath(pty.SlavePath());
        auto ports = table->Refresh();
        ASSERT_EQ(ports.size(), 1u);
        port.SetPortTable(table);
        port.SetComDevice(static_cast<uint8_t>(ports[0].Number));
        port.SetBaudRate(comBR9600);
        port.SetThreadSafe(true);
        port.SetLockingStrategy(lsReadDataWithControl);
    }

    std::vector<uint8_t> Read(size_t n) {
        std::vector<uint8_t> buffer(n);
        uint32_t readNum = 0;
        port.ReadData(buffer, static_cast<uint32_t>(n), readNum);
        buffer.resize(readNum);
        return buffer;
    }

    bool Write(std::vector<uint8_t> bytes) {
        uint32_t written = 0;
        return port.WriteData(bytes, static_cast<uint32_t>(bytes.size()), written) &&
               written == bytes.size();
    }
};

} // namespace

TEST_F(PtyFixture, bytesTravelBothWaysUnchanged) {
    port.Open();
    ASSERT_TRUE(port.IsOpen());
    EXPECT_GE(port.Handle(), 0);
    // Bytes a cooked line would change: CR, LF, XON/XOFF, ^C, DEL.
    std::vector<uint8_t> request{0x02, 0x0D, 0x0A, 0x11, 0x13, 0x03, 0x7F, 0xFF, 0x00};
    EXPECT_TRUE(Write(request));
    port.ReleaseLock();
    EXPECT_EQ(pty.Read(request.size()), request);

    std::vector<uint8_t> answer{0x0A, 0x0D, 0x04, 0x1A, 0x11, 0x00, 0x80};
    pty.Write(answer);
    EXPECT_EQ(Read(answer.size()), answer);

    port.SetReadOneByte(false);
    pty.Write(answer);
    EXPECT_EQ(Read(answer.size()), answer);
}

TEST_F(PtyFixture, readWithNothingToRead_returnsWithinItsTimeout) {
    port.Open();
    auto start = Clock::now();
    EXPECT_TRUE(Read(1).empty());
    auto elapsed = MsSince(start);
    EXPECT_GE(elapsed, 150); // 50 x 1 + 200: a real wait for the time-out
    EXPECT_LT(elapsed, kHangMs);

    // (The time-outs the port hands the device are checked on the in-memory port.)
    port.Timeouts().SetReadConstant(20);
    port.Timeouts().SetReadMultiplier(0);
    start = Clock::now();
    EXPECT_TRUE(Read(4).empty());
    EXPECT_LT(MsSince(start), kHangMs);
}

TEST_F(PtyFixture, shortAnswer_endsAfterOneEmptyWait) {
    port.Open();
    pty.Write({1, 2, 3});
    std::vector<uint8_t> buffer(5, 0xEE);
    uint32_t readNum = 0;
    auto start = Clock::now();
    EXPECT_FALSE(port.ReadData(buffer, 5, readNum));
    EXPECT_LT(MsSince(start), kHangMs);
    EXPECT_EQ(readNum, 3u);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 3, 0, 0}));
}

// One system read of several bytes ends when the line falls silent for the interval time-out,
// long before its total time-out.
TEST(TermiosDevice, intervalTimeout_endsAReadWhenTheLineFallsSilent) {
    PtyPair pty;
    auto device = CreateSystemComPortDevice();
    ASSERT_EQ(device->Open(pty.SlavePath()), 0);
    ASSERT_EQ(device->Configure(TComLineSettings{9600, 8, comNoParity, comOneStopBit}), 0);
    pty.Write({1, 2});
    std::vector<uint8_t> buffer(6);
    auto start = Clock::now();
    TComIoResult result = device->Read(buffer, 50, static_cast<uint32_t>(2 * kHangMs), buffer.size());
    EXPECT_LT(MsSince(start), kHangMs) << "waited for the total time-out";
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Count, 2u);

    // Maximal interval without total time-outs: what is there, at once.
    start = Clock::now();
    result = device->Read(buffer, UINT32_MAX, 0, buffer.size());
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Count, 0u);
    EXPECT_LT(MsSince(start), kHangMs);
}

// A one-byte read told that more bytes are due takes what is waiting into the device's read-ahead
// buffer; later calls are served from it in order, a purge drops it, and the line time of the
// missing bytes never stretches a call past its own time-out.
TEST(TermiosDevice, readAhead_keepsOrderHonoursPurgeAndTimeouts) {
    PtyPair pty;
    auto device = CreateSystemComPortDevice();
    ASSERT_EQ(device->Open(pty.SlavePath()), 0);
    // 50 baud: the 508 bytes still missing below would take 101 s, the reads' time-out is 250 ms.
    ASSERT_EQ(device->Configure(TComLineSettings{50, 8, comNoParity, comOneStopBit}), 0);
    constexpr long long kMissingLineTimeMs = 508 * 10 * 1000 / 50;
    auto queued = [&] {
        int n = -1;
        ::ioctl(device->Handle(), FIONREAD, &n);
        return n;
    };
    // The pseudo-terminal hands written bytes over on a kernel worker: wait for them, however late.
    auto waitQueued = [&](int bytes) {
        const auto start = Clock::now();
        while (queued() < bytes && MsSince(start) < kHangMs) std::this_thread::sleep_for(milliseconds(5));
    };
    pty.Write({1, 2, 3, 4});
    waitQueued(4);
    ASSERT_EQ(queued(), 4);

    uint8_t byte = 0;
    auto start = Clock::now();
    TComIoResult result = device->Read({&byte, 1}, 100, 250, 512);
    EXPECT_LT(MsSince(start), kMissingLineTimeMs);
    EXPECT_TRUE(result.Ok);
    ASSERT_EQ(result.Count, 1u);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(queued(), 0); // the rest sits in the read-ahead buffer
    result = device->Read({&byte, 1}, 100, 250, 511);
    ASSERT_EQ(result.Count, 1u);
    EXPECT_EQ(byte, 2);

    ASSERT_EQ(device->Purge(true, false), 0);
    start = Clock::now();
    result = device->Read({&byte, 1}, 100, 250, 510);
    auto elapsed = MsSince(start);
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Count, 0u); // 3 and 4 went with the purge
    EXPECT_GE(elapsed, 150);     // a real wait for its time-out, not an instant miss
    EXPECT_LT(elapsed, kMissingLineTimeMs);

    pty.Write({9});
    result = device->Read({&byte, 1}, 100, 250, 1);
    ASSERT_EQ(result.Count, 1u);
    EXPECT_EQ(byte, 9);

    // Several bytes in one call hand the surplus to the next call as well.
    pty.Write({5, 6, 7});
    waitQueued(3);
    std::vector<uint8_t> two(2);
    result = device->Read(two, 100, 250, 3);
    EXPECT_EQ(two, (std::vector<uint8_t>{5, 6}));
    result = device->Read({&byte, 1}, 100, 250, 1);
    ASSERT_EQ(result.Count, 1u);
    EXPECT_EQ(byte, 7);
}

// An answer that a device (or a pseudo-terminal) delivers a byte at a time at the line speed
// wakes the reading thread a few times, not once per byte: a wake-up costs more CPU than the
// bytes themselves. Counted by the times the thread gave up the processor to wait (not the times
// a busy machine took it away), not timed.
TEST(TermiosDevice, answerDeliveredByteByByte_wakesTheReaderAFewTimes) {
    PtyPair pty;
    auto device = CreateSystemComPortDevice();
    ASSERT_EQ(device->Open(pty.SlavePath()), 0);
    ASSERT_EQ(device->Configure(TComLineSettings{9600, 8, comNoParity, comOneStopBit}), 0);
    constexpr size_t kBytes = 60;
    std::thread line([&] {
        // On a fixed schedule of one byte per line time, so a late byte does not slow the rest.
        const auto start = Clock::now() + milliseconds(20);
        for (size_t i = 0; i < kBytes; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1042) * i);
            pty.Write({static_cast<uint8_t>(i)});
        }
    });
    auto switches = [] {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return u.ru_nvcsw;
    };
    std::vector<uint8_t> buffer(kBytes);
    const long before = switches();
    const TComIoResult result = device->Read(buffer, 0, 5000, kBytes);
    const long wakeups = switches() - before;
    line.join();
    ASSERT_TRUE(result.Ok);
    ASSERT_EQ(result.Count, kBytes);
    for (size_t i = 0; i < kBytes; ++i) EXPECT_EQ(buffer[i], i);
    EXPECT_LT(wakeups, 20);
}

// An answer to a request that comes at once, byte by byte at line speed or well after its line
// time is read whole all the same.
TEST(TermiosDevice, answerToARequest_isReadWholeWhenEverItComes) {
    const struct {
        const char* what;
        int delayMs;
        bool byteByByte;
    } cases[] = {
        {"at once", 0, false},
        {"byte by byte at line speed", 0, true},
        {"late", 80, false},
        {"late, byte by byte", 80, true},
    };
    for (const auto& c : cases) {
        PtyPair pty;
        auto device = CreateSystemComPortDevice();
        ASSERT_EQ(device->Open(pty.SlavePath()), 0);
        ASSERT_EQ(device->Configure(TComLineSettings{9600, 8, comNoParity, comOneStopBit}), 0);
        const std::vector<uint8_t> request{0xC3, 0x04, 0x01, 0xC8};
        constexpr size_t kAnswer = 12;
        std::thread line([&] {
            if (pty.Read(request.size()) != request) return;
            std::this_thread::sleep_for(milliseconds(c.delayMs));
            std::vector<uint8_t> answer;
            for (size_t i = 0; i < kAnswer; ++i) answer.push_back(static_cast<uint8_t>(0x40 + i));
            if (!c.byteByByte) {
                pty.Write(answer);
                return;
            }
            for (uint8_t b : answer) {
                pty.Write({b});
                std::this_thread::sleep_for(std::chrono::microseconds(1042));
            }
        });
        const TComIoResult written = device->Write(request, 1000);
        std::vector<uint8_t> buffer(kAnswer);
        const TComIoResult result = device->Read(buffer, 0, 5000, kAnswer);
        line.join();
        EXPECT_TRUE(written.Ok) << c.what;
        ASSERT_TRUE(result.Ok) << c.what;
        ASSERT_EQ(result.Count, kAnswer) << c.what;
        for (size_t i = 0; i < kAnswer; ++i) EXPECT_EQ(buffer[i], 0x40 + i) << c.what;
    }
}

// A line that delivers faster than its configured speed (a pseudo-terminal, a converter that
// ignores the speed) answers long before the line time of request and answer: the answer is taken
// once it is in, whether the read asks for all of it or for its first byte with the rest expected.
// At 50 baud the answer's line time is 100 s, and the read's time-out longer still.
TEST(TermiosDevice, answerInBeforeItsLineTime_isReadOnceItIsIn) {
    constexpr size_t kAnswer = 500;
    constexpr long long kLineTimeMs = kAnswer * 10 * 1000 / 50;
    for (const size_t asked : {kAnswer, size_t{1}}) {
        PtyPair pty;
        auto device = CreateSystemComPortDevice();
        ASSERT_EQ(device->Open(pty.SlavePath()), 0);
        ASSERT_EQ(device->Configure(TComLineSettings{50, 8, comNoParity, comOneStopBit}), 0);
        const std::vector<uint8_t> request{0xC3, 0x04, 0x06, 0xCD};
        std::thread line([&] {
            if (pty.Read(request.size()) != request) return;
            // After the reader has begun to wait.
            std::this_thread::sleep_for(milliseconds(200));
            std::vector<uint8_t> answer;
            for (size_t i = 0; i < kAnswer; ++i) answer.push_back(static_cast<uint8_t>(i));
            pty.Write(answer);
        });
        ASSERT_TRUE(device->Write(request, 10000).Ok);
        std::vector<uint8_t> buffer(asked);
        const auto start = Clock::now();
        const TComIoResult result = device->Read(buffer, 0, static_cast<uint32_t>(2 * kLineTimeMs), kAnswer);
        const auto elapsed = MsSince(start);
        line.join();
        ASSERT_TRUE(result.Ok) << asked;
        ASSERT_EQ(result.Count, asked);
        EXPECT_EQ(buffer[0], 0);
        EXPECT_LT(elapsed, kLineTimeMs) << asked;
    }
}

// A read sleeps for the line time of an answer's missing bytes with a timer slack of a
// nanosecond. The polling thread keeps that slack (setting it around every sleep would be two
// further calls per exchange); the main thread, the UI's, gets its own back for its timers.
TEST(TermiosDevice, timerSlack_isKeptSmallOnAWorkerThreadAndPutBackOnTheMainThread) {
    const auto slackAfterARead = [] {
        PtyPair pty;
        auto device = CreateSystemComPortDevice();
        if (device->Open(pty.SlavePath()) != 0) return -1;
        if (device->Configure(TComLineSettings{9600, 8, comNoParity, comOneStopBit}) != 0) return -1;
        // The first byte is there when the read starts, the rest well after the reader has
        // counted it and slept for them.
        pty.Write({0x01});
        std::thread line([&] {
            std::this_thread::sleep_for(milliseconds(100));
            pty.Write({0x02, 0x03, 0x04});
        });
        std::vector<uint8_t> buffer(4);
        const TComIoResult result = device->Read(buffer, 0, 2000, buffer.size());
        line.join();
        if (!result.Ok || result.Count != buffer.size()) return -1;
        return ::prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
    };
    const int mainSlack = ::prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
    ASSERT_GT(mainSlack, 1);
    EXPECT_EQ(slackAfterARead(), mainSlack);
    int workerSlack = 0;
    std::thread worker([&] { workerSlack = slackAfterARead(); });
    worker.join();
    EXPECT_EQ(workerSlack, 1);
}

TEST_F(PtyFixture, clearBuffer_dropsWaitingInput) {
    port.Open();
    pty.Write({9, 8, 7});
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_TRUE(port.ClearBuffer(cbRxOnly));
    EXPECT_TRUE(Read(1).empty());
    pty.Write({6});
    EXPECT_EQ(Read(1), (std::vector<uint8_t>{6}));
}

TEST_F(PtyFixture, lineSettings_areAppliedRawWithoutFlowControl) {
    // A pseudo-terminal always keeps eight bits without parity; parity is checked on the
    // in-memory port.
    port.Open();
    termios t{};
    ASSERT_EQ(tcgetattr(port.Handle(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & (CRTSCTS | PARENB | CSTOPB));
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_EQ(port.DCB(), (TComLineSettings{9600, 8, comNoParity, comOneStopBit}));

    // A speed no member names reads back as unknown.
    cfsetospeed(&t, B230400);
    cfsetispeed(&t, B230400);
    ASSERT_EQ(tcsetattr(port.Handle(), TCSANOW, &t), 0);
    EXPECT_TRUE(port.ReadCommState());
    EXPECT_EQ(port.BaudRate(), comBRUnknown);
}

TEST_F(PtyFixture, secondOpenOfABusyPort_isRefusedAsBusy) {
    port.Open();
    TComMultiPort other;
    other.SetPortTable(table);
    other.SetComDevice(port.ComDevice());
    other.SetBaudRate(comBR9600);
    try {
        other.Open();
        ADD_FAILURE() << "opened a busy port";
    } catch (const EComPortError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("Error while opening port " + pty.SlavePath() + " [code 16]:\r\n"), std::string::npos)
            << message;
        EXPECT_NE(message.find("another program"), std::string::npos) << message;
    }
    port.Close();
    other.Open(); // free again once the first has closed it
    EXPECT_TRUE(other.IsOpen());
}

TEST_F(PtyFixture, missingPort_isReportedAsNotExisting) {
    port.SetComDevice(200);
    try {
        port.Open();
        ADD_FAILURE();
    } catch (const EComPortError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Error while opening port COM200 [code 2]:\r\nNo such file or directory", 0), 0u)
            << e.what();
    }
    table->AddExtraPath("/dev/tesk-no-such-port");
    table->Refresh();
    port.SetComDevice(static_cast<uint8_t>(table->NumberOf("/dev/tesk-no-such-port")));
    EXPECT_THROW(port.Open(), EComPortError);
    EXPECT_EQ(port.LockHeldByCaller(), 0);
}

TEST_F(PtyFixture, vanishedDevice_makesReadsAndWritesFailPromptly) {
    // Time-outs that would end the calls only long after the test's limit.
    port.Timeouts().SetReadConstant(static_cast<uint32_t>(2 * kHangMs));
    port.Timeouts().SetWriteConstant(static_cast<uint32_t>(2 * kHangMs));
    port.Open();
    pty.CloseMaster();
    auto start = Clock::now();
    std::vector<uint8_t> buffer(4);
    uint32_t count = 0;
    EXPECT_FALSE(port.ReadData(buffer, 4, count));
    EXPECT_FALSE(Write({1, 2, 3}));
    port.ReleaseLock();
    EXPECT_LT(MsSince(start), kHangMs); // failures, not time-outs
    port.Close();
}

// The port's path is a link to whichever pseudo-terminal is "plugged in", as a /dev/serial/by-id
// link follows its device: after a hang-up the port closes cleanly and opens again under the same
// number once the device is back.
TEST(PtyReplug, vanishedDevice_opensAgainUnderItsNumberWhenBack) {
    namespace fs = std::filesystem;
    const fs::path link = fs::temp_directory_path() / ("tesk-replug-" + std::to_string(::getpid()));
    fs::remove(link);
    auto first = std::make_unique<PtyPair>();
    fs::create_symlink(first->SlavePath(), link);
    auto table = std::make_shared<TPortTable>(
        nullptr, TPortTableOptions{"/nonexistent-sys", "/nonexistent-dev", "/nonexistent-udev"});
    table->AddExtraPath(link.string());
    const auto ports = table->Refresh();
    ASSERT_EQ(ports.size(), 1u);
    TComMultiPort port;
    port.SetPortTable(table);
    port.SetComDevice(static_cast<uint8_t>(ports[0].Number));
    port.SetBaudRate(comBR9600);
    port.Open();

    first->CloseMaster();
    uint8_t byte = 0;
    uint32_t count = 0;
    EXPECT_FALSE(port.ReadData({&byte, 1}, 1, count));
    EXPECT_FALSE(port.WriteData(std::vector<uint8_t>{1}, 1, count));
    port.Close();
    first.reset();

    PtyPair second;
    fs::remove(link);
    fs::create_symlink(second.SlavePath(), link);
    port.Open();
    EXPECT_TRUE(port.WriteData(std::vector<uint8_t>{0x5A}, 1, count));
    EXPECT_EQ(second.Read(1), (std::vector<uint8_t>{0x5A}));
    second.Write({0xA5});
    EXPECT_TRUE(port.ReadData({&byte, 1}, 1, count));
    EXPECT_EQ(byte, 0xA5);
    port.Close();
    fs::remove(link);
}

// Under both grouping strategies a second thread's request waits until the first thread's whole
// exchange (write, read, release) is over.
TEST_F(PtyFixture, groupingStrategies_keepAnotherThreadOutOfAnExchange) {
    for (auto strategy : {lsGroupWriteRead, lsReadDataWithControl}) {
        port.SetLockingStrategy(strategy);
        port.Open();
        std::atomic<bool> firstDone{false};
        ASSERT_TRUE(Write({0xA1}));
        std::thread second([&] {
            uint8_t tx[1] = {0xB2};
            uint32_t written = 0;
            port.WriteData(tx, 1, written);
            EXPECT_TRUE(firstDone.load()) << "second request got in while the first exchange ran";
            if (port.LockHeldByCaller()) port.ReleaseLock();
        });
        EXPECT_EQ(pty.Read(1), (std::vector<uint8_t>{0xA1}));
        std::this_thread::sleep_for(milliseconds(100)); // give the second thread its chance
        pty.Write({0xC3});
        firstDone = true; // the call that ends the exchange comes next
        EXPECT_EQ(Read(1), (std::vector<uint8_t>{0xC3}));
        if (strategy == lsReadDataWithControl) port.ReleaseLock();
        second.join();
        EXPECT_EQ(pty.Read(1), (std::vector<uint8_t>{0xB2}));
        EXPECT_EQ(port.LockHeldByCaller(), 0);
        port.Close();
    }
}

/*
 * Tests the framed request/answer exchanges of the link protocols over an in-memory port whose
 * device answers each write with the next scripted reply. The fixture builds each protocol on a
 * shared port, gathers session errors in a sink and records every device-compatible report. Tests
 * then check what went on the line, what each read asked the port for, how many times a request is
 * repeated, which pauses are taken and that the port lock is given back. Variable-length frames
 * carry a length byte and an 8-bit sum, while the fixed-length framings are driven through
 * WriteData followed by ReadDataWithControl.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "Link/AdapterProtocol.h"
#include "MemoryPort.h"
#include "Link/Protocol.h"
#include "RecordingSessionErrors.h"

using namespace tesk;
using Bytes = std::vector<uint8_t>;

namespace {

// Appends the modulo-256 sum of every byte as the check byte. For kControllerTest,
// 0xD3+0x07+0x01+0x40+0x4B+0x07 wraps to 0x6D, giving seven bytes, which matches its length byte.
Bytes WithSum(Bytes frame)
{
    // The cast after each addition keeps the sum wrapping at 256 rather than widening to int.
    uint8_t sum = 0;
    for (uint8_t b : frame)
        sum = static_cast<uint8_t>(sum + b);
    frame.push_back(sum);
    return frame;
}

// The controller's good answer to the identity request, seven bytes long, with 0xD3 as its start
// byte.
const Bytes kControllerTest = WithSum({0xD3, 0x07, 0x01, 0x40, 'K', 0x07});

// A port over an in-memory device that answers each written request with the next scripted
// answer (none left: silence), configured as the device manager configures its port.
class ProtocolTest : public ::testing::Test {
protected:
    // The port must be open and configured before any protocol is built on it in Make.
    ProtocolTest()
    {
        port.SetThreadSafe(true);
        port.SetLockingStrategy(lsReadDataWithControl);
        port.SetBaudRate(comBR9600);
        port.Open();
        // Each write pops one scripted answer into the read side, so a repeated request consumes
        // the next reply. Once the queue is empty, writes get no answer, which the tests treat as
        // silence.
        memory->SetOnWrite([this](MemoryPort& m, std::span<const uint8_t>) {
            if (answers.empty())
                return;
            m.Feed(answers.front());
            answers.pop_front();
        });
    }

    void TearDown() override
    {
        // Every path out of an exchange gives the port lock back.
        EXPECT_EQ(port.LockHeldByCaller(), 0);
    }

    // Defaults match the controller framing, where error frames are six bytes long. Extra is how
    // many bytes the start-byte search may skip before it gives up.
    template <class P>
    std::unique_ptr<P> Make(uint8_t pc, uint8_t mk, uint8_t errLen = 6, uint8_t extra = 0)
    {
        // The error frames used in these tests carry 0xEE in their third byte.
        auto p = std::make_unique<P>(port, pc, mk, 0xEE, errLen);
        p->SetPreambleDetectExtraBytes(extra);
        p->SetSessionErrors(&sink);
        // Collects every compatibility report so tests can check how many were made, in order, and
        // their values.
        p->SetSetDeviceCompatible([this](bool v) { reports.push_back(v); }, this);
        return p;
    }

    // One exchange of the controller's identity request.
    bool Exchange(TBaseProtocol& p, Bytes request = {0xC3, 0x04, 0x01, 0x00})
    {
        // The request is kept in a member because the protocol rewrites it in place: its check
        // byte is filled in, and the adapter framing also changes its length.
        command = std::move(request);
        uint32_t written = 0;
        return p.SendAndReceive(command, static_cast<uint32_t>(command.size()), written, answer, isErrorFrame);
    }

    // The port shares this device, so tests can read back what was written and what each read
    // expected.
    std::shared_ptr<MemoryPort> memory = std::make_shared<MemoryPort>();
    TComMultiPort port{memory};
    std::deque<Bytes> answers;
    RecordingSessionErrors sink;
    std::vector<bool> reports;
    Bytes command;
    // Receives the answer on success. Failed exchanges leave it zeroed to the length of the bad
    // reply.
    TAnswerArray answer;
    bool isErrorFrame = false;
};

} // namespace

TEST_F(ProtocolTest, TeskRequestGetsItsSumAndAGoodAnswerIsReported)
{
    auto p = Make<TTeskProtocol>(0xC3, 0xD3);
    answers = {kControllerTest};
    EXPECT_TRUE(Exchange(*p));
    // 0xC3+0x04+0x01 is 0xC8, so the sum replaces the request's last byte rather than being
    // appended.
    EXPECT_EQ(memory->Written(), (Bytes{0xC3, 0x04, 0x01, 0xC8}));
    EXPECT_EQ(command, (Bytes{0xC3, 0x04, 0x01, 0xC8}));
    EXPECT_EQ(answer, kControllerTest);
    EXPECT_FALSE(isErrorFrame);
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_EQ(sink.repeats, 0);
}

// The port is told what the answer still needs, so a device can collect it in few waits: the
// start byte's read expects the length byte with it (also while searching), the rest is expected
// whole; a fixed-length answer is expected whole from its start byte on.
TEST_F(ProtocolTest, ReadsTellThePortTheBytesTheAnswerStillNeeds)
{
    // Allowing two skipped bytes makes the start byte's read ask for two bytes, the start byte and
    // the length byte.
    auto tesk = Make<TTeskProtocol>(0xC3, 0xD3, 6, 2);
    answers = {kControllerTest};
    ASSERT_TRUE(Exchange(*tesk));
    // Start, length, then the five bytes of the rest one by one.
    EXPECT_EQ(memory->ReadsExpected(), (std::vector<size_t>{2, 1, 5, 4, 3, 2, 1}));

    memory->ClearWritten();
    // One 0x55 byte comes before the real frame, so the search reads two start-byte candidates,
    // and each asks for seven bytes.
    answers = {Bytes{0x55, 0xD3, 0x07, 0x01, 0x40, 'K', 0x07, kControllerTest.back()}};
    ASSERT_TRUE(Exchange(*tesk));
    // The command's answer is known to be seven bytes long now: each start byte read asks for it.
    EXPECT_EQ(memory->ReadsExpected(), (std::vector<size_t>{7, 7, 1, 5, 4, 3, 2, 1}));

    // The fixed-length answer is four bytes long, so its reads ask for 4, 3, 2 and 1 with no
    // separate length step.
    auto kesta = Make<TKestaProtocol>(0xC3, 0xD3);
    memory->ClearWritten();
    answers = {WithSum({0xD3, 0x01, 0x02})};
    std::vector<uint8_t> buffer(4);
    uint32_t written = 0;
    std::vector<uint8_t> request{0xC3, 0x01, 0};
    // The arguments 2 and 3 differ from the 3 and 4 used elsewhere, yet a four-byte answer is
    // still read.
    kesta->WriteData(request, 2, 3, written);
    bool errorFrame = false;
    ASSERT_TRUE(kesta->ReadDataWithControl(buffer, 4, errorFrame));
    EXPECT_EQ(memory->ReadsExpected(), (std::vector<size_t>{4, 3, 2, 1}));
}

// A command's answer as long as its last good one is asked for whole in the start byte's read;
// answers of another length, error frames and other commands still read right.
TEST_F(ProtocolTest, StartByteReadAsksForTheLengthOfTheCommandsLastAnswer)
{
    // Error frames are five bytes long here, so the error frame below is shorter than the learned
    // length of nine.
    auto p = Make<TTeskProtocol>(0xC3, 0xD3, 5);
    const Bytes longer = WithSum({0xD3, 0x09, 0x01, 0x40, 'K', 0x07, 0x11, 0x22});
    const Bytes errorFrame = WithSum({0xD3, 0x05, 0xEE, 0x01});
    const Bytes other = WithSum({0xD3, 0x06, 0x02, 0x01, 0x02});
    // Steps run in order and build on each other. Each one checks how many bytes the first read
    // asked for, which is 2 for a command with no learned length. The two requests differ only in
    // their third byte.
    const struct {
        const char* what;
        Bytes request;
        Bytes reply;
        size_t firstReadExpects;
        bool errorFrame;
    } steps[] = {
        {"first of its command", {0xC3, 0x04, 0x01, 0x00}, kControllerTest, 2, false},
        {"same length again", {0xC3, 0x04, 0x01, 0x00}, kControllerTest, 7, false},
        {"another command", {0xC3, 0x04, 0x02, 0x00}, other, 2, false},
        {"longer answer", {0xC3, 0x04, 0x01, 0x00}, longer, 7, false},
        {"error frame", {0xC3, 0x04, 0x01, 0x00}, errorFrame, 9, true},
        {"error frame taught nothing", {0xC3, 0x04, 0x01, 0x00}, longer, 9, false},
        {"other command kept its own", {0xC3, 0x04, 0x02, 0x00}, other, 6, false},
    };
    for (const auto& s : steps) {
        memory->ClearWritten();
        answers = {s.reply};
        EXPECT_TRUE(Exchange(*p, s.request)) << s.what;
        EXPECT_EQ(answer, s.reply) << s.what;
        EXPECT_EQ(isErrorFrame, s.errorFrame) << s.what;
        // Guarded so that front() is never taken on an empty list.
        ASSERT_FALSE(memory->ReadsExpected().empty()) << s.what;
        EXPECT_EQ(memory->ReadsExpected().front(), s.firstReadExpects) << s.what;
    }
}

TEST_F(ProtocolTest, LengthByteBelowFiveReadsFiveBytes)
{
    auto p = Make<TTeskProtocol>(0xC3, 0xD3);
    // The length byte says three, but the frame is five bytes long and is still read whole and
    // accepted.
    const Bytes shortAnswer = WithSum({0xD3, 0x03, 0x01, 0x42});
    answers = {shortAnswer};
    EXPECT_TRUE(Exchange(*p));
    EXPECT_EQ(answer, shortAnswer);
}

TEST_F(ProtocolTest, StartByteSearchSkipsAtMostTheAllowedBytes)
{
    struct Case {
        uint8_t extra;
        size_t junk;
        bool found;
    };
    // With 50 allowed, 50 junk bytes still find the frame and 51 do not. With 0 allowed, a single
    // junk byte already fails.
    for (const Case& c : {Case{50, 50, true}, Case{50, 51, false}, Case{0, 0, true}, Case{0, 1, false}}) {
        auto p = Make<TTeskProtocol>(0xC3, 0xD3, 6, c.extra);
        // One try per case, so the junk is read only once and gives a single report.
        p->SetRepeatCommandIfError(false);
        Bytes junk(c.junk, 0x55);
        junk.insert(junk.end(), kControllerTest.begin(), kControllerTest.end());
        answers = {junk};
        reports.clear();
        EXPECT_EQ(Exchange(*p), c.found) << int(c.extra) << " / " << c.junk;
        EXPECT_EQ(reports, std::vector<bool>{c.found});
        // Bytes left after a failed search are drained so the next case starts with empty input.
        while (memory->Pending() > 0) {
            uint8_t b[64];
            uint32_t n = 0;
            port.ReadData(b, std::min<uint32_t>(64, static_cast<uint32_t>(memory->Pending())), n);
        }
    }
}

TEST_F(ProtocolTest, ErrorFrameWithRightSumIsAnAnswerAndNotRepeated)
{
    auto p = Make<TTeskProtocol>(0xC3, 0xD3);
    // The check byte 0xCA is the sum of the five bytes before it.
    answers = {{0xD3, 0x06, 0xEE, 0x01, 0x02, 0xCA}};
    EXPECT_TRUE(Exchange(*p));
    EXPECT_TRUE(isErrorFrame);
    EXPECT_EQ(sink.errors, std::vector<std::string>{"ErrorFrame: [D3, 06, EE, 01, 02]"});
    EXPECT_EQ(sink.repeats, 0);
    // Four bytes is a single write: an error frame with a good sum is not retried.
    EXPECT_EQ(memory->Written().size(), 4u);
    EXPECT_EQ(reports, std::vector<bool>{true});
}

TEST_F(ProtocolTest, ErrorFrameWithWrongSumCountsAndIsRepeated)
{
    auto p = Make<TTeskProtocol>(0xC3, 0xD3);
    // The first reply's sum is one too high. That counts as a check error and causes one repeat,
    // which is answered by the good frame.
    answers = {{0xD3, 0x06, 0xEE, 0x01, 0x02, 0xCB}, kControllerTest};
    EXPECT_TRUE(Exchange(*p));
    EXPECT_FALSE(isErrorFrame);
    EXPECT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.crcErrors, 1);
    EXPECT_EQ(sink.repeats, 1);
    EXPECT_EQ(reports, std::vector<bool>{true});
}

TEST_F(ProtocolTest, WrongCheckByteTwiceFailsOnceAfterOneRepeat)
{
    auto p = Make<TTeskProtocol>(0xC3, 0xD3);
    Bytes bad = kControllerTest;
    bad.back() ^= 0x01;
    answers = {bad, bad};
    // A final failure purges the receive side once, whatever the purge count was before.
    const int purges = memory->PurgeRxCount();
    EXPECT_FALSE(Exchange(*p));
    EXPECT_EQ(sink.crcErrors, 2);
    EXPECT_EQ(sink.repeats, 1);
    EXPECT_EQ(memory->PurgeRxCount(), purges + 1);
    EXPECT_EQ(memory->Written(), (Bytes{0xC3, 0x04, 0x01, 0xC8, 0xC3, 0x04, 0x01, 0xC8}));
    // The answer is zeroed to the length of the bad reply.
    EXPECT_EQ(answer, Bytes(bad.size(), 0));
    EXPECT_EQ(reports, std::vector<bool>{false});
    // CommandRepeated stays false after a failed exchange, even though a repeat was sent. It is
    // true after a repeat that succeeded, as the failed-write test shows.
    EXPECT_FALSE(p->CommandRepeated());
}

TEST_F(ProtocolTest, RepeatOffReportsTheFailureAtOnce)
{
    auto p = Make<TTeskProtocol>(0xC3, 0xD3);
    p->SetRepeatCommandIfError(false);
    // No answers are scripted, so this is silence, and it fails after one write.
    EXPECT_FALSE(Exchange(*p));
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_EQ(sink.repeats, 0);
    EXPECT_EQ(memory->Written().size(), 4u);
}

TEST_F(ProtocolTest, AnswerToAnotherCommandIsRepeatedOnce)
{
    auto p = Make<TTeskProtocol>(0xC3, 0xD3);
    // A well-formed answer whose third byte differs from the request's, so it answers another
    // command.
    const Bytes other = WithSum({0xD3, 0x05, 0x02, 0x00});
    answers = {other, kControllerTest};
    EXPECT_TRUE(Exchange(*p));
    EXPECT_EQ(sink.repeats, 1);
    EXPECT_EQ(answer, kControllerTest);

    // Both answers were well formed, so the device is there: the module hears so each time,
    // while the exchange itself fails.
    answers = {other, other};
    sink = {};
    reports.clear();
    EXPECT_FALSE(Exchange(*p));
    EXPECT_EQ(sink.repeats, 1);
    // Sixteen bytes because Written was not cleared: two writes from the first exchange and two
    // from this one.
    EXPECT_EQ(memory->Written().size(), 16u);
    EXPECT_EQ(reports, (std::vector<bool>{true, true}));
    EXPECT_FALSE(p->CommandRepeated());
}

TEST_F(ProtocolTest, SilenceAndShortAnswersFailAfterTheRepeat)
{
    auto p = Make<TTeskProtocol>(0xC3, 0xD3);
    // Silence, a lone start byte and a truncated frame each fail with one repeat and a single
    // false report.
    for (const Bytes& reply : {Bytes{}, Bytes{0xD3}, Bytes{0xD3, 0x07, 0x01, 0x40}}) {
        answers = {reply, reply};
        reports.clear();
        sink = {};
        EXPECT_FALSE(Exchange(*p));
        EXPECT_EQ(reports, std::vector<bool>{false});
        EXPECT_EQ(sink.repeats, 1);
    }
}

TEST_F(ProtocolTest, FailedWriteSkipsTheReadAndReleasesTheLock)
{
    auto p = Make<TTeskProtocol>(0xC3, 0xD3);
    // The first write fails. With skip-read on, no read follows it, and the repeat receives the
    // good answer.
    memory->FailNextWrites(EIO, 1);
    answers = {kControllerTest};
    EXPECT_TRUE(Exchange(*p));
    EXPECT_EQ(sink.repeats, 1);
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
    EXPECT_TRUE(p->CommandRepeated());

    memory->FailNextWrites(EIO, 2);
    reports.clear();
    EXPECT_FALSE(Exchange(*p));
    EXPECT_EQ(reports, (std::vector<bool>{false, false}));
    EXPECT_FALSE(p->CommandRepeated());

    p->SetRepeatCommandIfError(false);
    memory->FailNextWrites(EIO, 1);
    reports.clear();
    // Counting reads shows that a failed write with repeat off never reads at all.
    const int reads = memory->ReadCalls();
    EXPECT_FALSE(Exchange(*p));
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_EQ(memory->ReadCalls(), reads);
}

// A send-once request that went out is never written again, whatever went wrong with its answer;
// one whose write put nothing on the line is.
TEST_F(ProtocolTest, SendOnceRequestIsRewrittenOnlyWhenNothingWentOut)
{
    auto p = Make<TTeskProtocol>(0xC3, 0xD3);
    // Send-once allows no repeat after a request has gone out. The loop covers silence, a
    // truncated frame, a bad sum and another command's answer.
    p->SetSendOnce(true);
    Bytes bad = kControllerTest;
    bad.back() ^= 0x01;
    const Bytes other = WithSum({0xD3, 0x05, 0x02, 0x00});
    for (const Bytes& reply : {Bytes{}, Bytes{0xD3, 0x07, 0x01, 0x40}, bad, other}) {
        answers = {reply, kControllerTest};
        reports.clear();
        sink = {};
        memory->ClearWritten();
        EXPECT_FALSE(Exchange(*p));
        EXPECT_EQ(memory->Written().size(), 4u);
        EXPECT_EQ(sink.repeats, 0);
        EXPECT_EQ(reports.size(), 1u);
    }

    // A write that failed put nothing on the line, so it is written again once.
    memory->FailNextWrites(EIO, 1);
    answers = {kControllerTest};
    memory->ClearWritten();
    EXPECT_TRUE(Exchange(*p));
    EXPECT_EQ(sink.repeats, 1);
    EXPECT_EQ(answer, kControllerTest);
}

TEST_F(ProtocolTest, ClosedPortIsAFailureNotAnException)
{
    auto p = Make<TTeskProtocol>(0xC3, 0xD3);
    // Two false reports: the closed port fails both the first write and its repeat.
    port.Close();
    EXPECT_FALSE(Exchange(*p));
    EXPECT_EQ(reports, (std::vector<bool>{false, false}));
}

namespace {

// Records the pauses instead of sleeping.
template <class P>
class PauseRecording : public P {
public:
    using P::P;
    // Mutable because Pause is a const override.
    mutable std::vector<uint32_t> pauses;

protected:
    // Records the requested milliseconds instead of waiting, so the tests see which delays were
    // taken.
    void Pause(uint32_t milliseconds) const override { pauses.push_back(milliseconds); }
};

} // namespace

TEST_F(ProtocolTest, CommandDelayFollowsAGoodWriteAndAnswerDelayAGoodAnswer)
{
    struct Case {
        const char* name;
        bool adapter;
        bool failWrite;
        Bytes reply;
        std::vector<uint32_t> pauses;
    };
    Bytes bad = kControllerTest;
    bad.back() ^= 0x01;
    // The adapter answers with 0xD4 and goes through the same delays as the controller.
    const Bytes adapterAnswer = WithSum({0xD4, 0x05, 0x01, 0x20});
    for (const Case& c : {Case{"good", false, false, kControllerTest, {60, 70}},
                          Case{"adapter", true, false, adapterAnswer, {60, 70}},
                          Case{"bad check byte", false, false, bad, {60}},
                          Case{"silence", false, false, {}, {60}},
                          Case{"failed write", false, true, kControllerTest, {}}}) {
        std::unique_ptr<TTeskProtocol> p;
        const std::vector<uint32_t>* pauses = nullptr;
        if (c.adapter) {
            auto adapter = Make<PauseRecording<TAdapterProtocol>>(0xC4, 0xD4);
            pauses = &adapter->pauses;
            p = std::move(adapter);
        } else {
            auto controller = Make<PauseRecording<TTeskProtocol>>(0xC3, 0xD3);
            pauses = &controller->pauses;
            p = std::move(controller);
        }
        p->SetCommandDelay(60);
        p->SetAnswerDelay(70);
        p->SetRepeatCommandIfError(false);
        if (c.failWrite)
            memory->FailNextWrites(EIO, 1);
        answers = {c.reply};
        Exchange(*p, c.adapter ? Bytes{0xC4, 0x04, 0x01, 0x00} : Bytes{0xC3, 0x04, 0x01, 0x00});
        EXPECT_EQ(*pauses, c.pauses) << c.name;
        answers.clear();
        // Leftover scripted answers and unread bytes are cleared so they cannot reach the next
        // case.
        port.ClearBuffer(cbRxOnly);
    }

    // The fixed-length framing has no delays.
    auto k = Make<PauseRecording<TKestaProtocol>>(0xC2, 0xD2, 4);
    k->SetCommandDelay(60);
    k->SetAnswerDelay(70);
    // The check byte 0x05 is the sum of 0xD2, 0x11 and 0x22 wrapped at 256.
    answers = {{0xD2, 0x11, 0x22, 0x05}};
    Bytes request{0xC2, 0x01, 0x01, 0x00};
    Bytes buffer(4);
    uint32_t written = 0;
    ASSERT_TRUE(k->WriteData(std::span<uint8_t>(request), 3, 4, written));
    EXPECT_TRUE(k->ReadDataWithControl(std::span<uint8_t>(buffer), 4, isErrorFrame));
    EXPECT_TRUE(k->pauses.empty());
}

// A caller may hold the port over several exchanges: each exchange gives back exactly the hold
// its write took, on every path, so the caller's own hold survives.
TEST_F(ProtocolTest, EachExchangeGivesBackExactlyTheHoldItTook)
{
    Bytes bad = kControllerTest;
    bad.back() ^= 0x01;
    struct Case {
        const char* name;
        std::deque<Bytes> replies;
        int failedWrites;
        bool skipRead;
    };
    for (const Case& c : {Case{"good", {kControllerTest}, 0, true}, Case{"bad twice", {bad, bad}, 0, true},
                          Case{"silence", {}, 0, true}, Case{"write fails once", {kControllerTest}, 1, true},
                          Case{"writes fail", {}, 2, true}, Case{"write fails, read anyway", {}, 2, false}}) {
        auto p = Make<TTeskProtocol>(0xC3, 0xD3);
        p->SetSkipReadOnWriteError(c.skipRead);
        answers = c.replies;
        if (c.failedWrites > 0)
            memory->FailNextWrites(EIO, c.failedWrites);
        // The caller takes one hold before the exchange, and the count must still be one after it.
        port.AcquireLock();
        Exchange(*p);
        EXPECT_EQ(port.LockHeldByCaller(), 1) << c.name;
        port.ReleaseLock();
        port.ClearBuffer(cbRxOnly);
    }
    // The fixed-length path must also balance holds between its write and its read.
    auto k = Make<TAdapterTesterProtocol>(0xC2, 0xD2, 4);
    port.AcquireLock();
    Bytes request{0xC2, 0x01, 0x01, 0x00};
    Bytes buffer(4);
    uint32_t written = 0;
    if (k->WriteData(std::span<uint8_t>(request), 3, 4, written))
        k->ReadDataWithControl(std::span<uint8_t>(buffer), 4, isErrorFrame);
    EXPECT_EQ(port.LockHeldByCaller(), 1);
    port.ReleaseLock();
}

TEST_F(ProtocolTest, PortLockIsReleasedWhenAnExchangeThrows)
{
    // A module handler that throws (a programming error on its side) leaves through the read.
    auto p = Make<TTeskProtocol>(0xC3, 0xD3);
    // The handler runs inside the read, so this throw tests that the read gives the lock back as
    // it unwinds.
    p->SetSetDeviceCompatible([](bool) { throw std::runtime_error("module fault"); }, this);
    answers = {kControllerTest};
    EXPECT_THROW(Exchange(*p), std::runtime_error);
    EXPECT_EQ(port.LockHeldByCaller(), 0);

    // A buffer shorter than the answer asked for, after a good write.
    auto k = Make<TKestaProtocol>(0xC2, 0xD2, 4);
    Bytes request{0xC2, 0x01, 0x01, 0x00};
    Bytes buffer(2);
    uint32_t written = 0;
    // A successful write keeps the hold for the read that follows, as the next line checks.
    ASSERT_TRUE(k->WriteData(std::span<uint8_t>(request), 3, 4, written));
    EXPECT_EQ(port.LockHeldByCaller(), 1);
    // The throwing read must give the hold back, because TearDown expects no hold at the end.
    EXPECT_THROW(k->ReadDataWithControl(std::span<uint8_t>(buffer), 4, isErrorFrame), std::logic_error);
}

TEST_F(ProtocolTest, AdapterRequestCarriesCrcAndIsRepeatedUnchanged)
{
    auto p = Make<TAdapterProtocol>(0xC4, 0xD4);
    const Bytes good = WithSum({0xD4, 0x05, 0x01, 0x20});
    Bytes bad = good;
    bad.back() ^= 0xFF;
    answers = {bad, good};
    EXPECT_TRUE(Exchange(*p, {0xC4, 0x04, 0x01, 0x00}));
    // The length byte grows from four to five, and two check bytes follow the three request bytes.
    // The same frame goes out both times.
    const Bytes frame{0xC4, 0x05, 0x01, 0x15, 0xE3};
    EXPECT_EQ(command, frame);
    Bytes twice = frame;
    twice.insert(twice.end(), frame.begin(), frame.end());
    EXPECT_EQ(memory->Written(), twice);
    EXPECT_EQ(answer, good);
}

TEST_F(ProtocolTest, RequestShorterThanItsLengthIsAProgrammingError)
{
    auto p = Make<TAdapterProtocol>(0xC4, 0xD4);
    Bytes request{0xC4, 0x04};
    uint32_t written = 0;
    // A two-byte request cannot supply four bytes, and the exception comes before anything is
    // written.
    EXPECT_THROW(p->WriteData(request, 4, written), std::logic_error);
    EXPECT_TRUE(memory->Written().empty());
}

TEST_F(ProtocolTest, FirstGenerationProbe)
{
    auto p = Make<TAdapterTesterProtocol>(0xC2, 0xD2, 4);
    struct Case {
        Bytes reply;
        bool ok;
        bool error;
        Bytes buffer;
    };
    // Each case is a reply, whether the read succeeds, the error flag, and the buffer afterwards.
    // Failures zero the whole buffer. A four-byte error frame read into a six-byte buffer leaves
    // the last two bytes zero. Leading junk fails because no skip is allowed.
    const std::vector<Case> cases = {
        {{0xD2, 0x11, 0x22, 0x05}, true, false, {0xD2, 0x11, 0x22, 0x05}},
        {{0xD2, 0x11, 0x22, 0x06}, false, false, {0, 0, 0, 0}},
        {{0xD2, 0xEE, 0x00, 0xC0}, true, true, {0xD2, 0xEE, 0x00, 0xC0}},
        {{0xD2, 0x11}, false, false, {0, 0, 0, 0}},
        {{0x00, 0xD2, 0x11, 0x22, 0x05}, false, false, {0, 0, 0, 0}},
        {{}, false, false, {0, 0, 0, 0}},
        // A longer answer, and the short error frame that may stand in for it.
        {{0xD2, 0x11, 0x22, 0x33, 0x44, 0x7C}, true, false, {0xD2, 0x11, 0x22, 0x33, 0x44, 0x7C}},
        {{0xD2, 0xEE, 0x00, 0xC0}, true, true, {0xD2, 0xEE, 0x00, 0xC0, 0, 0}},
        {{0xD2, 0xEE, 0x00, 0xC1}, false, true, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        memory->ClearWritten();
        reports.clear();
        answers = {c.reply};
        Bytes request{0xC2, 0x01, 0x01, 0x00};
        uint32_t written = 0;
        ASSERT_TRUE(p->WriteData(std::span<uint8_t>(request), 3, 4, written));
        EXPECT_EQ(written, 5u);
        EXPECT_EQ(memory->Written(), (Bytes{0xC2, 0x01, 0x01, 0x6B, 0x87}));
        // The buffer is prefilled with 0xAA so the test can see that every byte was overwritten,
        // with the answer or with zeros.
        Bytes buffer(c.buffer.size(), 0xAA);
        bool error = false;
        EXPECT_EQ(p->ReadDataWithControl(std::span<uint8_t>(buffer), static_cast<uint32_t>(buffer.size()), error),
                  c.ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(buffer, c.buffer);
        EXPECT_EQ(reports, std::vector<bool>{c.ok});
        port.ClearBuffer(cbRxOnly);
    }
}

TEST_F(ProtocolTest, KestaWriteStoresTheSum)
{
    auto p = Make<TKestaProtocol>(0xC2, 0xD2, 4);
    Bytes request{0xC2, 0x01, 0x01, 0x00};
    uint32_t written = 0;
    EXPECT_TRUE(p->WriteData(std::span<uint8_t>(request), 3, 4, written));
    // No read follows this write, so the hold it took is given back here for TearDown.
    port.ReleaseLock();
    EXPECT_EQ(memory->Written(), (Bytes{0xC2, 0x01, 0x01, 0xC4}));
    Bytes tesk{0xC3, 0x04, 0x01, 0x00};
    // The fixed-length framing rejects a full exchange as a programming error.
    EXPECT_THROW(p->SendAndReceive(tesk, 4, written, answer, isErrorFrame), std::logic_error);
}

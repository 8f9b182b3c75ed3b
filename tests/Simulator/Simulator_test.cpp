/*
 * Tests the simulator's request framing, the controller, adapter, v1 adapter and bootloader
 * answers, the line's frame search, injected faults, text control lines, and the pseudo-terminal
 * that carries all of it to a real device path. Most tests build a fresh Simulator, send frames
 * through Exchange or Receive, and check the answers' lengths, header bytes and trailing sums.
 * Faults, the partial-frame buffer, the request log and a held answer are kept inside the
 * Simulator between calls, so the order of calls within a test matters. The pseudo-terminal tests
 * open the device end as a client program would, raw at 9600 baud, and talk to it with plain write
 * and poll/read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "Link/Crc16.h"
#include "Simulator/SimControl.h"
#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"

using namespace tesk;
using namespace tesk::sim;

namespace {

// Builds a request for command in the given framing and passes it to Exchange; the result is
// whatever the simulator sent back, empty when nothing answered.
Bytes Ask(Simulator& sim, const Framing& framing, uint8_t command, Bytes payload = {})
{
    return sim.Exchange(BuildRequest(framing, command, payload));
}

// True when the last byte equals Sum8 over every byte before it; frames shorter than two bytes
// fail, so an empty answer never passes.
bool SumOk(const Bytes& frame)
{
    return frame.size() >= 2 && Sum8(std::span(frame).first(frame.size() - 1)) == frame.back();
}

} // namespace

TEST(SimFraming, RequestsAreTheExampleFrames)
{
    // Worked example for the controller frame: header 0xC3, total length 4, command 1, then the
    // sum 0xC3 + 0x04 + 0x01 = 0xC8. The adapter frame for the same command is one byte longer,
    // with length 5 and a two-byte trailer.
    EXPECT_EQ(BuildRequest(ControllerFraming(), 1), (Bytes{0xC3, 0x04, 0x01, 0xC8}));
    EXPECT_EQ(BuildRequest(AdapterFraming(), 1), (Bytes{0xC4, 0x05, 0x01, 0x15, 0xE3}));
    EXPECT_EQ(BuildRequest(AdapterV1Framing(), 1, Bytes{0x01}), (Bytes{0xC2, 0x01, 0x01, 0x6B, 0x87}));
}

TEST(SimFraming, ParseNeverReadsPastTheBuffer)
{
    const Framing f = ControllerFraming();
    // A lone header, or a length byte promising more bytes than have arrived (0x08 with three
    // present), is Incomplete and leaves the parser waiting; a length below the smallest frame or
    // a wrong sum is Invalid.
    EXPECT_EQ(ParseRequest(f, Bytes{0xC3}).status, ParseStatus::Incomplete);
    EXPECT_EQ(ParseRequest(f, Bytes{0xC3, 0x08, 0x01}).status, ParseStatus::Incomplete);
    EXPECT_EQ(ParseRequest(f, Bytes{0xC3, 0x02, 0x01}).status, ParseStatus::Invalid);  // length too small
    EXPECT_EQ(ParseRequest(f, Bytes{0xC3, 0x04, 0x01, 0xC9}).status, ParseStatus::Invalid);  // sum
    // Changing only the last byte of the adapter's two-byte trailer is enough to make the frame
    // Invalid.
    EXPECT_EQ(ParseRequest(AdapterFraming(), Bytes{0xC4, 0x05, 0x01, 0x15, 0xE4}).status, ParseStatus::Invalid);
}

TEST(SimController, IdentityAnswersGrowWithTheRelease)
{
    struct Case {
        char release;
        size_t testLength;
        size_t infoLength;
    };
    // Each case gives a release letter and the expected total lengths of the test (command 1) and
    // information (command 2) answers: A has the short 7-byte test answer, D and E a 73-byte
    // information answer, F and 'k' 74.
    for (const Case& c : {Case{'A', 7, 68}, Case{'B', 16, 68}, Case{'C', 16, 68}, Case{'D', 16, 73},
                          Case{'E', 16, 73}, Case{'F', 16, 74}, Case{'k', 16, 74}}) {
        Simulator sim;
        sim.Controller().identity.release = c.release;
        const Bytes test = Ask(sim, ControllerFraming(), 1);
        const Bytes info = Ask(sim, ControllerFraming(), 2);
        SCOPED_TRACE(c.release);
        // The length byte at index 1 counts the whole frame, header and sum included; the test
        // answer echoes the release letter at index 4.
        ASSERT_EQ(test.size(), c.testLength);
        EXPECT_EQ(test[0], 0xD3);
        EXPECT_EQ(test[1], c.testLength);
        EXPECT_EQ(test[4], static_cast<uint8_t>(c.release));
        EXPECT_TRUE(SumOk(test));
        ASSERT_EQ(info.size(), c.infoLength);
        EXPECT_EQ(info[1], c.infoLength);
        EXPECT_TRUE(SumOk(info));
    }
}

TEST(SimController, InformationAnswerCarriesTheIdentityRecord)
{
    Simulator sim;
    SimIdentity& id = sim.Controller().identity;
    id.mainVersion = 0x40;
    id.release = 'F';
    id.serialNumber = 0x01020304;
    id.appDate = "Oct 26 2020";
    id.productionDay = 31;
    id.noPetrolAdd = 1;
    // The information answer puts fields at fixed offsets: main version at 5, release at 6, the
    // 11-character application date at 16 through 26, the serial number at 56 to 59, the
    // production day at 62 and noPetrolAdd at 72.
    const Bytes info = Ask(sim, ControllerFraming(), 2);
    ASSERT_EQ(info.size(), 74u);
    EXPECT_EQ(info[3], 99);
    EXPECT_EQ(info[5], 0x40);
    EXPECT_EQ(info[6], 'F');
    EXPECT_EQ(std::string(info.begin() + 16, info.begin() + 27), "Oct 26 2020");
    // The serial number 0x01020304 comes out most significant byte first.
    EXPECT_EQ((Bytes{info[56], info[57], info[58], info[59]}), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(info[62], 31);
    EXPECT_EQ(info[72], 1);
}

TEST(SimAdapter, AnswersOnlyCrcRequestsWhenPresent)
{
    Simulator sim;
    // The adapter is absent by default, and its requests then get no answer at all, not an error
    // frame.
    EXPECT_TRUE(Ask(sim, AdapterFraming(), 1).empty());
    sim.Adapter().present = true;
    const Bytes test = Ask(sim, AdapterFraming(), 1);
    ASSERT_EQ(test.size(), 16u);
    EXPECT_EQ(test[0], 0xD4);
    EXPECT_EQ(test[6], 98);
    EXPECT_TRUE(SumOk(test));
    // A request with an 8-bit sum instead of the CRC is not the adapter's.
    EXPECT_TRUE(sim.Exchange(Bytes{0xC4, 0x04, 0x01, 0xC9}).empty());
    // Information answer length by adapter release: A gives 68, B 73, C 74.
    for (auto [release, length] : {std::pair{'A', 68u}, {'B', 73u}, {'C', 74u}}) {
        sim.Adapter().identity.release = release;
        EXPECT_EQ(Ask(sim, AdapterFraming(), 2).size(), length) << release;
    }
}

TEST(SimAdapterV1, AnswersTheProbeWithFourBytes)
{
    Simulator sim;
    sim.AdapterV1().present = true;
    // The v1 adapter answers the probe with a fixed four-byte frame; an ErrorFrame fault replaces
    // it with its error form, 0xEE in the second byte.
    EXPECT_EQ(sim.Exchange(Bytes{0xC2, 0x01, 0x01, 0x6B, 0x87}), (Bytes{0xD2, 0x11, 0x22, 0x05}));
    sim.InjectFault({FaultKind::ErrorFrame});
    EXPECT_EQ(sim.Exchange(Bytes{0xC2, 0x01, 0x01, 0x6B, 0x87}), (Bytes{0xD2, 0xEE, 0x01, 0xC1}));
}

TEST(SimBootloader, ApplicationAndBootloaderTakeTurns)
{
    Simulator sim;
    // A fresh simulator runs the application, so bootloader requests go unanswered. Controller
    // command 3 is acknowledged with 0xA5 and moves it into the bootloader, where controller
    // requests go silent until bootloader command 3 brings the application back.
    EXPECT_TRUE(Ask(sim, BootloaderFraming(), 1).empty());
    EXPECT_EQ(Ask(sim, ControllerFraming(), 3), (BuildAnswer(ControllerFraming(), 3, Bytes{0xA5})));
    EXPECT_TRUE(Ask(sim, ControllerFraming(), 1).empty());
    const Bytes test = Ask(sim, BootloaderFraming(), 1);
    EXPECT_EQ(test, BuildAnswer(BootloaderFraming(), 1, Bytes{7, 6, 99}));
    EXPECT_EQ(Ask(sim, BootloaderFraming(), 3), (BuildAnswer(BootloaderFraming(), 3, Bytes{0xA5})));
    EXPECT_EQ(Ask(sim, ControllerFraming(), 1).size(), 16u);
}

TEST(SimBootloader, InformationAnswerGrowsWithTheBootloaderVersion)
{
    struct Case {
        uint8_t main, release;
        size_t length;
    };
    // Cases are bootloader version main.release against the information answer length: 7.3 and 6.9
    // give 66, 7.4 and 8.2 give 70, 7.6 and 8.4 give 71.
    for (const Case& c : {Case{7, 3, 66}, Case{7, 4, 70}, Case{7, 6, 71}, Case{8, 2, 70}, Case{8, 4, 71},
                          Case{6, 9, 66}}) {
        Simulator sim;
        sim.Controller().inBootloader = true;
        sim.Controller().identity.bootMainVersion = c.main;
        sim.Controller().identity.bootReleaseVersion = c.release;
        const Bytes info = Ask(sim, BootloaderFraming(), 2);
        EXPECT_EQ(info.size(), c.length) << int(c.main) << "." << int(c.release);
        EXPECT_TRUE(SumOk(info));
    }
}

TEST(SimLine, FindsRequestsAmongJunkAndAcrossChunks)
{
    Simulator sim;
    // Leading bytes that do not start a request are skipped. The chunk ends on the request header
    // 0xC3, which is kept as a partial frame; the next chunks add the length, the command and the
    // sum 0xC8 that completes it.
    EXPECT_TRUE(sim.Receive(Bytes{0x00, 0xD3, 0x55, 0xC3}).empty());
    EXPECT_TRUE(sim.HasPartial());
    EXPECT_TRUE(sim.Receive(Bytes{0x04, 0x01}).empty());
    EXPECT_EQ(sim.Receive(Bytes{0xC8}).at(0).bytes.size(), 16u);
    EXPECT_FALSE(sim.HasPartial());
    // A pause ends a frame that never completed.
    EXPECT_TRUE(sim.Exchange(Bytes{0xC3, 0x30, 0x01}).empty());
    // HasPartial is false, so Exchange dropped the unfinished frame instead of keeping it for the
    // next call.
    EXPECT_FALSE(sim.HasPartial());
    // A damaged request is dropped; the good one behind it is answered.
    EXPECT_EQ(sim.Exchange(Bytes{0xC3, 0x04, 0x01, 0x00, 0xC3, 0x04, 0x01, 0xC8}).size(), 16u);
    EXPECT_EQ(sim.Requests().size(), 2u);
    sim.ClearRequests();
    // An unknown command gets an error frame naming it.
    EXPECT_EQ(Ask(sim, ControllerFraming(), 0x7F), BuildErrorFrame(ControllerFraming(), 0x7F, 0));
}

TEST(SimLine, FaultsChangeTheNextAnswersOnly)
{
    // The plain answer to command 1 from a fresh simulator, the reference every faulted answer is
    // compared with.
    const Bytes good = [] {
        Simulator s;
        return Ask(s, ControllerFraming(), 1);
    }();
    struct Case {
        Fault fault;
        std::function<void(const std::vector<Transmission>&)> check;
    };
    // Each case injects one fault, sends command 1 through Receive and checks the transmissions it
    // produced. The request that follows must get the good answer again, which shows the fault was
    // used up. The numbers after the kind are the count and a size or delay: 51 junk bytes, 700
    // ms, 3 bytes cut.
    const std::vector<Case> cases = {
        {{FaultKind::Junk, 1, 51},
         [&](auto& t) {
             ASSERT_EQ(t.size(), 1u);
             ASSERT_EQ(t[0].bytes.size(), 51 + good.size());
             // None of the 51 junk bytes is the answer header 0xD3, and the real answer follows
             // them unchanged.
             EXPECT_EQ(std::count(t[0].bytes.begin(), t[0].bytes.begin() + 51, 0xD3), 0);
             EXPECT_TRUE(std::equal(good.begin(), good.end(), t[0].bytes.begin() + 51));
         }},
        {{FaultKind::BadCheck},
         [&](auto& t) {
             ASSERT_EQ(t.size(), 1u);
             EXPECT_FALSE(SumOk(t[0].bytes));
             // BadCheck keeps every byte but the last, so only the sum is wrong.
             EXPECT_TRUE(std::equal(good.begin(), good.end() - 1, t[0].bytes.begin()));
         }},
        {{FaultKind::ErrorFrame}, [&](auto& t) { EXPECT_EQ(t.at(0).bytes, (Bytes{0xD3, 6, 0xEE, 1, 0, 0xC8})); }},
        {{FaultKind::OtherCommand},
         [&](auto& t) {
             // OtherCommand answers as if for command 2, with a sum that is still valid.
             EXPECT_EQ(t.at(0).bytes[2], 2);
             EXPECT_TRUE(SumOk(t.at(0).bytes));
         }},
        {{FaultKind::NoAnswer}, [&](auto& t) { EXPECT_TRUE(t.empty()); }},
        {{FaultKind::LateAnswer, 1, 700},
         [&](auto& t) {
             // LateAnswer keeps the bytes unchanged and marks a 700 ms delay for the sender.
             EXPECT_EQ(t.at(0).delayMs, 700);
             EXPECT_EQ(t.at(0).bytes, good);
         }},
        {{FaultKind::CloseLine}, [&](auto& t) { EXPECT_TRUE(t.at(0).closeLine); }},
        // A whole frame, only shorter: length byte and sum follow the cut.
        {{FaultKind::ShortAnswer, 1, 3},
         [&](auto& t) {
             // With a cut of 3, the 16-byte answer becomes 13 bytes: the length byte is rewritten
             // to 13, the sum is recomputed, and the bytes between them are the original's.
             ASSERT_EQ(t.at(0).bytes.size(), good.size() - 3);
             EXPECT_EQ(t[0].bytes[1], good.size() - 3);
             EXPECT_TRUE(SumOk(t[0].bytes));
             EXPECT_TRUE(std::equal(t[0].bytes.begin() + 2, t[0].bytes.end() - 1, good.begin() + 2));
         }},
    };
    for (const Case& c : cases) {
        Simulator sim;
        sim.InjectFault(c.fault);
        c.check(sim.Receive(BuildRequest(ControllerFraming(), 1)));
        EXPECT_EQ(Ask(sim, ControllerFraming(), 1), good);
    }
}

TEST(SimLine, FaultsFilterByDeviceCommandAndCount)
{
    Simulator sim;
    sim.Adapter().present = true;
    // Fault fields here are NoAnswer, count 2, no value, device header 0xC4 and command 2. Only
    // the adapter's command 2 is silenced, twice, and the third request is answered again.
    sim.InjectFault({FaultKind::NoAnswer, 2, 0, 0xC4, 2});
    EXPECT_FALSE(Ask(sim, ControllerFraming(), 2).empty());
    EXPECT_FALSE(Ask(sim, AdapterFraming(), 1).empty());
    EXPECT_TRUE(Ask(sim, AdapterFraming(), 2).empty());
    EXPECT_TRUE(Ask(sim, AdapterFraming(), 2).empty());
    EXPECT_FALSE(Ask(sim, AdapterFraming(), 2).empty());
    // A count of -1 keeps the fault active on every request until ClearFaults removes it.
    sim.InjectFault({FaultKind::NoAnswer, -1});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Ask(sim, ControllerFraming(), 1).empty());
    sim.ClearFaults();
    EXPECT_FALSE(Ask(sim, ControllerFraming(), 1).empty());
}

TEST(SimControl, LinesSteerTheSimulator)
{
    Simulator sim;
    std::string reply;
    // On failure ApplyControlLine returns false and puts the reason in reply. Setting release A
    // makes the test answer 7 bytes, as in the release table.
    EXPECT_TRUE(ApplyControlLine(sim, nullptr, "release controller A", reply));
    EXPECT_EQ(Ask(sim, ControllerFraming(), 1).size(), 7u);
    EXPECT_TRUE(ApplyControlLine(sim, nullptr, "present adapter 1", reply));
    EXPECT_EQ(Ask(sim, AdapterFraming(), 1).size(), 16u);
    // "fault none 1" drops the next answer.
    EXPECT_TRUE(ApplyControlLine(sim, nullptr, "fault none 1", reply));
    EXPECT_TRUE(Ask(sim, ControllerFraming(), 1).empty());
    // "fault short 1 2" cuts the next answer, here the adapter's, by two bytes: 16 becomes 14.
    EXPECT_TRUE(ApplyControlLine(sim, nullptr, "fault short 1 2", reply));
    EXPECT_EQ(Ask(sim, AdapterFraming(), 1).size(), 14u);
    EXPECT_FALSE(ApplyControlLine(sim, nullptr, "fault sideways", reply));
    EXPECT_EQ(reply, "unknown fault: sideways");
    EXPECT_FALSE(ApplyControlLine(sim, nullptr, "release toaster B", reply));
}

TEST(SimControl, IdentityFieldsAreSetFromText)
{
    Simulator sim;
    std::string reply;
    // "version 3.2" is stored as 0x32, the major number in the high nibble and the minor in the
    // low. "boot 8.4" splits into main 8 and release 4, and serial accepts the full 32-bit range.
    for (const char* line : {"identity controller version 3.2", "identity controller apptype 4",
                             "identity controller cylinders 6", "identity controller boot 8.4",
                             "identity controller serial 4294967295", "identity adapter release C"})
        EXPECT_TRUE(ApplyControlLine(sim, nullptr, line, reply)) << line << ": " << reply;
    const SimIdentity& id = sim.Controller().identity;
    EXPECT_EQ(id.mainVersion, 0x32);
    EXPECT_EQ(id.applicationType, 4);
    EXPECT_EQ(id.cylinders, 6);
    EXPECT_EQ(id.bootMainVersion, 8);
    EXPECT_EQ(id.bootReleaseVersion, 4);
    EXPECT_EQ(id.serialNumber, 0xFFFFFFFFu);
    EXPECT_EQ(sim.Adapter().identity.release, 'C');

    // A value that does not fit its field changes nothing and says why.
    struct Case {
        const char* line;
        const char* reply;
    };
    // Rejected values: a major version of 16 does not fit the nibble, 256 does not fit the apptype
    // byte, cylinders cannot be negative, boot needs a dotted pair, and release takes a single
    // letter. Each reply names the field and quotes the value.
    for (const Case& c : {Case{"identity controller version 16.0", "bad value for version: \"16.0\""},
                          Case{"identity controller apptype 256", "bad value for apptype: \"256\""},
                          Case{"identity controller cylinders -1", "bad value for cylinders: \"-1\""},
                          Case{"identity controller boot 8", "bad value for boot: \"8\""},
                          Case{"identity controller release KK", "bad value for release: \"KK\""},
                          Case{"release controller", "missing value"},
                          Case{"identity controller colour red", "unknown identity field: colour"},
                          Case{"identity toaster release B", "unknown device: toaster"}}) {
        EXPECT_FALSE(ApplyControlLine(sim, nullptr, c.line, reply)) << c.line;
        EXPECT_EQ(reply, c.reply);
    }
    // The failed lines leave the earlier values in place, and release still reads 'K', untouched
    // by "KK".
    EXPECT_EQ(id.mainVersion, 0x32);
    EXPECT_EQ(id.applicationType, 4);
    EXPECT_EQ(id.release, 'K');
}

// ---- over a real pseudo-terminal

namespace {

// Opens the device end without making it the controlling terminal. cfmakeraw turns off echo and
// line editing so bytes pass unchanged, and the speed is set to 9600. fd stays -1 when the open
// fails, and the destructor closes only a valid fd.
struct SlaveFd {
    int fd = -1;
    explicit SlaveFd(const std::string& path)
    {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (fd >= 0) {
            termios tio{};
            tcgetattr(fd, &tio);
            cfmakeraw(&tio);
            cfsetspeed(&tio, B9600);
            tcsetattr(fd, TCSANOW, &tio);
        }
    }
    ~SlaveFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Reads until count bytes came or timeoutMs passed without a byte; -1 after a hang-up.
    Bytes Read(size_t count, int timeoutMs, bool* hungUp = nullptr) const
    {
        Bytes out;
        // poll waits up to timeoutMs for each next byte, so the whole read can take longer than
        // timeoutMs. A read of zero or fewer bytes after poll reported data is taken as the
        // hang-up. Each read asks only for the bytes still missing.
        while (out.size() < count) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, timeoutMs) <= 0)
                break;
            uint8_t b[256];
            const ssize_t n = ::read(fd, b, std::min(sizeof b, count - out.size()));
            if (n <= 0) {
                if (hungUp)
                    *hungUp = true;
                break;
            }
            out.insert(out.end(), b, b + n);
        }
        return out;
    }
};

} // namespace

TEST(SimPtyIntegration, AnswersOverThePseudoTerminal)
{
    Simulator sim;
    SimPty pty(sim);
    pty.Start();
    SlaveFd port(pty.DevicePath());
    ASSERT_GE(port.fd, 0);
    const Bytes request = BuildRequest(ControllerFraming(), 2);
    ASSERT_EQ(::write(port.fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    // The 74 bytes are the information answer of the default identity.
    EXPECT_EQ(port.Read(74, 2000).size(), 74u);
    // LineBaud reports the speed the client set on its end, here 9600 from SlaveFd.
    EXPECT_EQ(pty.LineBaud(), 9600u);

    // Paced bytes take the time of the speed the program sets on the line, or of the one given.
    pty.SetPacing(true);
    // ByteTime counts ten bit times per byte: 10,000,000,000 ns / 9600 = 1,041,666 ns.
    EXPECT_EQ(pty.ByteTime(), std::chrono::nanoseconds(10'000'000'000LL / 9600));
    termios tio{};
    ASSERT_EQ(tcgetattr(port.fd, &tio), 0);
    // A speed change on the client end shows up in LineBaud and ByteTime: 57600 gives 173,611 ns
    // per byte.
    cfsetspeed(&tio, B57600);
    ASSERT_EQ(tcsetattr(port.fd, TCSANOW, &tio), 0);
    EXPECT_EQ(pty.LineBaud(), 57600u);
    EXPECT_EQ(pty.ByteTime(), std::chrono::nanoseconds(10'000'000'000LL / 57600));
    ASSERT_EQ(::write(port.fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    EXPECT_EQ(port.Read(74, 2000).size(), 74u);
    // A baud given to SetPacing takes the place of the line's speed: 19200 gives 520,833 ns.
    pty.SetPacing(true, 19200);
    EXPECT_EQ(pty.ByteTime(), std::chrono::nanoseconds(10'000'000'000LL / 19200));
}

TEST(SimPtyIntegration, ClosedLineHangsUpAndReopens)
{
    Simulator sim;
    SimPty pty(sim);
    pty.Start();
    {
        SlaveFd port(pty.DevicePath());
        // With CloseLine the simulator closes its side instead of answering, so the client reads
        // nothing and sees the hang-up.
        sim.InjectFault({FaultKind::CloseLine});
        const Bytes request = BuildRequest(ControllerFraming(), 1);
        ASSERT_EQ(::write(port.fd, request.data(), request.size()), 4);
        bool hungUp = false;
        EXPECT_TRUE(port.Read(16, 2000, &hungUp).empty());
        EXPECT_TRUE(hungUp);
    }
    // The line stays closed until Reopen; the new device path is asked for again before opening.
    EXPECT_FALSE(pty.LineOpen());
    pty.Reopen();
    SlaveFd port(pty.DevicePath());
    const Bytes request = BuildRequest(ControllerFraming(), 1);
    ASSERT_EQ(::write(port.fd, request.data(), request.size()), 4);
    EXPECT_EQ(port.Read(16, 2000).size(), 16u);
}

// A held answer leaves its request on the line until the test lets it go; a line stopped while it
// holds one stops (no release comes).
TEST(SimPtyIntegration, AHeldAnswerWaitsForItsRelease)
{
    Simulator sim;
    SimPty pty(sim);
    pty.Start();
    SlaveFd port(pty.DevicePath());
    const Bytes request = BuildRequest(ControllerFraming(), 1);
    // The first round holds an answer and then releases it; the second leaves one held and stops
    // the pseudo-terminal, after which AnswerHeld must read false without any release.
    for (int round = 0; round < 2; ++round) {
        sim.InjectFault({FaultKind::HeldAnswer});
        ASSERT_EQ(::write(port.fd, request.data(), request.size()), 4);
        // write returns before the simulator has read the request, so the test polls AnswerHeld
        // every 1 ms, for up to 30 s.
        for (int i = 0; !sim.AnswerHeld(); ++i) {
            ASSERT_LT(i, 30000) << "the answer was never held";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // While the answer is held, nothing arrives within 100 ms.
        EXPECT_TRUE(port.Read(16, 100).empty());
        if (round == 1) break;
        sim.ReleaseHeldAnswer();
        EXPECT_EQ(port.Read(16, 2000).size(), 16u);
        EXPECT_FALSE(sim.AnswerHeld());
    }
    pty.Stop();
    EXPECT_FALSE(sim.AnswerHeld());
}

// The line is settled only once every byte written has been answered, a held answer too: what a
// retried connection waits for, so that no late answer comes in after its purge.
TEST(SimPtyIntegration, SettledOnceAllWrittenIsAnswered)
{
    Simulator sim;
    SimPty pty(sim);
    pty.Start();
    SlaveFd port(pty.DevicePath());
    // With nothing written yet the line is settled at once.
    EXPECT_TRUE(pty.Settled());
    sim.InjectFault({FaultKind::HeldAnswer});
    const Bytes request = BuildRequest(ControllerFraming(), 1);
    ASSERT_EQ(::write(port.fd, request.data(), request.size()), 4);
    for (int i = 0; !sim.AnswerHeld(); ++i) {
        ASSERT_LT(i, 30000) << "the answer was never held";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The written request is still unanswered while its answer is held.
    EXPECT_FALSE(pty.Settled());
    sim.ReleaseHeldAnswer();
    // After the release the answer still has to be sent, so the test polls until Settled turns
    // true.
    for (int i = 0; !pty.Settled(); ++i) {
        ASSERT_LT(i, 30000) << "the line never settled";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(port.Read(16, 2000).size(), 16u);
    EXPECT_TRUE(pty.Settled());
}

TEST(SimPtyIntegration, LinkPathFollowsThePseudoTerminal)
{
    // The link is made in gtest's temporary directory.
    const std::string link = ::testing::TempDir() + "tesk-sim-link";
    Simulator sim;
    {
        SimPty pty(sim, link);
        pty.Start();
        // DevicePath returns the link rather than the pseudo-terminal's own name.
        EXPECT_EQ(pty.DevicePath(), link);
        SlaveFd port(link);
        ASSERT_GE(port.fd, 0);
        const Bytes request = BuildRequest(ControllerFraming(), 1);
        ASSERT_EQ(::write(port.fd, request.data(), request.size()), 4);
        EXPECT_EQ(port.Read(16, 2000).size(), 16u);

        // A closed line takes its link along, so that the stale pseudo-terminal number, which the
        // system may give to another program, is not opened through it; the reopened line is.
        sim.InjectFault({FaultKind::CloseLine});
        ASSERT_EQ(::write(port.fd, request.data(), request.size()), 4);
        bool hungUp = false;
        port.Read(16, 2000, &hungUp);
        ASSERT_TRUE(hungUp);
        EXPECT_FALSE(std::filesystem::is_symlink(link));
        pty.Reopen();
        SlaveFd again(link);
        ASSERT_GE(again.fd, 0);
        ASSERT_EQ(::write(again.fd, request.data(), request.size()), 4);
        EXPECT_EQ(again.Read(16, 2000).size(), 16u);
    }
    // Destroying the SimPty at the end of the block removed the link as well.
    EXPECT_NE(::access(link.c_str(), F_OK), 0);
}

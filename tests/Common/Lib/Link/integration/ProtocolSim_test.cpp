/*
 * Integration tests that drive protocol objects over a simulated serial line, whose simulator
 * answers requests and can inject faults. The fixture builds each protocol on the shared port,
 * records session errors and device-compatibility reports, and sends four-byte requests through
 * SendAndReceive. The tests cover identity answers from several devices, line faults recovered by
 * one repeat, error frames taken as answers, late answers and a closed line that fail without
 * hanging, and a paced line.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Link/AdapterProtocol.h"
#include "Device/DeviceIdentity.h"
#include "RecordingSessionErrors.h"
#include "SimLine.h"

using namespace tesk;
using namespace tesk::sim;
using namespace std::chrono_literals;

namespace {

class ProtocolSimTest : public ::testing::Test {
protected:
    // After each test the calling thread must hold the port's lock zero times, so a failing
    // exchange that left it held is caught here.
    void TearDown() override { EXPECT_EQ(line.port.LockHeldByCaller(), 0); }

    // Each compatibility report from the protocol is appended to reports, so a test can check what
    // every exchange reported.
    template <class P>
    std::unique_ptr<P> Make(uint8_t pc, uint8_t mk, uint8_t errLen = 6, uint8_t extra = 0)
    {
        auto p = std::make_unique<P>(line.port, pc, mk, 0xEE, errLen);
        p->SetPreambleDetectExtraBytes(extra);
        p->SetSessionErrors(&sink);
        p->SetSetDeviceCompatible([this](bool v) { reports.push_back(v); }, this);
        return p;
    }

    // The request is always four bytes, {start, 0x04, command, 0x00}. answer and isErrorFrame are
    // fixture fields that each call overwrites.
    bool Exchange(TBaseProtocol& p, uint8_t start, uint8_t command)
    {
        TCommandArray request{start, 0x04, command, 0x00};
        uint32_t written = 0;
        return p.SendAndReceive(request, 4, written, answer, isErrorFrame);
    }

    // The controller allows 50 extra preamble bytes, which the junk cases in
    // LineFaultsAreRecoveredByTheOneRepeat are measured against.
    std::unique_ptr<TTeskProtocol> Controller() { return Make<TTeskProtocol>(0xC3, 0xD3, 6, 50); }

    SimLine line;
    RecordingSessionErrors sink;
    std::vector<bool> reports;
    TAnswerArray answer;
    bool isErrorFrame = false;
};

} // namespace

TEST_F(ProtocolSimTest, IdentityOfEveryDevice)
{
    // Both adapters are marked present under the simulator's lock before any exchange, so each one
    // answers.
    line.sim.Locked([](Simulator& s) {
        s.Adapter().present = true;
        s.AdapterV1().present = true;
    });
    auto controller = Controller();
    ASSERT_TRUE(Exchange(*controller, 0xC3, 2));
    ASSERT_EQ(answer.size(), 74u);
    const auto record = ReadIdentityRecord(answer);
    ASSERT_TRUE(record);
    EXPECT_EQ(FormatAppFirmwareVersion(record->AppMainVersion, record->AppReleaseVersion,
                                       record->AppRevisionVersion, foFull),
              "4.0K r3");

    auto adapter = Make<TAdapterProtocol>(0xC4, 0xD4);
    ASSERT_TRUE(Exchange(*adapter, 0xC4, 1));
    EXPECT_EQ(answer.size(), 16u);
    EXPECT_EQ(answer[6], 98);

    // The probe is driven through WriteData and ReadDataWithControl directly, not through
    // Exchange.
    auto probe = Make<TAdapterTesterProtocol>(0xC2, 0xD2, 4);
    std::vector<uint8_t> request{0xC2, 0x01, 0x01, 0x00};
    std::vector<uint8_t> buffer(4);
    uint32_t written = 0;
    ASSERT_TRUE(probe->WriteData(std::span<uint8_t>(request), 3, 4, written));
    EXPECT_TRUE(probe->ReadDataWithControl(std::span<uint8_t>(buffer), 4, isErrorFrame));
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0xD2, 0x11, 0x22, 0x05}));

    // Into the bootloader and back.
    ASSERT_TRUE(Exchange(*controller, 0xC3, 3));
    EXPECT_EQ(answer[3], 0xA5);
    auto boot = Make<TTeskProtocol>(0xBE, 0xBF);
    ASSERT_TRUE(Exchange(*boot, 0xBE, 1));
    EXPECT_EQ(answer[3], 7);
    // A vector of reports.size() copies of true equals reports only if no exchange reported the
    // device incompatible.
    EXPECT_EQ(reports, std::vector<bool>(reports.size(), true));
    EXPECT_EQ(sink.repeats, 0);
}

TEST_F(ProtocolSimTest, LineFaultsAreRecoveredByTheOneRepeat)
{
    struct Case {
        Fault fault;
        int crcErrors;
        int repeats;
    };
    auto controller = Controller();
    // Junk of 50 bytes fits the controller's 50 extra preamble bytes and needs no repeat, while 51
    // costs one. A bad check counts one CRC error and one repeat.
    for (const Case& c : {Case{{FaultKind::Junk, 1, 50}, 0, 0}, Case{{FaultKind::Junk, 1, 51}, 0, 1},
                          Case{{FaultKind::BadCheck}, 1, 1}, Case{{FaultKind::OtherCommand}, 0, 1},
                          Case{{FaultKind::NoAnswer}, 0, 1}}) {
        // The sink is reset for each case, so the counts belong to that case alone.
        sink = {};
        reports.clear();
        line.sim.InjectFault(c.fault);
        EXPECT_TRUE(Exchange(*controller, 0xC3, 1)) << int(c.fault.kind);
        EXPECT_EQ(answer.size(), 16u);
        EXPECT_EQ(sink.crcErrors, c.crcErrors) << int(c.fault.kind);
        EXPECT_EQ(sink.repeats, c.repeats) << int(c.fault.kind);
    }
}

TEST_F(ProtocolSimTest, ErrorFrameIsAnAnswer)
{
    auto controller = Controller();
    line.sim.InjectFault({FaultKind::ErrorFrame});
    EXPECT_TRUE(Exchange(*controller, 0xC3, 2));
    EXPECT_TRUE(isErrorFrame);
    // The recorded frame holds mk (D3), errLen (06), 0xEE and the command (02).
    EXPECT_EQ(sink.errors, std::vector<std::string>{"ErrorFrame: [D3, 06, EE, 02, 00]"});
    EXPECT_EQ(sink.repeats, 0);
}

TEST_F(ProtocolSimTest, LateAnswerAndClosedLineFailWithoutHanging)
{
    auto controller = Controller();
    // With the repeat off, the late answer fails the single try instead of being retried.
    controller->SetRepeatCommandIfError(false);
    // Late past the line's time-out, which a slow (sanitizer) build stretches.
    line.sim.InjectFault({FaultKind::LateAnswer, 1, 600 * TESK_TIMEOUT_FACTOR});
    EXPECT_FALSE(Exchange(*controller, 0xC3, 1));
    EXPECT_EQ(reports, std::vector<bool>{false});

    // The late answer waits in front of the next one and is taken for it; the wait leaves a wide
    // margin so that a loaded machine still delivers it before the next request.
    std::this_thread::sleep_for(1500ms * TESK_TIMEOUT_FACTOR);
    EXPECT_TRUE(Exchange(*controller, 0xC3, 1));
    // The second request's own answer then trails behind: let it arrive and drop it, so the
    // closed line below is not answered by a stale frame.
    std::this_thread::sleep_for(300ms * TESK_TIMEOUT_FACTOR);
    // The receive buffer is emptied so that no stale answer is waiting when the closed-line fault
    // is injected.
    line.port.ClearBuffer(cbRxOnly);

    controller->SetRepeatCommandIfError(true);
    line.sim.InjectFault({FaultKind::CloseLine});
    reports.clear();
    // Even with the repeat on, a closed line fails, and the last report is false.
    EXPECT_FALSE(Exchange(*controller, 0xC3, 1));
    EXPECT_EQ(reports.back(), false);

    // Reopening both the pseudo-terminal and the port lets the same controller exchange again.
    line.pty.Reopen();
    line.OpenPort();
    EXPECT_TRUE(Exchange(*controller, 0xC3, 1));
}

TEST_F(ProtocolSimTest, PacedLineStillAnswers)
{
    // With pacing on, the full 74-byte identity answer still arrives.
    line.pty.SetPacing(true);
    auto controller = Controller();
    EXPECT_TRUE(Exchange(*controller, 0xC3, 2));
    EXPECT_EQ(answer.size(), 74u);
}

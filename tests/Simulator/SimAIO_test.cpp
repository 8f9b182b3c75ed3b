// The simulated analog in/out extension: who carries it, the release gate of its maps, its
// stored blocks and the outputs its actions and configuration drive.
#include <gtest/gtest.h>

#include <cmath>

#include "AIO/AIOBlocks.h"
#include "Simulator/SimAIO.h"
#include "Simulator/SimDevices.h"
#include "Simulator/Simulator.h"

using namespace tesk;
using namespace tesk::sim;

namespace {

// Each test gets its own Simulator; Ask frames a request the way the controller expects and
// returns the whole answer frame, header and trailing byte included.
struct SimAIOFixture : ::testing::Test {
    Simulator sim;
    SimAIO& aio() { return *sim.Controller().aio; }
    SimIdentity& id() { return sim.Controller().identity; }
    Bytes Ask(uint8_t code, Bytes payload = {}) { return sim.Exchange(BuildRequest(ControllerFraming(), code, payload)); }
    bool IsErrorFrame(const Bytes& answer) { return answer.size() == 6 && answer[2] == 0xEE; }
};

} // namespace

// The module answers only when the application type is 2, 3 or 4 and bit 1 (0x02) of the supported
// modules is set: 0x03 still has that bit, 0x01 does not.
TEST_F(SimAIOFixture, AnswersOnlyForApplicationTypes2To4WithModuleBit1) {
    struct Case {
        uint8_t applicationType;
        uint8_t supportedModules;
        bool answers;
    };
    const Case cases[] = {{1, 0x02, false}, {2, 0x02, true}, {3, 0x03, true}, {4, 0x02, true}, {5, 0x02, false},
                          {3, 0x01, false}};
    for (const Case& c : cases) {
        id().applicationType = c.applicationType;
        id().supportedModules = c.supportedModules;
        const Bytes answer = Ask(cmdAIOReadConfig);
        EXPECT_EQ(!IsErrorFrame(answer), c.answers) << int(c.applicationType) << " " << int(c.supportedModules);
        if (c.answers) {
            EXPECT_EQ(answer.size(), static_cast<size_t>(kAIOConfigFrameLength));
        }
    }
}

TEST_F(SimAIOFixture, MapsExistFromReleaseFAndWritesAreStored) {
    id().release = 'E';
    // Before release F every code from map 1's read to map 2's write is refused, whether sent with
    // a 66-byte payload (odd codes) or empty, so map 2 keeps its default.
    for (uint8_t code = cmdAIOReadLam1EmuRect; code <= cmdAIOWriteLam2EmuRect; ++code)
        EXPECT_TRUE(IsErrorFrame(Ask(code, code % 2 ? Bytes(66, 1) : Bytes{}))) << int(code);
    EXPECT_EQ(aio().rect[1], DefaultAIORectPayload(2));
    id().release = 'F';
    const Bytes map(66, 9);
    EXPECT_EQ(Ask(cmdAIOWriteLam2EmuRect, map).size(), static_cast<size_t>(kAIORectFrameLength));
    const Bytes read = Ask(cmdAIOReadLam2EmuRect);
    // Three header bytes and one trailing byte are stripped to compare the payload with the
    // written map.
    EXPECT_EQ(Bytes(read.begin() + 3, read.end() - 1), map);
    EXPECT_EQ(aio().rect[0], DefaultAIORectPayload(1));
    // A block of the wrong size is not stored.
    EXPECT_TRUE(IsErrorFrame(Ask(cmdAIOWriteConfig, Bytes(37, 1))));
    // Besides the error answer, the refused block leaves the stored configuration at its default.
    EXPECT_EQ(aio().config, DefaultAIOConfigPayload());
}

TEST_F(SimAIOFixture, ActionsAndEmulationDriveTheReadings) {
    // A fixed clock makes the inputs repeatable and equal to InputsAt(0.25).
    aio().clock = [] { return 0.25; };
    const auto readings = [&] {
        const Bytes a = Ask(cmdAIOGetReadings, Bytes(8, 0));
        return Bytes(a.begin() + 3, a.end() - 1);
    };
    Bytes r = readings();
    ASSERT_EQ(r.size(), 22u);
    // Readings are big-endian signed 16-bit millivolt words: input 1 at offset 4, input 4 at 10,
    // output 1 at 12, and pin flags in bytes 16 to 21.
    const auto word = [&r](size_t at) { return static_cast<int16_t>(r[at] << 8 | r[at + 1]); };
    const auto inputs = SimAIO::InputsAt(0.25);
    EXPECT_EQ(word(4), std::lround(inputs[0] * 1000));
    EXPECT_EQ(word(10), std::lround(inputs[3] * 1000));
    EXPECT_EQ(word(12), 0); // no emulation: output 1 idle
    for (uint8_t action : {doACT_AIO_SET_EMU_RELAY_PIN, doACT_AIO_SET_12Vout_PIN, doACT_AIO_SET_AIN4_PULLUP_PIN})
        EXPECT_EQ(Ask(cmdAIODoAction, {action})[3], action);
    // The start action carries two duty bytes; the second, 20, is what pwm2Duty must hold later.
    EXPECT_EQ(Ask(cmdAIODoAction, {doACT_AIO_START_XGATE_PWM_DUTY, 10, 20})[3], doACT_AIO_START_XGATE_PWM_DUTY);
    // Emulator 1 doubles its input: points (0, 0), (0.5, 1.0), (1.0, 2.0).
    Bytes& config = aio().config;
    config[8] = 1;
    const int mv[3][2] = {{0, 0}, {500, 1000}, {1000, 2000}};
    for (int p = 0; p < 3; ++p)
        for (int a = 0; a < 2; ++a) {
            // Each point is an input and output pair of big-endian millivolt words, four bytes per
            // point from offset 10: point 1's output of 1000 lands at bytes 16 and 17 as 0x03,
            // 0xE8.
            config[static_cast<size_t>(10 + 4 * p + 2 * a)] = static_cast<uint8_t>(mv[p][a] >> 8);
            config[static_cast<size_t>(11 + 4 * p + 2 * a)] = static_cast<uint8_t>(mv[p][a]);
        }
    r = readings();
    // Two millivolts of slack allow for rounding along the curve.
    EXPECT_NEAR(word(12), 2 * inputs[0] * 1000, 2);
    const Bytes pins(r.begin() + 16, r.end());
    EXPECT_EQ(pins, (Bytes{1, 1, 1, 1, 0, 1})); // 12 V, pull-up, relay, lambda 1, lambda 2, PWM
    EXPECT_EQ(aio().pwm2Duty, 20);
    Ask(cmdAIODoAction, {doACT_AIO_CLEAR_EMU_RELAY_PIN});
    Ask(cmdAIODoAction, {doACT_AIO_STOP_XGATE_PWM_DUTY});
    r = readings();
    // Clearing the relay and stopping the PWM return their flags, bytes 18 and 21, to zero.
    EXPECT_EQ(r[18], 0);
    EXPECT_EQ(r[21], 0);
}

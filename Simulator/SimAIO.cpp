/*
 * Simulates the analog extension. The constructor installs command handlers on the controller's
 * application device, each guarded by Present and, for the map commands, also by release F. The
 * stored configuration and map payloads are plain byte blocks that are read and written whole.
 * Readings are built on each request from the clock-driven inputs, the configured emulation curves
 * and the pin states that actions set. Fields are reached by name through the block descriptions,
 * with frame offsets converted to payload offsets.
 */
#include "Simulator/SimAIO.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>

#include "AIO/AIOBlocks.h"
#include "AIO/AIODevState.h"
#include "Link/AnswerReader.h"
#include "Simulator/SimDevices.h"

namespace tesk::sim {

namespace {

constexpr size_t kHeader = 3; // field offsets count from the start byte; payloads from the code

const TAIOField* Field(const TAIOBlock& block, const std::string& name) {
    for (const TAIOField& f : block.fields)
        if (f.name == name) return &f;
    return nullptr;
}

void Put(Bytes& payload, const TAIOBlock& block, const std::string& name, int64_t value) {
    const TAIOField* f = Field(block, name);
    // Unknown names and fields lying inside the header are skipped silently, leaving the payload's
    // bytes as they were.
    if (f && f->offset >= kHeader) PutBigEndian(payload, f->offset - kHeader, f->width, static_cast<uint32_t>(value));
}

int64_t Get(const Bytes& payload, const TAIOBlock& block, const std::string& name) {
    const TAIOField* f = Field(block, name);
    if (!f || f->offset < kHeader) return 0;
    const uint32_t raw = TAnswerReader(payload).BigEndian(f->offset - kHeader, f->width);
    // Two-byte fields are read as signed, so 0xFFFF gives -1; fields of other widths stay
    // unsigned.
    return f->width == 2 ? static_cast<int16_t>(raw) : static_cast<int64_t>(raw);
}

// A block's payload from a list's variables (their defaults, for a fresh list).
Bytes Payload(const TAIOBlock& block, const TVariableList& list) {
    Bytes frame(static_cast<size_t>(block.frameLength), 0);
    EncodeAIOBlock(block, frame, [&list](const TAIOField& f) { return list.FindVariable(f.name)->RawData(); });
    // Dropping the header and the frame's last byte leaves the payload as answers carry it after
    // the command code.
    return Bytes(frame.begin() + kHeader, frame.end() - 1);
}

int Millivolts(double volts) { return static_cast<int>(std::lround(volts * 1000)); }

} // namespace

Bytes DefaultAIOConfigPayload() { return Payload(AIOConfigBlock(), TDevStateAIO(nullptr)); }
Bytes DefaultAIORectPayload(int emulator) { return Payload(AIORectBlock(emulator), TDevStateAIO(nullptr)); }

SimAIO::SimAIO(SimController& controller)
    : config(DefaultAIOConfigPayload()), rect{DefaultAIORectPayload(1), DefaultAIORectPayload(2)},
      controller_(controller) {
    const auto start = std::chrono::steady_clock::now();
    clock = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

    SimDevice& app = controller.App();
    auto present = [this](auto handler, bool map) {
        return [this, handler, map](const Request& r) {
            // A controller without the extension, or a map command before release "F", is an
            // unknown command to the firmware.
            if (!Present() || (map && !controller_.identity.ReleaseAtLeast('F'))) return Reply::Error(r.command, 0);
            return handler(r);
        };
    };
    app.SetCommand(cmdAIODoAction, present([this](const Request& r) { return Action(r); }, false));
    app.SetCommand(cmdAIOGetReadings,
                   present([this](const Request& r) { return Reply::Answer(r.command, Readings()); }, false));
    app.SetCommand(cmdAIOReadConfig, present([this](const Request& r) { return Read(r, config); }, false));
    app.SetCommand(cmdAIOWriteConfig, present([this](const Request& r) { return Write(r, config); }, false));
    for (int e = 0; e < 2; ++e) {
        // Each emulator's read and write codes are adjacent: the read is at cmdAIOReadLam1EmuRect
        // plus 2 per emulator, and the write is one above it.
        const auto read = static_cast<uint8_t>(cmdAIOReadLam1EmuRect + 2 * e);
        app.SetCommand(read, present([this, e](const Request& r) { return Read(r, rect[static_cast<size_t>(e)]); }, true));
        app.SetCommand(static_cast<uint8_t>(read + 1),
                       present([this, e](const Request& r) { return Write(r, rect[static_cast<size_t>(e)]); }, true));
    }
}

bool SimAIO::Present() const {
    const SimIdentity& id = controller_.identity;
    return id.applicationType >= 2 && id.applicationType <= 4 && (id.supportedModules & 0x02) != 0;
}

std::array<double, 4> SimAIO::InputsAt(double t) {
    const double two_pi = 2 * std::numbers::pi;
    // The periods are 1.5 s, 1.7 s (with a phase of 1 rad) and 3 s. Inputs 3 and 4 mirror each
    // other about 2.5 V.
    return {0.5 + 0.4 * std::sin(two_pi * t / 1.5), 0.5 + 0.4 * std::sin(two_pi * t / 1.7 + 1.0),
            2.5 + 2.0 * std::sin(two_pi * t / 3.0), 2.5 - 2.0 * std::sin(two_pi * t / 3.0)};
}

double SimAIO::Emulated(int output, double input) const {
    const TAIOBlock& block = AIOConfigBlock();
    const std::string lam = "Lam" + std::to_string(output + 1);
    // Emulation type 0 means the output is off, and 0 V is returned.
    if (Get(config, block, lam + "EmulationType") == 0) return 0;
    double x[kAIOModelPoints], y[kAIOModelPoints];
    for (int p = 0; p < kAIOModelPoints; ++p) {
        const std::string point = lam + "EmuModelPoints_" + std::to_string(p) + "_";
        // Points are stored in millivolts, so 450 becomes 0.45 V.
        x[p] = Get(config, block, point + "X") / 1000.0;
        y[p] = Get(config, block, point + "Y") / 1000.0;
    }
    if (input <= x[0]) return y[0];
    for (int p = 1; p < kAIOModelPoints; ++p)
        if (input <= x[p]) return x[p] > x[p - 1] ? y[p - 1] + (y[p] - y[p - 1]) * (input - x[p - 1]) / (x[p] - x[p - 1]) : y[p];
    return y[kAIOModelPoints - 1];
}

Bytes SimAIO::Readings() const {
    const TAIOBlock& block = AIOReadingsBlock();
    // The buffer is the frame length less the header and one trailing byte, the same slice that
    // Payload returns.
    Bytes p(static_cast<size_t>(block.frameLength) - kHeader - 1, 0);
    const std::array<double, 4> inputs = InputsAt(clock());
    for (int i = 0; i < kAIOInputs; ++i) {
        const std::string n = std::to_string(i + 1);
        Put(p, block, "RealAnalogInput" + n, Millivolts(inputs[static_cast<size_t>(i)]));
        // The 8-bit converter value is 51 per volt after clamping to 0..5 V: 2.5 V gives 127.5,
        // which rounds to 128.
        Put(p, block, "AnalogInput" + n + "ATD", std::lround(std::clamp(inputs[static_cast<size_t>(i)], 0.0, 5.0) * 51));
    }
    bool emulating[2] = {};
    for (int o = 0; o < 2; ++o) {
        emulating[o] = Get(config, AIOConfigBlock(), "Lam" + std::to_string(o + 1) + "EmulationType") != 0;
        // Output o is fed from input o, so the two outputs follow inputs 1 and 2.
        Put(p, block, "RealAnalogOutput" + std::to_string(o + 1), Millivolts(Emulated(o, inputs[static_cast<size_t>(o)])));
    }
    Put(p, block, "Out12vPin", out12vPin);
    Put(p, block, "AnalogInput4PullUpPin", pullUpPin);
    Put(p, block, "AIORelayPin", relayPin);
    Put(p, block, "OutLambda1Pin", emulating[0] ? 1 : 0);
    Put(p, block, "OutLambda2Pin", emulating[1] ? 1 : 0);
    Put(p, block, "AIOhelper1", pwmRunning ? 1 : 0);
    return p;
}

Reply SimAIO::Action(const Request& r) {
    if (r.payload.empty()) return Reply::Error(r.command, 2);
    const uint8_t action = r.payload[0];
    // Each action code is logged before validation, so a rejected short PWM start is still
    // recorded.
    actions.push_back(action);
    switch (action) {
    case doACT_AIO_SET_EMU_RELAY_PIN: relayPin = 1; break;
    case doACT_AIO_CLEAR_EMU_RELAY_PIN: relayPin = 0; break;
    case doACT_AIO_SET_12Vout_PIN: out12vPin = 1; break;
    case doACT_AIO_CLEAR_12Vout_PIN: out12vPin = 0; break;
    case doACT_AIO_SET_AIN4_PULLUP_PIN: pullUpPin = 1; break;
    case doACT_AIO_CLEAR_AIN4_PULLUP_PIN: pullUpPin = 0; break;
    case doACT_AIO_START_XGATE_PWM_DUTY:
        // The PWM start needs both duty bytes after the code; otherwise error 2 is returned and
        // nothing changes.
        if (r.payload.size() < 3) return Reply::Error(r.command, 2);
        pwmRunning = true;
        pwm1Duty = r.payload[1];
        pwm2Duty = r.payload[2];
        break;
    case doACT_AIO_STOP_XGATE_PWM_DUTY: pwmRunning = false; break;
    default: break; // echoed, nothing done
    }
    return Reply::Answer(r.command, {action});
}

Reply SimAIO::Read(const Request& r, Bytes& stored) { return Reply::Answer(r.command, stored); }

Reply SimAIO::Write(const Request& r, Bytes& stored) {
    // The write is counted before the length check, so rejected writes also show in writes.
    ++writes[r.command];
    // A block of another length is not one the extension can store.
    if (r.payload.size() != stored.size()) return Reply::Error(r.command, 1);
    stored = r.payload;
    return Reply::Answer(r.command, stored);
}

} // namespace tesk::sim

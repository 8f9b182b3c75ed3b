/*
 * Simulates the car and the OBD function only when answers are requested. Each Answer call first
 * runs Advance, which moves the connection, read and clear states on by time elapsed since the
 * last action, and then builds the payload. Actions only set starting states and stamp
 * stateSince_, so their results appear one 0.3 s step later, on a later request. Readings,
 * extended readings and the freeze frame walk the shared field tables and write each field
 * big-endian in its declared size, skipping fields the firmware release lacks. Flags raised by
 * transitions are held in oneShot_ until the next readings answer reports and clears them.
 */
#include "Simulator/SimOBD.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "OBD/OBDDevState.h"

namespace tesk::sim {

namespace {

// How long the OBD function spends detecting, connecting, disconnecting, reading and clearing.
constexpr double kStepSeconds = 0.3;

// Writes the low size bytes of value, most significant first; PutBE(out, 0x1234, 2) appends 12 34.
void PutBE(Bytes& out, uint32_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * (size - 1 - i))));
}

// The car's supported PIDs: those the live readings carry.
Bytes DefaultSupportedPids()
{
    Bytes map(12, 0);
    for (int pid : {0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x14,
                    0x15, 0x1C, 0x1F, 0x20, 0x21, 0x24, 0x2E, 0x2F, 0x31, 0x33, 0x34, 0x3C, 0x40, 0x42, 0x43, 0x44,
                    0x45, 0x46, 0x47, 0x49, 0x4A, 0x4C, 0x52}) {
        // OBDPidBit gives the byte and mask of each PID in the twelve-byte map; every unlisted PID
        // stays 0.
        const TOBDPidBit bit = OBDPidBit(pid);
        map[static_cast<size_t>(bit.byteIndex)] |= bit.mask;
    }
    return map;
}

} // namespace

SimOBD::SimOBD()
    : supportedPids(DefaultSupportedPids()), freezeFrame(14, 0), config(TDevStateOBD::kConfigBlockLength, 0)
{
    const auto start = std::chrono::steady_clock::now();
    // The default clock counts seconds from construction; tests replace clock to step time by
    // hand.
    clock = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    // The OBD function's factory settings: the default allow map and adaptation limits.
    const uint8_t head[] = {0x27, 0xB0, 0x19, 0x80, 0x80, 0x00, 0x11, 0x00, 0, 8, 2, 0, 4, 0, 0, 4, 10, 0x04, 0xB0};
    // The fixed bytes fill the start of the block; byte 23 stays zero, so automatic clearing
    // starts switched off.
    std::copy(std::begin(head), std::end(head), config.begin());
    config[44] = 0x13; // 50 degrees
    config[45] = 0x88;
}

// The state machine moves on when the program looks, as the function's own timers would have.
void SimOBD::Advance()
{
    const double t = clock();
    const bool due = t - stateSince_ >= kStepSeconds;
    const bool connected = actionMain == 4 || actionMain == 5;
    // Losing ignition while connected takes effect at once, without waiting for a step;
    // wasConnected_ lets restored ignition resume to state 4 without a new connect.
    if (connected && !ignition) {
        actionMain = 16; // disconnected: the car stopped answering
        wasConnected_ = true;
        RaiseFlag(kOBDFlagConnectionBroken);
        stateSince_ = t;
        return;
    }
    if (wasConnected_ && ignition && actionMain == 16) {
        actionMain = 4;
        wasConnected_ = false;
        RaiseFlag(kOBDFlagConnectionResumed);
        return;
    }
    // Everything below waits 0.3 s from stateSince_: a connect at t = 1.0 completes on the first
    // Answer at t >= 1.3.
    if (!due) return;
    switch (actionMain) {
    case 24: // detecting: found when the car answers
        // Detection ends after one step either way, 8 with ignition and 9 without, and the main
        // state returns to idle.
        actionDetect = ignition ? 8 : 9;
        if (ignition) actualProtocol = carProtocol;
        actionMain = 1;
        break;
    case 2: // connecting
        // Succeeds only with ignition on and either no wanted protocol (0) or the car's own;
        // otherwise state 23 with 4 init errors.
        if (ignition && (wantedProtocol_ == 0 || wantedProtocol_ == carProtocol)) {
            actualProtocol = carProtocol;
            actionMain = 4;
            actionConnecting = 1;
            initErrors = 0;
        } else {
            actionMain = 23;
            initErrors = 4;
        }
        break;
    case 6: actionMain = 15; break;
    default: break;
    }
    // Reads and clearings share stateSince_ with the main state, so any later action restarts
    // their step too.
    if (stateRead == 2) {
        stateRead = 3;
        RaiseFlag(kOBDFlagReadErrorsFinished);
    }
    if (stateClear == 2) FinishClearing();
}

// A car clears its codes only with the engine stopped and the ignition on.
void SimOBD::FinishClearing()
{
    // Not connected gives 5, engine running gives 6, otherwise 4 with both tables and the freeze
    // frame zeroed; the finished flag is raised in every case.
    const bool connected = actionMain == 4 || actionMain == 5;
    if (!connected) {
        stateClear = 5;
    } else if (engineRunning) {
        stateClear = 6;
    } else {
        stateClear = 4; // finished, all cleared
        for (uint16_t& c : recordedCodes) c = 0;
        for (uint16_t& c : pendingCodes) c = 0;
        std::fill(freezeFrame.begin(), freezeFrame.end(), 0);
    }
    RaiseFlag(kOBDFlagClearErrorsFinished);
}

void SimOBD::SetTroubleCode(uint16_t code)
{
    // A code already present is not added twice; otherwise it takes the first zero slot, and a
    // table with no zero slot leaves it out.
    const auto add = [code](uint16_t(&table)[7]) {
        for (uint16_t& c : table) {
            if (c == code) return;
            if (c == 0) {
                c = code;
                return;
            }
        }
    };
    add(pendingCodes);
    add(recordedCodes);
    // A non-zero first code word means a frame is stored, and it stays until a clearing zeroes it.
    if (freezeFrame[0] || freezeFrame[1]) return;
    // The frame's fields are the live readings of the same names at this moment.
    const double t = clock();
    Bytes frame;
    // Fields are taken in table order. Each field's value is the live reading named OBD plus its
    // suffix, and the two fuel-system fields map to their longer reading names.
    for (const TOBDField& f : OBDErrorsFields()) {
        std::string_view n = f.name;
        if (!n.starts_with("OBDFreezeFrame_0_")) continue;
        n.remove_prefix(std::string_view("OBDFreezeFrame_0_").size());
        uint32_t raw = 0;
        if (n == "ErrorCode") raw = code;
        else if (n == "FuelSysStatB1") raw = RawOf("OBDFuelSystemStatusB1", t);
        else if (n == "FuelSysStatB2") raw = RawOf("OBDFuelSystemStatusB2", t);
        else raw = RawOf(("OBD" + std::string(n)).c_str(), t);
        PutBE(frame, raw, f.size);
    }
    // The frame's length becomes the sum of those field sizes.
    freezeFrame = frame;
}

Bytes SimOBD::DebugState()
{
    const bool connected = actionMain == 4 || actionMain == 5;
    Bytes out(104, 0);
    if (connected)
        for (size_t j = 0; j < 4; ++j) out[j] = supportedPids[j]; // controller 0's PIDs 01-20
    out[12] = 0x10;                                                // ISO/KWP address of controller 0
    out[15] = 0xFD;                                                // CAN identifier 0x7E8
    out[27] = 0x33;
    out[30] = 0x10;
    out[32] = 1;
    out[33] = 0xFD;
    out[37] = 0x18;
    out[38] = 0xDB;
    out[39] = 0x33;
    out[40] = 0xF1;
    out[43] = 12;              // live command size
    // Wraps after 255; each call reports a new value.
    out[44] = ++liveCounter_;
    out[45] = 2;
    out[46] = 0x1C;            // last request: mode 1, PID 0x0C
    out[52] = 1;               // functional addressing
    out[55] = connected ? 1 : 0;
    const uint8_t live[] = {0x06, 0x07, 0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x04, 0x05, 0x0E, 0x0F, 0x11};
    std::copy(std::begin(live), std::end(live), out.begin() + 57);
    return out;
}

uint32_t SimOBD::RawOf(const char* name, double t) const
{
    // Engine speed swings between idle and part load; the rest follows it.
    const double load = engineRunning ? (1 + std::sin(t / 2.0)) / 2 : 0;
    const double rpmNow = engineRunning ? 800 + 2200 * load : 0;
    const auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
    if (is("OBDRPM")) return static_cast<uint32_t>(rpmNow * 4);
    if (is("OBDSpeed")) return static_cast<uint32_t>(60 * load);
    if (is("OBDLoad") || is("OBDAbslThrottlePos")) return static_cast<uint32_t>(20 + 200 * load);
    // Rises from 60 by one per second and stops at 130.
    if (is("OBDCoolantTemp")) return static_cast<uint32_t>(40 + std::min(90.0, 20 + t));
    if (is("OBDIntakeAirTemp")) return 40 + 25;
    if (is("OBDMAP")) return static_cast<uint32_t>(30 + 60 * load);
    if (is("OBDTimingAdvance")) return static_cast<uint32_t>(128 + 20 * load);
    if (is("OBDMAF")) return static_cast<uint32_t>(300 + 3000 * load);
    if (is("OBDStFtB1") || is("OBDStFtB2")) return static_cast<uint32_t>(128 + 6 * std::sin(t * 3));
    if (is("OBDLtFtB1") || is("OBDLtFtB2")) return 131;
    if (is("OBDFuelSystemStatusB1") || is("OBDFuelSystemStatusB2")) return engineRunning ? 2 : 1;
    if (is("OBDLambda1B1") || is("OBDLambda1B2")) return static_cast<uint32_t>(90 + 80 * (std::sin(t * 5) > 0));
    if (is("OBDLambda2B1") || is("OBDLambda2B2")) return 140;
    if (is("OBDLambdaUEGOCurrent1Ratio") || is("OBDLambdaUEGOVoltage1Ratio")) return 32768;
    if (is("OBDLambdaUEGOCurrent1")) return 128 * 256;
    if (is("OBDRunTimeSinceEngineStart")) return static_cast<uint32_t>(t);
    if (is("OBDBarometricPressure")) return 100;
    if (is("OBDEthanolFuelPerc")) return 13;
    if (is("OBDControlModuleVoltage")) return 14100;
    if (is("OBDversion")) return 6;
    // Any name not matched above reads 0.
    return 0;
}

Bytes SimOBD::Readings(const ReleaseTest& has)
{
    const double t = clock();
    const bool connected = actionMain == 4 || actionMain == 5;
    rpm = connected ? RawOf("OBDRPM", t) / 4.0 : 0;
    // Bit n-1 holds flag n. Pending one-shot flags are merged in and then cleared, so each appears
    // only in this answer.
    uint32_t flags = (connected ? 1u << (kOBDFlagSystemConnected - 1) : 0) | oneShot_;
    // A car with stored codes lights its lamp; a stored frame is reported too (flags 18 to 20).
    if (connected && std::any_of(std::begin(recordedCodes), std::end(recordedCodes), [](uint16_t c) { return c != 0; }))
        flags |= (1u << 17) | (1u << 18);
    if (connected && freezeFrame.size() >= 2 && (freezeFrame[0] || freezeFrame[1])) flags |= 1u << 19;
    oneShot_ = 0;
    Bytes out;
    int pidByte = 0;
    for (const TOBDField& f : OBDReadingsFields()) {
        if (!has(f.since)) continue;
        const std::string_view n = f.name;
        uint32_t raw = 0;
        // Each OBDFlags field takes one byte of the word, the name ending in 1 getting the lowest.
        if (n.starts_with("OBDFlags")) raw = (flags >> (8 * (n.back() - '1'))) & 0xFF;
        else if (n == "OBDactionMain") raw = actionMain;
        else if (n == "OBDactionDetect") raw = actionDetect;
        else if (n == "OBDactionConnecting") raw = actionConnecting;
        else if (n == "OBDactionConnected") raw = connected ? 3 : 0;
        else if (n == "OBDstateClearErrors") raw = stateClear;
        else if (n.starts_with("OBDstateRead")) {
            // A finished read reports per table whether it found anything.
            const auto any = [](const uint16_t(&t)[7]) { return std::any_of(std::begin(t), std::end(t), [](uint16_t c) { return c != 0; }); };
            bool found = false;
            if (n == "OBDstateReadTroubleCodes") found = any(recordedCodes);
            else if (n == "OBDstateReadPendingTroubleCodes") found = any(pendingCodes);
            else found = freezeFrame.size() >= 2 && (freezeFrame[0] || freezeFrame[1]);
            // A finished read (3) reports 4 for a table holding something: stored codes give
            // OBDstateReadTroubleCodes 4, while an empty pending table stays 3.
            raw = stateRead == 3 && found ? 4 : stateRead;
        }
        else if (n == "OBDactualProtocol") raw = actualProtocol;
        else if (n == "OBDnumberOfControllers") raw = connected ? 1 : 0;
        else if (n.starts_with("OBDPIDs")) raw = connected ? supportedPids[static_cast<size_t>(pidByte++)] : (pidByte++, 0);
        else if (n == "OBDnumberOfTroubleCodes")
            raw = connected ? static_cast<uint32_t>(std::count_if(std::begin(recordedCodes), std::end(recordedCodes),
                                                                  [](uint16_t c) { return c != 0; }))
                            : 0;
        else if (n == "OBDnrOfInitErrors") raw = initErrors;
        else if (connected) raw = RawOf(f.name, t);
        PutBE(out, raw, f.size);
    }
    return out;
}

void SimOBD::AutoClear()
{
    // Settings block: the switch at 23, the ten slots as words from 24.
    constexpr size_t kType = 23, kSlots = 24;
    const bool connected = actionMain == 4 || actionMain == 5;
    // Switched off or not connected, the state is 1 when switched on and 0 otherwise, and no code
    // is touched.
    if (config.size() < kSlots + 20 || config[kType] == 0 || !connected) {
        autoClearState = config.size() > kType && config[kType] ? 1 : 0;
        autoClearFlags = 0;
        return;
    }
    uint8_t flags = 0;
    for (uint16_t& code : recordedCodes) {
        if (code == 0) continue;
        int slot = -1;
        for (int i = 0; i < 10; ++i)
            if ((config[kSlots + 2 * static_cast<size_t>(i)] << 8 | config[kSlots + 2 * static_cast<size_t>(i) + 1]) == code) slot = i;
        // Per stored code: one in no slot sets 0x04; one in a slot with the engine running sets
        // 0x08 and counts a failure; with the engine off it leaves both tables and counts a
        // success for its slot.
        if (slot < 0) {
            flags |= 0x04; // a stored code nobody chose: the notice
        } else if (engineRunning) {
            flags |= 0x08; // the car wants the engine off
            ++autoClearCountERR;
        } else {
            for (uint16_t& p : pendingCodes)
                if (p == code) p = 0;
            code = 0;
            ++autoClearCountOK;
            ++autoClearSlotCounts[slot];
        }
    }
    autoClearFlags = flags;
    // 10 after every round, even with no stored code.
    autoClearState = 10;
}

Bytes SimOBD::ExtdReadings(const ReleaseTest& has)
{
    AutoClear();
    const double t = clock();
    const bool connected = actionMain == 4 || actionMain == 5;
    Bytes out;
    for (const TOBDField& f : OBDExtdReadingsFields()) {
        // Fields of release JD are written as zeros when the firmware lacks it, so their bytes
        // stay in the layout.
        const bool jd = f.since.tesk == kOBDRelJD.tesk;
        if (!has(f.since) && !jd) continue;
        uint32_t raw = 0;
        if (has(f.since)) {
            const std::string_view n = f.name;
            if (n == "OBDAutoClrErrsFlags") raw = autoClearFlags;
            else if (n == "OBDAutoClearErrorsState") raw = autoClearState;
            else if (n == "OBDAutoClearErrorsCountOK") raw = autoClearCountOK;
            else if (n == "OBDAutoClearErrorsCountERR") raw = autoClearCountERR;
            else if (n.starts_with("OBDACEcntUserTable")) {
                // The slot number follows the 18-character prefix: OBDACEcntUserTable3 reads index
                // 2.
                const int slot = std::atoi(std::string(n.substr(18)).c_str());
                raw = slot >= 1 && slot <= 10 ? autoClearSlotCounts[slot - 1] : 0;
            }
            else if (connected) raw = RawOf(f.name, t);
        }
        PutBE(out, raw, f.size);
    }
    // Below "F"/"C" the answer ends after the first automatic-clearing block.
    if (!has(kOBDRelFC)) out.resize(63);
    return out;
}

Bytes SimOBD::Action(uint8_t action, std::span<const uint8_t> payload)
{
    // Every action is logged, refused ones included; a refused one answers status 0 before any
    // state changes.
    actions.push_back(action);
    if (std::find(refusedActions.begin(), refusedActions.end(), action) != refusedActions.end())
        return Bytes{action, 0x00};
    const double t = clock();
    // Actions in this range answer with the action byte alone, without a status.
    if (action >= doACT_OBD_SIM_ENABLE && action <= kOBDLastAction) return Bytes{action};
    switch (action) {
    case doACT_OBD_DETECT_PROTOCOL:
        actionMain = 24;
        actionDetect = 2;
        stateSince_ = t;
        break;
    case doACT_OBD_CANCEL_DETECT_PROTOCOL:
        if (actionMain == 24) actionMain = 1;
        actionDetect = 10;
        break;
    case doACT_OBD_CONNECT:
        // The first payload byte is the action code, so the wanted protocol is the second; without
        // it, 0 accepts whatever the car speaks.
        wantedProtocol_ = payload.size() > 1 ? payload[1] : 0;
        actionMain = 2;
        actionConnecting = 2;
        stateSince_ = t;
        break;
    case doACT_OBD_DISCONNECT:
        actionMain = 6;
        wasConnected_ = false;
        stateSince_ = t;
        break;
    case doACT_OBD_CLEAR_ERRORS:
        stateClear = 2;
        stateSince_ = t;
        break;
    case doACT_OBD_READ_TROUBLE_CODES:
    case doACT_OBD_READ_PENDING_TROUBLE_CODES:
    case doACT_OBD_READ_FREEZE_FRAME:
    case doACT_OBD_READ_ALL_ERRORS:
        stateRead = 2;
        stateSince_ = t;
        break;
    default: return Bytes{action, 0x00}; // unknown: refused
    }
    return Bytes{action, kOBDAccepted};
}

std::optional<Bytes> SimOBD::Answer(uint8_t command, std::span<const uint8_t> payload, const ReleaseTest& has)
{
    // Time-based transitions happen only here, when the program asks.
    Advance();
    switch (command) {
    case cmdOBDDoAction:
        if (payload.empty()) return std::nullopt;
        return Action(payload[0], payload);
    case cmdOBDGetReadings: return Readings(has);
    case cmdOBDGetExtdReadings:
        // Without the release, the command is treated as unknown and gets no answer.
        if (!has(kOBDRelDB)) return std::nullopt;
        return ExtdReadings(has);
    case cmdOBDGetAllErrorsTables: {
        Bytes out;
        // Seven stored and seven pending codes as big-endian words, then the freeze frame.
        for (uint16_t c : recordedCodes) PutBE(out, c, 2);
        for (uint16_t c : pendingCodes) PutBE(out, c, 2);
        for (uint8_t b : freezeFrame) out.push_back(b);
        return out;
    }
    case cmdOBDGetDebugState:
        if (!has(kOBDRelFC)) return std::nullopt;
        return DebugState();
    case cmdOBDWriteConfig:
        // A write shorter than the block is ignored and a longer one keeps only the block's size;
        // either way the answer is the read-back.
        if (payload.size() >= config.size()) config.assign(payload.begin(), payload.begin() + static_cast<long>(config.size()));
        [[fallthrough]];
    case cmdOBDReadConfig: {
        Bytes out = config;
        // The read-back is 46 bytes with JD, 23 with DB, 19 otherwise.
        out.resize(has(kOBDRelJD) ? 46 : has(kOBDRelDB) ? 23 : 19);
        return out;
    }
    default: return std::nullopt;
    }
}

} // namespace tesk::sim

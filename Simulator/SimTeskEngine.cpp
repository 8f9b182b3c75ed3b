/*
 * Builds the simulated engine's readings answer from the time on its clock. Speed, load, injection
 * times, pressures and temperatures are worked out from that time, and whether it runs on gas is
 * decided from the stored configuration. Each value is written by field name into a payload of the
 * requested length, so fields the length does not reach are left out. Between calls the engine
 * keeps the last clock time and the seconds counted on each fuel. Once on gas it stays on gas
 * until petrol is forced.
 */
#include "Simulator/SimTeskEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "Link/AnswerReader.h"
#include "Tesk/TeskConfigBlock.h"
#include "Tesk/TeskReadingsBlock.h"

namespace tesk::sim {

namespace {

void Put(Bytes& payload, const std::string& name, int64_t value) { PutTeskField(payload, TeskReadingsLayout(), name, value); }

// Scales milliseconds by 187 and clamps to 16 bits: 2.4 ms gives lround(448.8) = 449, a negative
// time gives 0.
uint16_t Ticks(double ms) { return static_cast<uint16_t>(std::clamp(std::lround(ms * 187.0), 0L, 65535L)); }
// 0.45 becomes 45; values over 655.35 are clamped to 65535.
uint16_t Hundredths(double v) { return static_cast<uint16_t>(std::clamp(std::lround(v * 100.0), 0L, 65535L)); }

// A configuration word or byte from the stored block (0 when the block is shorter).
int ConfigValue(const Bytes& config, const char* name) {
    const TeskBlockField* f = FindTeskField(TeskConfigLayout(), name);
    // An unknown field name reads as 0, which lets a switching condition pass at once.
    return f ? static_cast<int>(TAnswerReader(config).BigEndian(f->offset, f->width)) : 0;
}

} // namespace

void PutTeskField(Bytes& block, const TeskBlockLayout& layout, const std::string& name, int64_t value) {
    const TeskBlockField* f = FindTeskField(layout, name);
    // Nothing is written when the field is unknown or ends past the block, so short releases'
    // blocks simply lack it.
    if (!f || f->offset + f->width > block.size()) return;
    // Big-endian, low bytes of value only: width 2 and 0x1234 write 0x12 then 0x34.
    for (int i = 0; i < f->width; ++i)
        block[f->offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * (f->width - 1 - i)));
}

SimTeskEngine::SimTeskEngine() : start_(std::chrono::steady_clock::now()) {
    // By default counts seconds since construction; tests replace clock to step time by hand.
    clock = [this] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); };
}

Bytes SimTeskEngine::Readings(size_t length, const Bytes& config) {
    Bytes p(length, 0);
    const double t = clock();
    // A clock that goes back (a replaced test clock) adds no negative time to the work counters.
    // lastT_ starts at 0, so the first call counts from time 0.
    const double dt = std::max(0.0, t - lastT_);
    lastT_ = t;

    // A 20-second drive cycle between idle and part load, with a little unsteadiness.
    const double cycle = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * t / 20.0);
    const double wobble = std::sin(2 * std::numbers::pi * t * 1.7) * 15.0;
    // cycle runs 0..1, so the speed swings between about 820 and 2720 rpm, ±15: at t = 10 s it is
    // 2720 plus the wobble.
    rpm = static_cast<uint16_t>(std::lround(820 + 1900 * cycle + wobble));
    const double load = 0.15 + 0.55 * cycle;
    const double tp = 2.4 + 6.0 * load;
    const double pcol = 0.30 + 0.65 * load;
    const double tred = 18 + 62 * (1 - std::exp(-t / 40.0));
    const double tgas = 15 + 20 * (1 - std::exp(-t / 90.0));

    // Switching to gas: the stored temperature, speed and delay, as the controller checks them.
    const double switchTemp = ConfigValue(config, "ConfigSwitchingTemp") / 100.0;
    const int switchRpm = ConfigValue(config, "ConfigSwitchingRpm");
    const int switchDelay = ConfigValue(config, "ConfigSwitchingDelay");
    const int cylinders = std::clamp(ConfigValue(config, "ConfigCylindersCount"), 1, 8);
    // All three must hold. A configuration giving 0 for each makes ready true from the first call.
    const bool ready = tred >= switchTemp && rpm >= switchRpm && t >= switchDelay;
    // forcePetrol wins over forceGas. ready going false later does not take the engine off gas.
    if (forcePetrol) onGas = false;
    else if (forceGas || ready) onGas = true;
    // 5 runs on gas, 3 on petrol with the conditions for gas met, 1 on petrol before them.
    systemState = onGas ? 5 : (ready ? 3 : 1);
    (onGas ? gasSeconds_ : petrolSeconds_) += dt;

    // At idle tp = 3.3 ms, so tg = 3.3 × 1.25 + 0.6 = 4.725 ms.
    const double tg = onGas ? tp * 1.25 + 0.6 : 0.0;
    const double psys = onGas ? pcol + 1.0 + 0.02 * std::sin(t) : 0.0;
    for (int c = 1; c <= 8; ++c) {
        const bool active = c <= cylinders;
        // Each cylinder a little different, as real injectors are.
        const double spread = 1.0 + 0.01 * (c - 4.5);
        Put(p, "RealTimePetrol_" + std::to_string(c), active ? Ticks(tp * spread) : 0);
        Put(p, "RealTimeLPG_" + std::to_string(c), active ? Ticks(tg * spread) : 0);
    }
    Put(p, "RealRPM", rpm);
    Put(p, "RealAvgTb", Ticks(tp));
    Put(p, "RealAvgTg", Ticks(tg));
    Put(p, "RealPcol", Hundredths(pcol));
    Put(p, "RealPsys", Hundredths(psys));
    Put(p, "RealPred", Hundredths(onGas ? psys + 0.1 : 0.0));
    Put(p, "RealTred", Hundredths(tred));
    Put(p, "RealTgas", Hundredths(tgas));
    // At idle, 3.3 ms × 820 / 1200 = 2.255, which rounds to 2.
    const int dutyTb = static_cast<int>(std::lround(std::min(100.0, tp * rpm / 1200.0)));
    Put(p, "RealLoadTb", dutyTb);
    Put(p, "RealLoadTg", onGas ? std::min(100, static_cast<int>(std::lround(tg * rpm / 1200.0))) : 0);
    Put(p, "RealSupplyVoltage", Hundredths(13.9 + 0.1 * std::sin(t / 3)));
    Put(p, "RealTankLevel", 150);
    Put(p, "RealLightLevelSensor", 120);
    Put(p, "RealPanelOutputs", onGas ? 0x1E : 0x02);
    Put(p, "RealSystemState", systemState);
    Put(p, "RealWorkTimeOnPetrol", static_cast<int64_t>(petrolSeconds_));
    Put(p, "RealWorkTimeOnGas", static_cast<int64_t>(gasSeconds_));
    Put(p, "RealTempPCB", Hundredths(32 + 8 * (1 - std::exp(-t / 120.0))));
    Put(p, "RealHighestTempPCB", Hundredths(41));
    Put(p, "RealEngineLoad", static_cast<int>(std::lround(load * 100)));
    // Half the period per revolution in ms, as ticks: 820 rpm gives 36.585 ms and 6841 ticks. The
    // rpm > 0 check avoids a division by zero.
    Put(p, "RealRpmInt", Ticks(rpm > 0 ? 60000.0 / rpm / 2 : 0));
    Put(p, "RealCalcSwitchTemp", Hundredths(switchTemp));
    Put(p, "RealTankLevelATD", 150);
    Put(p, "RealLightLevelATD", 120);
    return p;
}

} // namespace tesk::sim

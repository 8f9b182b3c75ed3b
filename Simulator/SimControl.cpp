/*
 * Parses text control lines and applies them to a running simulator. ApplyControlLine reads the
 * first word as the verb and passes the rest of the line to one branch per verb. On bad input a
 * branch sets reply to a message and returns false; otherwise it leaves reply as "ok" and returns
 * true. Changes to devices, the controller's procedure and the injector test run inside
 * sim.Locked, faults go through InjectFault and ClearFaults, and pacing and reopening act on the
 * pty, which may be null. WholeNumber, Pair and SetIdentityField do the parsing of numbers and
 * identity fields.
 */
#include "Simulator/SimControl.h"

#include <sstream>

#include "Simulator/SimPty.h"
#include "Simulator/SimTesk.h"
#include "Simulator/SimDevices.h"

namespace tesk::sim {

std::optional<unsigned long> WholeNumber(const std::string& text, unsigned long max)
{
    // Only plain digits are taken, at most ten of them: signs, spaces and empty text are refused.
    // Leading zeros are fine, so "007" gives 7, while "256" with a max of 255 gives nothing.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long value = std::stoul(text);
    return value <= max ? std::optional(value) : std::nullopt;
}

// Maps each fault name used on a control line to its kind; any other name, including the empty
// one, gives nothing.
std::optional<FaultKind> FaultKindFromName(const std::string& name)
{
    if (name == "junk") return FaultKind::Junk;
    if (name == "badcheck") return FaultKind::BadCheck;
    if (name == "error") return FaultKind::ErrorFrame;
    if (name == "other") return FaultKind::OtherCommand;
    if (name == "none") return FaultKind::NoAnswer;
    if (name == "late") return FaultKind::LateAnswer;
    if (name == "close") return FaultKind::CloseLine;
    if (name == "short") return FaultKind::ShortAnswer;
    return std::nullopt;
}

namespace {

// "M.R" with both parts within [0, max].
std::optional<std::pair<uint8_t, uint8_t>> Pair(const std::string& text, unsigned long max)
{
    // Splits at the first dot, so "4.2" gives (4, 2). "4" gives nothing, and so does "4.2.1",
    // because "2.1" is not a whole number.
    const size_t dot = text.find('.');
    if (dot == std::string::npos)
        return std::nullopt;
    const auto first = WholeNumber(text.substr(0, dot), max);
    const auto second = WholeNumber(text.substr(dot + 1), max);
    if (!first || !second)
        return std::nullopt;
    return std::pair{static_cast<uint8_t>(*first), static_cast<uint8_t>(*second)};
}

// Only the two programmable devices are named here; "adapterv1" is handled separately by the
// present line.
SimProgrammable* ProgrammableByName(Simulator& sim, const std::string& name)
{
    if (name == "controller") return &sim.Controller();
    if (name == "adapter") return &sim.Adapter();
    return nullptr;
}

} // namespace

bool SetIdentityField(SimIdentity& identity, const std::string& field, const std::string& value,
                      std::string& reply)
{
    bool ok = true;
    if (field == "release") {
        // Any single character is taken, not only a letter.
        ok = value.size() == 1;
        if (ok)
            identity.release = value[0];
    } else if (field == "version") {
        // Both parts are nibbles packed into one byte, so "3.7" becomes 0x37.
        const auto v = Pair(value, 15);
        ok = v.has_value();
        if (ok)
            identity.mainVersion = static_cast<uint8_t>(v->first << 4 | v->second);
    } else if (field == "apptype" || field == "cylinders") {
        const auto v = WholeNumber(value, 255);
        ok = v.has_value();
        if (ok)
            (field == "apptype" ? identity.applicationType : identity.cylinders) = static_cast<uint8_t>(*v);
    } else if (field == "boot") {
        const auto v = Pair(value, 255);
        ok = v.has_value();
        if (ok) {
            identity.bootMainVersion = v->first;
            identity.bootReleaseVersion = v->second;
        }
    } else if (field == "serial") {
        const auto v = WholeNumber(value, 0xFFFFFFFFul);
        ok = v.has_value();
        if (ok)
            identity.serialNumber = static_cast<uint32_t>(*v);
    } else {
        // An unknown field gets its own message and returns before the bad-value message below is
        // built.
        reply = "unknown identity field: " + field;
        return false;
    }
    if (!ok)
        reply = "bad value for " + field + ": \"" + value + "\"";
    return ok;
}

bool ApplyControlLine(Simulator& sim, SimPty* pty, const std::string& line, std::string& reply)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    // This is the default reply; an empty or blank line is accepted without doing anything.
    reply = "ok";
    if (verb.empty())
        return true;
    if (verb == "fault") {
        std::string name;
        Fault fault;
        in >> name;
        const auto kind = FaultKindFromName(name);
        if (!kind) {
            reply = "unknown fault: " + name;
            return false;
        }
        fault.kind = *kind;
        // A missing or unreadable count leaves the stream failed, so the param read also fails,
        // and the two fall back to 1 and 0.
        if (!(in >> fault.count))
            fault.count = 1;
        if (!(in >> fault.param))
            fault.param = 0;
        sim.InjectFault(fault);
        return true;
    }
    if (verb == "clear") {
        sim.ClearFaults();
        return true;
    }
    if (verb == "identity") {
        std::string who, field, value;
        in >> who >> field >> value;
        return sim.Locked([&](Simulator& s) {
            SimProgrammable* device = ProgrammableByName(s, who);
            if (!device) {
                reply = "unknown device: " + who;
                return false;
            }
            return SetIdentityField(device->identity, field, value, reply);
        });
    }
    if (verb == "release" || verb == "bootloader" || verb == "present") {
        std::string who, value;
        in >> who >> value;
        // The value is checked before the lock is taken. Any value other than "0" turns the device
        // on or puts it into its bootloader, so "1" and "yes" both do.
        if (value.empty()) {
            reply = "missing value";
            return false;
        }
        return sim.Locked([&](Simulator& s) {
            // adapterv1 is not a programmable device, so only the present verb reaches it; release
            // or bootloader for it reports an unknown device.
            if (verb == "present" && who == "adapterv1") {
                s.AdapterV1().present = value != "0";
                return true;
            }
            SimProgrammable* device = ProgrammableByName(s, who);
            if (!device) {
                reply = "unknown device: " + who;
                return false;
            }
            if (verb == "release")
                return SetIdentityField(device->identity, "release", value, reply);
            if (verb == "bootloader")
                device->inBootloader = value != "0";
            else
                device->present = value != "0";
            return true;
        });
    }
    if (verb == "procedure") {
        std::string field, value;
        in >> field >> value;
        // The value is checked before the field, so an unknown field given a bad value reports the
        // bad value.
        const auto v = WholeNumber(value, 255);
        if (!v) {
            reply = "bad value for procedure " + field + ": \"" + value + "\"";
            return false;
        }
        return sim.Locked([&](Simulator& s) {
            SimTeskController::Procedure& p = s.Controller().tesk->procedure;
            // Of these fields, readings takes only values above 0; readings 0 fails its condition
            // and falls through to the unknown-field reply.
            if (field == "setup-status") p.setupEndStatus = static_cast<uint8_t>(*v);
            else if (field == "calibration-status") p.calibrationEndStatus = static_cast<uint8_t>(*v);
            else if (field == "stall") p.stalled = *v != 0;
            else if (field == "refuse-config") p.refuseConfiguration = *v != 0;
            else if (field == "readings" && *v > 0) p.readingsPerPhase = static_cast<int>(*v);
            else if (field == "seconds") p.secondsPerPhase = static_cast<double>(*v);
            else {
                reply = "unknown procedure field: " + field;
                return false;
            }
            return true;
        });
    }
    if (verb == "injtest") {
        std::string what;
        in >> what;
        return sim.Locked([&](Simulator& s) {
            if (!s.Controller().tesk) {
                reply = "no controller";
                return false;
            }
            SimTeskController::InjectorTest& t = s.Controller().tesk->injectorTest;
            if (what == "counts") {
                // Works on a copy with every count reset to 350, so a bad word leaves the
                // controller's counts untouched. Only the counts given replace the defaults:
                // "counts 400 410" yields 400, 410 and 350 for the rest.
                auto counts = t.counts;
                counts.fill(350);
                std::string word;
                // Words beyond the array's size are ignored.
                for (size_t i = 0; i < counts.size() && in >> word; ++i) {
                    const auto count = WholeNumber(word, 0xFFFF);
                    if (!count) {
                        reply = "bad count: " + word;
                        return false;
                    }
                    counts[i] = static_cast<uint16_t>(*count);
                }
                t.counts = counts;
                return true;
            }
            double value = 0;
            if (what == "pcol" && in >> value && value >= 0 && value < 655) {
                // The pressure is stored in hundredths and rounded, so 1.234 gives 123 and 2.5
                // gives 250. The bound below 655 keeps the result within 16 bits.
                t.pcolHundredths = static_cast<uint16_t>(value * 100 + 0.5);
                return true;
            }
            if (what == "step" && in >> value && value >= 1 && value <= 100) {
                // Fractions are dropped, so 2.7 becomes 2.
                t.stepPerAnswer = static_cast<int>(value);
                return true;
            }
            if (what == "seconds" && in >> value && value >= 0 && value <= 3600) {
                t.seconds = value;
                return true;
            }
            // This reply is reached by an unknown subcommand as well as by a missing or
            // out-of-range number.
            reply = "usage: injtest counts|pcol|step|seconds ...";
            return false;
        });
    }
    // Without a pty, pace and reopen fall through to the unknown-command reply. A missing on or
    // baud value is read as 0.
    if (verb == "pace" && pty) {
        int on = 0;
        unsigned baud = 0;
        in >> on >> baud;
        pty->SetPacing(on != 0, baud);
        return true;
    }
    if (verb == "reopen" && pty) {
        pty->Reopen();
        // The reply carries the fresh line's slave path after the "ok".
        reply = "ok " + pty->SlavePath();
        return true;
    }
    reply = "unknown command: " + line;
    return false;
}

} // namespace tesk::sim

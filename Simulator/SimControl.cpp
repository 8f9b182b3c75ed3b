#include "SimControl.h"

#include <sstream>

#include "SimPty.h"

namespace tesk::sim {

std::optional<FaultKind> FaultKindFromName(const std::string& name)
{
    if (name == "junk") return FaultKind::Junk;
    if (name == "badcheck") return FaultKind::BadCheck;
    if (name == "error") return FaultKind::ErrorFrame;
    if (name == "other") return FaultKind::OtherCommand;
    if (name == "none") return FaultKind::NoAnswer;
    if (name == "late") return FaultKind::LateAnswer;
    if (name == "close") return FaultKind::CloseLine;
    return std::nullopt;
}

namespace {

SimProgrammable* ProgrammableByName(Simulator& sim, const std::string& name)
{
    if (name == "controller") return &sim.Controller();
    if (name == "adapter") return &sim.Adapter();
    return nullptr;
}

} // namespace

bool ApplyControlLine(Simulator& sim, SimPty* pty, const std::string& line, std::string& reply)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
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
    if (verb == "release" || verb == "bootloader" || verb == "present") {
        std::string who, value;
        in >> who >> value;
        if (value.empty()) {
            reply = "missing value";
            return false;
        }
        return sim.Locked([&](Simulator& s) {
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
                device->identity.release = value[0];
            else if (verb == "bootloader")
                device->inBootloader = value != "0";
            else
                device->present = value != "0";
            return true;
        });
    }
    if (verb == "pace" && pty) {
        int on = 0;
        unsigned baud = 0;
        in >> on >> baud;
        pty->SetPacing(on != 0, baud);
        return true;
    }
    if (verb == "reopen" && pty) {
        pty->Reopen();
        reply = "ok " + pty->SlavePath();
        return true;
    }
    reply = "unknown command: " + line;
    return false;
}

} // namespace tesk::sim

#pragma once
// The simulator on a real pseudo-terminal and the program's serial port opened on it, set up
// as the device manager sets up its port. For integration tests.
#include <filesystem>
#include <memory>

#include "Link/ComMultiPort.h"
#include "Link/PortTable.h"
#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"

namespace tesk {

// Gives the port a table that lists no system port, only the device at path, and selects that
// device; its number.
uint8_t UseOnlyDevice(TComMultiPort& port, const std::string& path);

// Between a failed connection attempt and the next, as the program's own reconnection goes: the
// port closed, so that the next attempt's opening purges the line. First the simulator has
// answered all that the attempt sent: an answer made late by a loaded machine would otherwise
// come in after the purge and fail the next attempt's identity request in its turn.
void SettleBeforeNextAttempt(TComMultiPort& port, const sim::SimPty& pty);

class SimLine {
public:
    SimLine();
    ~SimLine();

private:
    std::filesystem::path FFolder; // first: the line's link lives in it

public:
    sim::Simulator sim;
    // Reached through a link, which goes away with the line: a closed line's terminal number
    // may already belong to another test's pseudo-terminal.
    sim::SimPty pty{sim, (FFolder / "ttySIM").string()};
    TComMultiPort port;

    // Opens the port on the simulator's line (again after a reopened pseudo-terminal).
    void OpenPort() { OpenPortOn(port); }
    // The same for another port (a device manager's); close this line's own port first.
    void OpenPortOn(TComMultiPort& target);
};

} // namespace tesk

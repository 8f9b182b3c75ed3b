#pragma once
// The simulator on a real pseudo-terminal and the program's serial port opened on it, set up
// as the device manager sets up its port. For integration tests.
#include <filesystem>
#include <memory>

#include "ComMultiPort.h"
#include "PortTable.h"
#include "SimPty.h"
#include "Simulator.h"

namespace tesk {

class SimLine {
public:
    SimLine();
    ~SimLine();

    sim::Simulator sim;
    sim::SimPty pty{sim};
    TComMultiPort port;

    // Opens the port on the simulator's line (again after a reopened pseudo-terminal).
    void OpenPort() { OpenPortOn(port); }
    // The same for another port (a device manager's); close this line's own port first.
    void OpenPortOn(TComMultiPort& target);

private:
    std::filesystem::path FEmptyRoot;
};

} // namespace tesk

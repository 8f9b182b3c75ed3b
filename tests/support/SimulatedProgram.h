#pragma once
// The whole program's test setting: user folders of the test's own, and the simulator answering
// on a pseudo-terminal that the program is pointed at with --port.
#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <string>
#include <vector>

#include "Simulator/SimPty.h"
#include "Simulator/Simulator.h"
#include "TestFolder.h"

namespace tesk {

// A new test folder that the program's settings and data go to (XDG_CONFIG_HOME, XDG_DATA_HOME).
inline std::filesystem::path NewProgramTestFolder(const std::string& prefix)
{
    const std::filesystem::path root = NewTestFolder(prefix);
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    return root;
}

// The simulator on a pseudo-terminal reached through a link in folder, answering from creation.
struct SimulatorOnPty {
    explicit SimulatorOnPty(const std::filesystem::path& folder)
        : link((folder / "ttySIM").string()), pty(simulator, link)
    {
        pty.Start();
    }
    // The program's command line for this line.
    std::vector<std::string> ProgramArgs() const { return {"--port", link}; }

    sim::Simulator simulator;
    const std::string link;
    sim::SimPty pty;
};

} // namespace tesk

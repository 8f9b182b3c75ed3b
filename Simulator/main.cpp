// tesk-sim: stand-in devices on a pseudo-terminal. Prints the device path to open, then reads
// control lines (see SimControl.h) from standard input until "quit" or end of input.
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

#include "SimControl.h"
#include "SimPty.h"
#include "SimTesk.h"

using namespace tesk::sim;

namespace {

void Usage()
{
    std::cout << "usage: tesk-sim [--link PATH] [--adapter] [--adapter-only] [--adapterv1]\n"
                 "                [--bootloader] [--release L] [--adapter-release L]\n"
                 "                [--app-type N] [--pace [BAUD]]\n";
}

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

} // namespace

int main(int argc, char** argv)
{
    Simulator sim;
    // The car drives: the controller learns its maps as the engine runs.
    sim.Controller().tesk->driving = true;
    std::string link;
    bool pace = false;
    unsigned paceBaud = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--link") link = next();
        else if (arg == "--adapter") sim.Adapter().present = true;
        else if (arg == "--adapter-only") { sim.Adapter().present = true; sim.Controller().present = false; }
        else if (arg == "--adapterv1") sim.AdapterV1().present = true;
        else if (arg == "--bootloader") sim.Controller().inBootloader = true;
        else if (arg == "--release") sim.Controller().identity.release = next()[0];
        else if (arg == "--adapter-release") sim.Adapter().identity.release = next()[0];
        else if (arg == "--app-type") sim.Controller().identity.applicationType = static_cast<uint8_t>(std::stoi(next()));
        else if (arg == "--pace") {
            pace = true;
            if (i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0])))
                paceBaud = static_cast<unsigned>(std::stoul(argv[++i]));
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        } else {
            std::cerr << "tesk-sim: unknown option " << arg << "\n";
            Usage();
            return 2;
        }
    }

    SimPty pty(sim, link);
    try {
        pty.Start();
    } catch (const std::exception& e) {
        std::cerr << "tesk-sim: " << e.what() << "\n";
        return 1;
    }
    pty.SetPacing(pace, paceBaud);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::cout << pty.DevicePath() << std::endl;

    std::string line;
    while (!g_stop && std::getline(std::cin, line)) {
        if (line == "quit")
            break;
        std::string reply;
        ApplyControlLine(sim, &pty, line, reply);
        std::cout << reply << std::endl;
    }
    // Without input (e.g. started in the background) keep serving until a signal arrives.
    while (!g_stop && std::cin.eof() && line != "quit")
        pause();
    pty.Stop();
    return 0;
}

// tesk-sim: stand-in devices on a pseudo-terminal. Prints the device path to open, then reads
// control lines (see SimControl.h) from standard input until "quit" or a signal; after the end of
// its input it serves on until a signal.
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "Simulator/SimControl.h"
#include "Simulator/SimPty.h"
#include "Simulator/SimTesk.h"

using namespace tesk::sim;

namespace {

void Usage()
{
    std::cout << "usage: tesk-sim [--link PATH] [--adapter] [--adapter-only] [--adapterv1]\n"
                 "                [--bootloader] [--release L] [--adapter-release L]\n"
                 "                [--app-type N] [--cylinders N] [--boot-version M.R]\n"
                 "                [--pace [BAUD]] [--real-durations]\n"
                 "  --real-durations  auto-setup, calibration and the injector test take minutes, as in a car\n";
}

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Without SA_RESTART, so that a signal also ends a wait for the next control line.
void StopOn(int signal)
{
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Sets an identity field from an option's value; a value that does not fit ends the program.
void SetField(SimProgrammable& device, const std::string& field, const std::string& option,
              const std::string& value)
{
    std::string reply;
    if (!SetIdentityField(device.identity, field, value, reply))
        throw std::invalid_argument(option + ": " + reply);
}

} // namespace

int main(int argc, char** argv)
{
    Simulator sim;
    // The car drives: the controller learns its maps as the engine runs.
    sim.Controller().tesk->driving = true;
    std::string link;
    bool pace = false;
    unsigned paceBaud = 0;
    try {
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
            else if (arg == "--adapter") sim.UseAdapterBehindController();
            else if (arg == "--adapter-only") sim.UseAdapterOnly();
            else if (arg == "--adapterv1") sim.AdapterV1().present = true;
            else if (arg == "--bootloader") sim.Controller().inBootloader = true;
            else if (arg == "--release") SetField(sim.Controller(), "release", arg, next());
            else if (arg == "--adapter-release") SetField(sim.Adapter(), "release", arg, next());
            else if (arg == "--app-type") SetField(sim.Controller(), "apptype", arg, next());
            else if (arg == "--cylinders") SetField(sim.Controller(), "cylinders", arg, next());
            else if (arg == "--boot-version") SetField(sim.Controller(), "boot", arg, next());
            else if (arg == "--real-durations") sim.Controller().tesk->UseRealDurations();
            else if (arg == "--pace") {
                pace = true;
                if (i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0]))) {
                    const auto baud = WholeNumber(argv[++i], 4000000);
                    if (!baud) {
                        std::cerr << "tesk-sim: --pace takes a line speed in baud, not " << argv[i] << "\n";
                        return 2;
                    }
                    paceBaud = static_cast<unsigned>(*baud);
                }
            } else if (arg == "--help" || arg == "-h") {
                Usage();
                return 0;
            } else {
                std::cerr << "tesk-sim: unknown option " << arg << "\n";
                Usage();
                return 2;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "tesk-sim: " << e.what() << "\n";
        return 2;
    }

    // The line's thread inherits the blocked stop signals, so they always reach this thread and
    // end its waits.
    sigset_t stopSignals, unblocked;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &unblocked);
    SimPty pty(sim, link);
    try {
        pty.Start();
    } catch (const std::exception& e) {
        std::cerr << "tesk-sim: " << e.what() << "\n";
        return 1;
    }
    pty.SetPacing(pace, paceBaud);
    StopOn(SIGINT);
    StopOn(SIGTERM);
    pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
    std::cout << pty.DevicePath() << std::endl;

    std::string line;
    while (!g_stop && std::getline(std::cin, line)) {
        if (line == "quit")
            break;
        std::string reply;
        ApplyControlLine(sim, &pty, line, reply);
        std::cout << reply << std::endl;
    }
    // Without input (e.g. started in the background) keep serving until a signal arrives. The
    // signals stay blocked between the check and the wait, so one arriving in between is not lost.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    while (!g_stop && std::cin.eof() && line != "quit")
        sigsuspend(&unblocked);
    pty.Stop();
    return 0;
}

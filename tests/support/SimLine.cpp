#include "SimLine.h"

#include <atomic>

#include <unistd.h>

namespace tesk {

namespace {
std::filesystem::path NewRoot()
{
    static std::atomic<int> counter{0};
    return std::filesystem::temp_directory_path() /
           ("tesk-simline-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}
} // namespace

SimLine::SimLine() : FEmptyRoot(NewRoot())
{
    // The table sees no system ports: only the simulator's line, added as an extra path.
    std::filesystem::create_directories(FEmptyRoot);
    pty.Start();
    port.SetThreadSafe(true);
    port.SetLockingStrategy(lsReadDataWithControl);
    port.SetBaudRate(comBR9600);
    OpenPort();
}

SimLine::~SimLine()
{
    port.Close();
    pty.Stop();
    std::error_code ec;
    std::filesystem::remove_all(FEmptyRoot, ec);
}

void SimLine::OpenPortOn(TComMultiPort& target)
{
    target.Close();
    TPortTableOptions options;
    options.SysfsRoot = FEmptyRoot.string();
    options.DevRoot = FEmptyRoot.string();
    options.UdevDataDir = FEmptyRoot.string();
    auto table = std::make_shared<TPortTable>(nullptr, options);
    table->AddExtraPath(pty.DevicePath());
    table->Refresh(false);
    target.SetPortTable(table);
    target.SetComDevice(static_cast<uint8_t>(table->NumberOf(pty.DevicePath())));
    target.Open();
}

} // namespace tesk

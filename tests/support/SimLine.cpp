/*
 * Builds the simulator's pseudo-terminal inside a folder of its own and opens the program's port
 * on it, thread-safe and at 9600 baud. UseOnlyDevice narrows a port table to that single device.
 * The destructor closes the port before stopping the line, then removes the folder.
 */
#include "SimLine.h"

#include "TestFolder.h"
#include "WaitFor.h"

namespace tesk {

SimLine::SimLine() : FFolder(NewTestFolder("tesk-simline-"))
{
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
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(FFolder, ec);
}

uint8_t UseOnlyDevice(TComMultiPort& port, const std::string& path)
{
    auto table = std::make_shared<TPortTable>(
        nullptr, TPortTableOptions{"/nonexistent-sys", "/nonexistent-dev", "/nonexistent-udev"});
    table->AddExtraPath(path);
    table->Refresh(false);
    const auto number = static_cast<uint8_t>(table->NumberOf(path));
    port.SetPortTable(table);
    port.SetComDevice(number);
    return number;
}

void SettleBeforeNextAttempt(TComMultiPort& port, const sim::SimPty& pty)
{
    port.Close();
    WaitFor([&pty] { return pty.Settled(); });
}

void SimLine::OpenPortOn(TComMultiPort& target)
{
    target.Close();
    UseOnlyDevice(target, pty.DevicePath());
    target.Open();
}

} // namespace tesk

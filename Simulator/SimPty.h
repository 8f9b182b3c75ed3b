#pragma once
// The simulator behind a pseudo-terminal: a thread reads the program's bytes from the master
// side, lets the Simulator answer and writes the answers back, optionally one byte at a time at
// the line speed in use (10 bit times per byte), so that timings match a real serial line.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "Simulator/Simulator.h"

namespace tesk::sim {

class SimPty {
public:
    // linkPath: when not empty, a symbolic link to the slave device is (re)created there.
    explicit SimPty(Simulator& simulator, std::string linkPath = {});
    ~SimPty();
    SimPty(const SimPty&) = delete;
    SimPty& operator=(const SimPty&) = delete;

    // Opens the pseudo-terminal and starts the thread; throws std::runtime_error on failure.
    void Start();
    void Stop();

    // The device path the program opens (the link when one was given).
    std::string DevicePath() const;
    std::string SlavePath() const;

    // Pacing: baud 0 follows the speed the program set on the line.
    void SetPacing(bool on, unsigned baud = 0);
    // Opens a fresh pseudo-terminal after a closed line. The link is removed while the line is
    // closed and points at the fresh one afterwards.
    void Reopen();
    bool LineOpen() const { return master_.load() >= 0; }

    // The speed the program configured on the line (bits per second, 0 when unknown).
    unsigned LineBaud() const;
    // One byte on the paced line: start, eight data and stop bit, at the pacing speed or else
    // the line's (9600 when unknown).
    std::chrono::nanoseconds ByteTime() const;
    // Paced, how much later than the line would have carried them the answers' last bytes left,
    // summed: the simulator's own delay (its thread woken late), which a timing of the program
    // takes off.
    std::chrono::nanoseconds PacingLateness() const { return std::chrono::nanoseconds(pacingLateNs_.load()); }
    // Nothing left on the line: every byte the program wrote has been read and answered (however
    // late), no frame is half received and no answer is on its way out.
    bool Settled() const;

private:
    void OpenPty();
    void ClosePty();
    void Run();
    // Paced, the first byte is due one byte time after lineFree; answers when the last one was
    // due (now, unpaced).
    std::chrono::steady_clock::time_point Send(const Bytes& bytes, std::chrono::steady_clock::time_point lineFree);
    bool SleepUnlessStopped(std::chrono::milliseconds duration);

    Simulator& sim_;
    std::string linkPath_;
    mutable std::mutex mutex_;
    std::string slavePath_;
    std::atomic<int> master_{-1};
    int slaveHold_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> pacing_{false};
    std::atomic<unsigned> pacingBaud_{0};
    std::atomic<int64_t> pacingLateNs_{0};
    // From the read of the program's bytes to the last answer written for them.
    std::atomic<bool> busy_{false};
};

} // namespace tesk::sim

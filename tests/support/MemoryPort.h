#pragma once
// An in-memory serial device for tests: bytes fed to it are what reads deliver, everything
// written is kept, and faults can be scripted (open errors, failing or stalling reads, short or
// failing writes, an unplugged device). Put it under a TComMultiPort with
// `TComMultiPort port(memory)`.
#include "Link/ComMultiPort.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace tesk {

class MemoryPort : public IComPortDevice {
public:
    // With realTime false (the default) a read that finds too few bytes times out at once, so
    // protocol tests run without waiting; with realTime true it waits, bounded by its time-outs,
    // for bytes fed from another thread.
    explicit MemoryPort(bool realTime = false);
    // Paces both directions at the line speed (10 bits per byte): a write takes its bytes' time,
    // and fed bytes arrive one byte time after another. Reads then wait as with realTime. 0 stops
    // pacing.
    void SetPacing(unsigned baud);

    // ---- script
    void Feed(std::span<const uint8_t> bytes);
    void Feed(std::initializer_list<uint8_t> bytes);
    // Called after every successful write with the bytes written (outside the port's own lock):
    // the place to Feed an answer.
    void SetOnWrite(std::function<void(MemoryPort&, std::span<const uint8_t>)> handler);
    // The next Open fails with the errno value (once).
    void FailNextOpen(int error);
    // The next count reads (or writes) fail with the errno value.
    void FailNextReads(int error, int count = 1);
    void FailNextWrites(int error, int count = 1);
    // The next count reads time out whatever is waiting.
    void StallNextReads(int count);
    // Each write takes at most this many bytes (a write time-out); SIZE_MAX = no limit.
    void SetWriteLimit(size_t bytes);
    // Every read and write fails with EIO until Replug; Open fails with ENOENT meanwhile.
    void Unplug();
    void Replug();

    // ---- observations
    std::vector<uint8_t> Written() const;
    void ClearWritten();
    // Fed bytes not read yet.
    size_t Pending() const;
    std::vector<std::string> OpenedPaths() const;
    int CloseCount() const;
    int PurgeRxCount() const;
    int PurgeTxCount() const;
    int ReadCalls() const;
    TComLineSettings LastSettings() const;
    int ConfigureCount() const;
    // The time-outs of the last read and write call.
    uint32_t LastReadInterval() const;
    uint32_t LastReadTotal() const;
    // The bytes the caller said it still expected on the last read call, and on every read call
    // since the last ClearWritten.
    size_t LastReadExpected() const;
    std::vector<size_t> ReadsExpected() const;
    uint32_t LastWriteTotal() const;

    // ---- IComPortDevice
    int Open(const std::string& path) override;
    void Close() override;
    bool IsOpen() const override;
    int Configure(const TComLineSettings& settings) override;
    int ReadSettings(TComLineSettings& settings) override;
    int Purge(bool rx, bool tx) override;
    TComIoResult Read(std::span<uint8_t> data, uint32_t intervalMs, uint32_t totalMs,
                      size_t expected) override;
    TComIoResult Write(std::span<const uint8_t> data, uint32_t totalMs) override;

private:
    mutable std::mutex FLock;
    std::condition_variable FFed;
    bool FRealTime;
    bool FOpen = false;
    bool FUnplugged = false;
    std::deque<uint8_t> FInput;
    // With pacing: when each byte of FInput has arrived.
    std::deque<std::chrono::steady_clock::time_point> FArrival;
    std::chrono::nanoseconds FByteTime{0};
    std::vector<uint8_t> FWritten;
    std::function<void(MemoryPort&, std::span<const uint8_t>)> FOnWrite;
    int FOpenError = 0;
    int FReadError = 0;
    int FReadFailures = 0;
    int FWriteError = 0;
    int FWriteFailures = 0;
    int FStalls = 0;
    size_t FWriteLimit = SIZE_MAX;
    std::vector<std::string> FOpenedPaths;
    int FCloseCount = 0;
    int FPurgeRx = 0;
    int FPurgeTx = 0;
    int FReadCalls = 0;
    int FConfigureCount = 0;
    TComLineSettings FSettings;
    uint32_t FLastReadInterval = 0;
    uint32_t FLastReadTotal = 0;
    size_t FLastReadExpected = 0;
    std::vector<size_t> FReadsExpected;
    uint32_t FLastWriteTotal = 0;
};

} // namespace tesk

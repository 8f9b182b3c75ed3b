/*
 * Stands in for a serial port: written bytes are recorded and passed to an optional handler, which
 * can answer through Feed into a queue that Read drains. Each failure setting (open error, read
 * and write failures, stalls, write limit, unplugging) is armed by a setter and used up by the
 * next calls. One mutex guards all state, and FFed wakes waiting readers on Feed and Unplug. Read
 * works three ways: at once, in real time with only a total time-out, or paced, where each fed
 * byte gets an arrival time one byte time after the one before.
 */
#include "MemoryPort.h"

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <thread>

namespace tesk {

MemoryPort::MemoryPort(bool realTime) : FRealTime(realTime) {}

void MemoryPort::SetPacing(unsigned baud) {
    std::lock_guard guard(FLock);
    // Ten bit times per byte: at 9600 baud 10'000'000'000 / 9600 is about 1,041,666 ns per byte.
    // Baud 0 stops pacing but leaves FRealTime as it was.
    FByteTime = baud == 0 ? std::chrono::nanoseconds(0) : std::chrono::nanoseconds(10'000'000'000ll / baud);
    if (baud != 0) FRealTime = true;
}

void MemoryPort::Feed(std::span<const uint8_t> bytes) {
    {
        std::lock_guard guard(FLock);
        FInput.insert(FInput.end(), bytes.begin(), bytes.end());
        if (FByteTime.count() > 0) {
            // Arrival times continue from the later of now and the last queued byte, so a second
            // Feed queues behind the first instead of overlapping it.
            auto at = std::max(std::chrono::steady_clock::now(), FArrival.empty() ? std::chrono::steady_clock::time_point{} : FArrival.back());
            for (size_t i = 0; i < bytes.size(); ++i) FArrival.push_back(at += FByteTime);
        }
    }
    // Notified after the lock is released, so a woken reader can take it at once.
    FFed.notify_all();
}

void MemoryPort::Feed(std::initializer_list<uint8_t> bytes) {
    Feed(std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

void MemoryPort::SetOnWrite(std::function<void(MemoryPort&, std::span<const uint8_t>)> handler) {
    std::lock_guard guard(FLock);
    FOnWrite = std::move(handler);
}

void MemoryPort::FailNextOpen(int error) {
    std::lock_guard guard(FLock);
    FOpenError = error;
}

void MemoryPort::FailNextReads(int error, int count) {
    std::lock_guard guard(FLock);
    FReadError = error;
    FReadFailures = count;
}

void MemoryPort::FailNextWrites(int error, int count) {
    std::lock_guard guard(FLock);
    FWriteError = error;
    FWriteFailures = count;
}

void MemoryPort::StallNextReads(int count) {
    std::lock_guard guard(FLock);
    FStalls = count;
}

void MemoryPort::SetWriteLimit(size_t bytes) {
    std::lock_guard guard(FLock);
    FWriteLimit = bytes;
}

void MemoryPort::Unplug() {
    {
        std::lock_guard guard(FLock);
        FUnplugged = true;
    }
    FFed.notify_all();
}

void MemoryPort::Replug() {
    std::lock_guard guard(FLock);
    FUnplugged = false;
}

std::vector<uint8_t> MemoryPort::Written() const {
    std::lock_guard guard(FLock);
    return FWritten;
}

void MemoryPort::ClearWritten() {
    std::lock_guard guard(FLock);
    FWritten.clear();
    // Also clears the record of expected read sizes.
    FReadsExpected.clear();
}

size_t MemoryPort::Pending() const {
    std::lock_guard guard(FLock);
    return FInput.size();
}

std::vector<std::string> MemoryPort::OpenedPaths() const {
    std::lock_guard guard(FLock);
    return FOpenedPaths;
}

int MemoryPort::CloseCount() const {
    std::lock_guard guard(FLock);
    return FCloseCount;
}

int MemoryPort::PurgeRxCount() const {
    std::lock_guard guard(FLock);
    return FPurgeRx;
}

int MemoryPort::PurgeTxCount() const {
    std::lock_guard guard(FLock);
    return FPurgeTx;
}

int MemoryPort::ReadCalls() const {
    std::lock_guard guard(FLock);
    return FReadCalls;
}

TComLineSettings MemoryPort::LastSettings() const {
    std::lock_guard guard(FLock);
    return FSettings;
}

int MemoryPort::ConfigureCount() const {
    std::lock_guard guard(FLock);
    return FConfigureCount;
}

uint32_t MemoryPort::LastReadInterval() const {
    std::lock_guard guard(FLock);
    return FLastReadInterval;
}

uint32_t MemoryPort::LastReadTotal() const {
    std::lock_guard guard(FLock);
    return FLastReadTotal;
}

size_t MemoryPort::LastReadExpected() const {
    std::lock_guard guard(FLock);
    return FLastReadExpected;
}

std::vector<size_t> MemoryPort::ReadsExpected() const {
    std::lock_guard guard(FLock);
    return FReadsExpected;
}

uint32_t MemoryPort::LastWriteTotal() const {
    std::lock_guard guard(FLock);
    return FLastWriteTotal;
}

int MemoryPort::Open(const std::string& path) {
    std::lock_guard guard(FLock);
    // A set open error is returned once and cleared, ahead of the unplugged check.
    if (FOpenError != 0) {
        int error = FOpenError;
        FOpenError = 0;
        return error;
    }
    if (FUnplugged) return ENOENT;
    FOpenedPaths.push_back(path);
    FOpen = true;
    return 0;
}

void MemoryPort::Close() {
    std::lock_guard guard(FLock);
    // Closing twice counts once.
    if (!FOpen) return;
    FOpen = false;
    ++FCloseCount;
}

bool MemoryPort::IsOpen() const {
    std::lock_guard guard(FLock);
    return FOpen;
}

int MemoryPort::Configure(const TComLineSettings& settings) {
    std::lock_guard guard(FLock);
    if (!FOpen) return EBADF;
    if (FUnplugged) return EIO;
    FSettings = settings;
    ++FConfigureCount;
    return 0;
}

int MemoryPort::ReadSettings(TComLineSettings& settings) {
    std::lock_guard guard(FLock);
    if (!FOpen) return EBADF;
    if (FUnplugged) return EIO;
    settings = FSettings;
    return 0;
}

int MemoryPort::Purge(bool rx, bool tx) {
    std::lock_guard guard(FLock);
    if (!FOpen) return EBADF;
    if (rx) {
        FInput.clear();
        // Arrival times go with the bytes, so the two queues stay the same length.
        FArrival.clear();
        ++FPurgeRx;
    }
    // A transmit purge is only counted.
    if (tx) ++FPurgeTx;
    return 0;
}

TComIoResult MemoryPort::Read(std::span<uint8_t> data, uint32_t intervalMs, uint32_t totalMs,
                              size_t expected) {
    std::unique_lock guard(FLock);
    ++FReadCalls;
    FLastReadInterval = intervalMs;
    FLastReadTotal = totalMs;
    FLastReadExpected = expected;
    // Recorded before any check, so failed and stalled reads are counted too.
    FReadsExpected.push_back(expected);
    if (!FOpen) return {false, 0, EBADF};
    if (FUnplugged) return {false, 0, EIO};
    if (FReadFailures > 0) {
        --FReadFailures;
        return {false, 0, FReadError};
    }
    if (FStalls > 0) {
        --FStalls;
        // A stall succeeds with zero bytes.
        return {true, 0, 0};
    }
    if (FByteTime.count() > 0) {
        // Paced: only the bytes that have arrived by the deadline are read. As the serial device
        // does, one wait covers the bytes the caller said it still expects (those already on
        // their way), so the next reads of them find them there without waiting again.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs == 0 ? 60000 : totalMs);
        const size_t wanted = std::max(expected, data.size());
        while (!FUnplugged) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) break;
            // Fewer bytes queued than the buffer holds: wait for a Feed, an Unplug or the
            // deadline.
            if (FArrival.size() < data.size()) {
                FFed.wait_until(guard, deadline);
                continue;
            }
            // Waits for the wanted-th byte, or the last queued one: with a 2-byte buffer, 5
            // expected and 5 queued, it waits for the fifth, so the next read of 3 finds them
            // arrived.
            const auto last = FArrival[std::min(wanted, FArrival.size()) - 1];
            if (last <= now) break;
            FFed.wait_until(guard, std::min(deadline, last));
        }
        if (FUnplugged) return {false, 0, EIO};
        const auto now = std::chrono::steady_clock::now();
        size_t n = 0;
        // Only bytes already arrived are taken, so at the deadline n can be below the buffer size.
        while (n < data.size() && !FInput.empty() && FArrival.front() <= now) {
            data[n++] = FInput.front();
            FInput.pop_front();
            FArrival.pop_front();
        }
        return {true, n, 0};
    }
    // Without pacing, real time waits only when fewer bytes are queued than asked for.
    if (FRealTime && FInput.size() < data.size()) {
        // Total time-out only; bytes fed meanwhile by another thread are taken.
        auto limit = std::chrono::milliseconds(totalMs == 0 ? 60000 : totalMs);
        FFed.wait_for(guard, limit, [&] { return FInput.size() >= data.size() || FUnplugged; });
        if (FUnplugged) return {false, 0, EIO};
    }
    // Returns what is queued, up to the buffer size; 0 bytes is still a success.
    size_t n = std::min(data.size(), FInput.size());
    for (size_t i = 0; i < n; ++i) {
        data[i] = FInput.front();
        FInput.pop_front();
    }
    return {true, n, 0};
}

TComIoResult MemoryPort::Write(std::span<const uint8_t> data, uint32_t totalMs) {
    std::function<void(MemoryPort&, std::span<const uint8_t>)> handler;
    std::vector<uint8_t> chunk;
    {
        std::lock_guard guard(FLock);
        FLastWriteTotal = totalMs;
        if (!FOpen) return {false, 0, EBADF};
        if (FUnplugged) return {false, 0, EIO};
        if (FWriteFailures > 0) {
            --FWriteFailures;
            return {false, 0, FWriteError};
        }
        // A write limit cuts the chunk short, and the reported count is the cut size.
        size_t n = std::min(data.size(), FWriteLimit);
        chunk.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
        FWritten.insert(FWritten.end(), chunk.begin(), chunk.end());
        // The handler is copied under the lock and called outside it, since it may call Feed,
        // which takes the lock.
        handler = FOnWrite;
    }
    // The line carries the bytes before the device can answer them.
    if (FByteTime.count() > 0) std::this_thread::sleep_for(FByteTime * static_cast<int64_t>(chunk.size()));
    if (handler) handler(*this, chunk);
    return {true, chunk.size(), 0};
}

} // namespace tesk

#pragma once
// The program's one serial port. Blocking reads and writes with Windows-style time-outs over a
// pluggable low-level device (termios on a device path by default, an in-memory port in tests),
// and a re-entrant port lock that each operation takes or leaves to its caller, so a protocol can
// hold the port from writing a request until it has read the whole answer.
#include "Services/Format.h"
#include "Services/LockOrder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tesk {

class TPortTable;

enum TComBaudRate {
    comBR110,
    comBR300,
    comBR600,
    comBR1200,
    comBR2400,
    comBR4800,
    comBR9600,
    comBR14400,
    comBR19200,
    comBR38400,
    comBR56000,
    comBR57600,
    comBR115200,
    comBR128000,
    comBR256000,
    comBRUnknown
};

enum TComParity { comNoParity, comOddParity, comEvenParity, comMarkParity, comSpaceParity };

enum TComStopBits { comOneStopBit, comOne5StopBits, comTwoStopBits };

enum TComPortDebugLevel { DBG_NONE, DBG_INFO, DBG_COMM, DBG_THREAD };

enum TComMultiPortLockingStrategy {
    lsAllAutomatic,
    lsAllManual,
    lsCustom,
    lsGroupWriteRead,
    lsReadDataWithControl
};

enum TClearBufferOption { cbNone, cbRxOnly, cbTxOnly, cbBothRxTx };

// The answer buffer of the protocols.
using TAnswerArray = std::vector<uint8_t>;

// Bits per second of a member; 0 for comBRUnknown.
uint32_t BaudRateValue(TComBaudRate rate);
// The member with exactly that rate, comBRUnknown for any other.
TComBaudRate BaudRateFromValue(uint32_t bitsPerSecond);
// Whether the system's serial layer can set the rate (termios has no 14400, 56000, 128000,
// 256000).
bool BaudRateSupported(TComBaudRate rate);

// Every port error; the texts are the ones the user sees.
class EComPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The five time-outs in milliseconds, named as on the wire driver they come from.
struct TCommTimeouts {
    uint32_t ReadIntervalTimeout = 100;
    uint32_t ReadTotalTimeoutMultiplier = 50;
    uint32_t ReadTotalTimeoutConstant = 200;
    uint32_t WriteTotalTimeoutMultiplier = 50;
    uint32_t WriteTotalTimeoutConstant = 50;
    bool operator==(const TCommTimeouts&) const = default;
};

// The time-outs the port applies: as set, times the build's TESK_TIMEOUT_FACTOR (1 but in
// sanitizer test builds).
TCommTimeouts ScaledTimeouts(TCommTimeouts timeouts);

class TComMultiPortTimeouts {
public:
    uint32_t IntervalTimeout() const { return FTimeouts.ReadIntervalTimeout; }
    uint32_t ReadMultiplier() const { return FTimeouts.ReadTotalTimeoutMultiplier; }
    uint32_t ReadConstant() const { return FTimeouts.ReadTotalTimeoutConstant; }
    uint32_t WriteMultiplier() const { return FTimeouts.WriteTotalTimeoutMultiplier; }
    uint32_t WriteConstant() const { return FTimeouts.WriteTotalTimeoutConstant; }
    void SetIntervalTimeout(uint32_t value);
    void SetReadMultiplier(uint32_t value);
    void SetReadConstant(uint32_t value);
    void SetWriteMultiplier(uint32_t value);
    void SetWriteConstant(uint32_t value);

    const TCommTimeouts& Values() const { return FTimeouts; }
    // Copies all five values; fires OnChange once when any differed.
    void Assign(const TComMultiPortTimeouts& source);

    std::function<void()> OnChange;

private:
    void Store(uint32_t& field, uint32_t value);
    TCommTimeouts FTimeouts;
};

// A flag set true leaves that half of an operation's locking to its caller.
class TComMultiPortLockingOptions {
public:
    bool ManualCloseLock() const { return FFlags[0]; }
    bool ManualCloseUnlock() const { return FFlags[1]; }
    bool ManualOpenLock() const { return FFlags[2]; }
    bool ManualOpenUnlock() const { return FFlags[3]; }
    bool ManualReadLock() const { return FFlags[4]; }
    bool ManualReadUnlock() const { return FFlags[5]; }
    bool ManualWriteLock() const { return FFlags[6]; }
    bool ManualWriteUnlock() const { return FFlags[7]; }
    void SetManualCloseLock(bool value) { Store(0, value); }
    void SetManualCloseUnlock(bool value) { Store(1, value); }
    void SetManualOpenLock(bool value) { Store(2, value); }
    void SetManualOpenUnlock(bool value) { Store(3, value); }
    void SetManualReadLock(bool value) { Store(4, value); }
    void SetManualReadUnlock(bool value) { Store(5, value); }
    void SetManualWriteLock(bool value) { Store(6, value); }
    void SetManualWriteUnlock(bool value) { Store(7, value); }

    // Copies all eight flags; fires OnChange once when any differed.
    void Assign(const TComMultiPortLockingOptions& source);
    // Writes all eight flags in declaration order without firing OnChange.
    void SetAllSilently(const bool (&flags)[8]);

    std::function<void()> OnChange;

private:
    void Store(int index, bool value);
    bool FFlags[8] = {false, false, false, false, false, false, false, false};
};

// Line settings as the low-level device applies them.
struct TComLineSettings {
    uint32_t BaudRate = 0; // bits per second, 0 = unknown
    uint8_t ByteSize = 8;
    TComParity Parity = comNoParity;
    TComStopBits StopBits = comOneStopBit;
    bool operator==(const TComLineSettings&) const = default;
};

// Outcome of one system read or write: Ok false with an errno value in Error on failure.
struct TComIoResult {
    bool Ok = true;
    size_t Count = 0;
    int Error = 0;
};

// The port's one seam to the system: the termios device, or an in-memory port in tests.
// Error results are errno values (0 = success).
class IComPortDevice {
public:
    virtual ~IComPortDevice() = default;
    // Opens the device for exclusive use (no other program may open it meanwhile).
    virtual int Open(const std::string& path) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The system handle, -1 when closed or when there is none.
    virtual int Handle() const { return -1; }
    // Raw binary line, no flow control, DTR and RTS not driven.
    virtual int Configure(const TComLineSettings& settings) = 0;
    virtual int ReadSettings(TComLineSettings& settings) = 0;
    // Discards unread input (rx), including anything read ahead, and unsent output (tx).
    virtual int Purge(bool rx, bool tx) = 0;
    // Reads up to data.size() bytes. Waits at most totalMs for all of them (0 = no total limit)
    // and, once a byte has arrived, at most intervalMs for the next (0 = no interval limit).
    // intervalMs = UINT32_MAX with totalMs = 0 returns at once with what is there.
    // A time-out is Ok with the count read so far; a vanished device is a failure.
    // expected: the bytes the caller still wants in this read, data.size() included. A device
    // may take up to that many from the line within the call's time-outs and hand the surplus
    // out on the next calls, so a byte-by-byte read need not wake for every byte.
    virtual TComIoResult Read(std::span<uint8_t> data, uint32_t intervalMs, uint32_t totalMs,
                              size_t expected) = 0;
    // Writes the bytes, waiting at most totalMs (0 = no limit); a time-out is Ok with a short
    // count.
    virtual TComIoResult Write(std::span<const uint8_t> data, uint32_t totalMs) = 0;
};

// The termios implementation of the seam.
std::unique_ptr<IComPortDevice> CreateSystemComPortDevice();

// A re-entrant lock whose release is checked: releasing a lock that the calling thread does not
// hold is a programming error (std::logic_error), never undefined behaviour.
class TComPortLock {
public:
    void Enter();
    void Leave();
    // Times the calling thread holds the lock (0 when another thread or nobody holds it).
    int HeldByCaller() const;
    bool Held() const;

private:
    mutable std::mutex FMutex;
    std::condition_variable FFree;
    std::thread::id FOwner;
    int FOwnerTid = 0;
    int FDepth = 0;
};

class TComMultiPort {
public:
    TComMultiPort();
    // The port over the given low-level device instead of the system's.
    explicit TComMultiPort(std::shared_ptr<IComPortDevice> device);
    ~TComMultiPort();
    TComMultiPort(const TComMultiPort&) = delete;
    TComMultiPort& operator=(const TComMultiPort&) = delete;

    // Where port numbers are turned into device paths; DefaultPortTable() unless set.
    void SetPortTable(std::shared_ptr<TPortTable> table);
    // The device path of a port number, through the port table.
    std::string DevicePath(uint8_t number) const;

    int Handle() const;
    bool IsOpen() const;
    // Copy of the line settings last read from or written to the device.
    TComLineSettings DCB() const;

    TComBaudRate BaudRate() const { return FBaudRate; }
    // Refuses a rate the system cannot set (EComPortError), keeping the old one.
    void SetBaudRate(TComBaudRate value);
    uint8_t ByteSize() const { return FByteSize; }
    void SetByteSize(uint8_t value);
    uint8_t ComDevice() const { return FComDevice; }
    void SetComDevice(uint8_t value);
    bool ForceConfigure() const { return FForceConfigure; }
    void SetForceConfigure(bool value);
    bool ReadOneByte() const { return FReadOneByte; }
    void SetReadOneByte(bool value) { FReadOneByte = value; }
    bool UseTimeouts() const { return FUseTimeouts; }
    void SetUseTimeouts(bool value);
    TComParity Parity() const { return FParity; }
    void SetParity(TComParity value);
    TComStopBits StopBits() const { return FStopBits; }
    void SetStopBits(TComStopBits value);
    TComMultiPortTimeouts& Timeouts() { return FTimeouts; }
    const TComMultiPortTimeouts& Timeouts() const { return FTimeouts; }
    void SetTimeouts(const TComMultiPortTimeouts& value) { FTimeouts.Assign(value); }
    bool ThreadSafe() const { return FLockSection != nullptr; }
    void SetThreadSafe(bool value);
    TComMultiPortLockingOptions& LockingOptions() { return FLockingOptions; }
    const TComMultiPortLockingOptions& LockingOptions() const { return FLockingOptions; }
    void SetLockingOptions(const TComMultiPortLockingOptions& value) { FLockingOptions.Assign(value); }
    TComMultiPortLockingStrategy LockingStrategy() const { return FLockingStrategy; }
    void SetLockingStrategy(TComMultiPortLockingStrategy value);
    bool Debug() const { return FDebugLevel >= DBG_COMM; }
    void SetDebug(bool value);
    TComPortDebugLevel DebugLevel() const { return FDebugLevel; }

    void Open();
    void Close();
    bool ReadCommState();
    bool WriteCommState();
    // Writes the line settings when ForceConfigure is set and the port is open.
    virtual void UpdateCommState();

    bool ClearBuffer(TClearBufferOption option);
    // Writes the first count bytes of data (count beyond data is a programming error).
    bool WriteData(std::span<const uint8_t> data, uint32_t count, uint32_t& written);
    // Reads length bytes into data (zero-filled first); false on a failure or a short read.
    bool ReadData(std::span<uint8_t> data, uint32_t length, uint32_t& readNum);
    // As ReadData, filling data from offset on; data grows when it is too short. ahead: bytes
    // the caller will read next, which the device may collect in the same wait.
    bool ReadDataEx(TAnswerArray& data, uint32_t offset, uint32_t length, uint32_t& readNum, uint32_t ahead = 0);

    void AcquireLock();
    void ReleaseLock();
    // Times the calling thread holds the port lock (tests and assertions).
    int LockHeldByCaller() const;

private:
    // Both check first whether the line is written, so a line that is not costs no text.
    void Log(TComPortDebugLevel level, std::string_view text) const;
    void Log(TComPortDebugLevel level, std::string_view pattern, std::initializer_list<FormatArg> args) const;
    // Whether lines of that level are written.
    bool Logging(TComPortDebugLevel level) const;
    std::string DebugName() const;
    void LockIf(bool manual);
    void UnlockIf(bool manual);
    bool ReadInto(uint8_t* target, uint32_t length, uint32_t& readNum, uint32_t ahead = 0);
    void LogRead(std::span<const uint8_t> bytes, uint32_t readNum);
    void ApplyStrategyFlags(TComMultiPortLockingStrategy strategy);
    std::string OpenErrorText(const std::string& path, int error) const;

    std::shared_ptr<IComPortDevice> FDevice;
    std::shared_ptr<TPortTable> FPortTable;
    TComLineSettings FCommConfig;
    TComBaudRate FBaudRate = comBRUnknown;
    uint8_t FByteSize = 8;
    uint8_t FComDevice = 1;
    bool FForceConfigure = true;
    bool FReadOneByte = true;
    bool FUseTimeouts = true;
    TComParity FParity = comNoParity;
    TComStopBits FStopBits = comOneStopBit;
    TComMultiPortTimeouts FTimeouts;
    // The time-outs in force on the device; reads and writes use these.
    TCommTimeouts FActiveTimeouts;
    TComMultiPortLockingOptions FLockingOptions;
    TComMultiPortLockingStrategy FLockingStrategy = lsAllAutomatic;
    std::unique_ptr<TComPortLock> FLockSection;
    // The UI may switch the log while the polling thread reads and writes.
    std::atomic<TComPortDebugLevel> FDebugLevel{DBG_NONE};
    std::atomic<bool> FLoggerInitialized{false};
};

// The process-wide debug log of the port: "log_yyyy-mm-dd_hh.nn.ss.txt".
class TComPortLogger {
public:
    // Opens (truncates) the file "log" + suffix + ".txt" in the directory (current when empty).
    static void Open(const std::string& suffix);
    static bool IsOpen();
    // Appends "yyyy-mm-dd hh:nn:ss.zzz (thread id): text\r\n".
    static void Write(std::string_view text);
    static void Close();
    // The file being written, empty when none.
    static std::string FileName();
    // Where the next Open puts its file (tests); empty = the current directory.
    static void SetDirectory(const std::string& directory);
};

} // namespace tesk

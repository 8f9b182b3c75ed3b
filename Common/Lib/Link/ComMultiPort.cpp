/*
 * Drives one serial port through an IComPortDevice. Line settings are cached in fields and in
 * FCommConfig. When ForceConfigure is set, WriteCommState pushes them to the device; otherwise
 * Open adopts the device's own settings through ReadCommState. The timeout and locking-option
 * objects report edits through OnChange. Timeout edits reapply the line state, and flag edits
 * switch the strategy to lsCustom. Open, Close, WriteData and the reads take the optional
 * reentrant TComPortLock unless their locking flag marks that step manual, and they release it on
 * every exit, including exceptions.
 */
#include "Link/ComMultiPort.h"

#include "Services/Format.h"
#include "Services/History.h"
#include "Link/PortTable.h"
#include "Services/Translation.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

namespace tesk {

namespace {

// Indexed by TComBaudRate; the trailing 0 belongs to comBRUnknown.
constexpr uint32_t kRateValues[] = {110,   300,   600,   1200,  2400,   4800,   9600,   14400,
                                    19200, 38400, 56000, 57600, 115200, 128000, 256000, 0};
// Keeps the table in step with the enum, so indexing by any rate from comBR110 to comBRUnknown
// stays inside it.
static_assert(std::size(kRateValues) == comBRUnknown + 1);

// Windows time-outs are products of 32-bit values; keep the sum from wrapping.
uint32_t TotalTimeout(uint32_t multiplier, uint32_t count, uint32_t constant) {
    // For multiplier 10, count 1000 and constant 500 the total is 10500. For 4000000 × 2000 the
    // product exceeds 4294967295 and the result is clamped to that maximum.
    uint64_t total = uint64_t(multiplier) * count + constant;
    return total > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(total);
}

// "$01 $02 $03"
std::string HexDump(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string dump;
    // Each byte takes at most four characters: a space, '$' and two digits. {0x01, 0xAB} gives
    // "$01 $AB".
    dump.reserve(bytes.size() * 4);
    for (const uint8_t b : bytes) {
        if (!dump.empty()) dump += ' ';
        dump += '$';
        dump += kDigits[b >> 4];
        dump += kDigits[b & 0x0F];
    }
    return dump;
}

std::string SystemErrorText(int error) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

// What the user can do about a failed open, after the system's own text.
std::string OpenErrorHint(int error) {
    // The errno values are grouped by what the user can do; any other code gets no hint.
    switch (error) {
    case EACCES:
    case EPERM:
        return _("You have no permission to use this port. Add your user to the \"dialout\" group "
                 "and log in again.");
    case EBUSY:
    case EWOULDBLOCK:
        return _("The port is in use by another program. Close that program and try again.");
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return _("The port does not exist. Check that the device is plugged in or choose "
                 "another port.");
    case ENOTTY:
        return _("This path is not a serial port.");
    default:
        return {};
    }
}

} // namespace

// Any value outside the enum's range gives 0, as comBRUnknown does.
uint32_t BaudRateValue(TComBaudRate rate) {
    return rate >= comBR110 && rate <= comBRUnknown ? kRateValues[rate] : 0;
}

TComBaudRate BaudRateFromValue(uint32_t bitsPerSecond) {
    // The search stops before the sentinel, so 0 and any unlisted rate map to comBRUnknown. For
    // example, 9600 returns comBR9600.
    for (int i = comBR110; i < comBRUnknown; ++i)
        if (kRateValues[i] == bitsPerSecond) return static_cast<TComBaudRate>(i);
    return comBRUnknown;
}

bool BaudRateSupported(TComBaudRate rate) {
    // These rates are in the table but rejected by SetBaudRate; every other in-range rate is
    // accepted.
    switch (rate) {
    case comBR14400:
    case comBR56000:
    case comBR128000:
    case comBR256000:
    case comBRUnknown:
        return false;
    default:
        return rate >= comBR110 && rate < comBRUnknown;
    }
}

// ---- TComMultiPortTimeouts

TCommTimeouts ScaledTimeouts(TCommTimeouts timeouts) {
    constexpr uint32_t factor = TESK_TIMEOUT_FACTOR;
    // With a factor of 1 the loop is compiled out and the values pass through unchanged.
    if constexpr (factor != 1) {
        for (uint32_t* value : {&timeouts.ReadIntervalTimeout, &timeouts.ReadTotalTimeoutMultiplier,
                                &timeouts.ReadTotalTimeoutConstant, &timeouts.WriteTotalTimeoutMultiplier,
                                &timeouts.WriteTotalTimeoutConstant})
            *value *= factor;
    }
    return timeouts;
}

void TComMultiPortTimeouts::Store(uint32_t& field, uint32_t value) {
    // OnChange fires only on a real change, so storing the same value again does not reconfigure
    // the port.
    if (field == value) return;
    field = value;
    if (OnChange) OnChange();
}

void TComMultiPortTimeouts::SetIntervalTimeout(uint32_t value) { Store(FTimeouts.ReadIntervalTimeout, value); }
void TComMultiPortTimeouts::SetReadMultiplier(uint32_t value) { Store(FTimeouts.ReadTotalTimeoutMultiplier, value); }
void TComMultiPortTimeouts::SetReadConstant(uint32_t value) { Store(FTimeouts.ReadTotalTimeoutConstant, value); }
void TComMultiPortTimeouts::SetWriteMultiplier(uint32_t value) { Store(FTimeouts.WriteTotalTimeoutMultiplier, value); }
void TComMultiPortTimeouts::SetWriteConstant(uint32_t value) { Store(FTimeouts.WriteTotalTimeoutConstant, value); }

void TComMultiPortTimeouts::Assign(const TComMultiPortTimeouts& source) {
    // The whole set is compared and copied at once, so several changed fields raise a single
    // OnChange.
    if (FTimeouts == source.FTimeouts) return;
    FTimeouts = source.FTimeouts;
    if (OnChange) OnChange();
}

// ---- TComMultiPortLockingOptions

void TComMultiPortLockingOptions::Store(int index, bool value) {
    // index selects one of the eight flags, in the order given in ApplyStrategyFlags.
    if (FFlags[index] == value) return;
    FFlags[index] = value;
    if (OnChange) OnChange();
}

void TComMultiPortLockingOptions::Assign(const TComMultiPortLockingOptions& source) {
    if (std::equal(std::begin(FFlags), std::end(FFlags), std::begin(source.FFlags))) return;
    std::copy(std::begin(source.FFlags), std::end(source.FFlags), std::begin(FFlags));
    if (OnChange) OnChange();
}

void TComMultiPortLockingOptions::SetAllSilently(const bool (&flags)[8]) {
    // No OnChange here, so applying a strategy's flags does not turn the strategy into lsCustom.
    std::copy(std::begin(flags), std::end(flags), std::begin(FFlags));
}

// ---- TComPortLock

void TComPortLock::Enter() {
    auto self = std::this_thread::get_id();
    bool outermost;
    {
        std::lock_guard held(FMutex);
        outermost = FDepth == 0 || FOwner != self;
    }
    // The state locks the caller holds are let go for the line's time, before it waits for it.
    if (outermost) lockorder::GoingOnTheLine();
    // GoingOnTheLine runs outside the mutex and only for the outermost entry; BackFromTheLine in
    // Leave undoes it.
    lockorder::Acquiring(this, TLockRank::Port, "port's lock");
    std::unique_lock guard(FMutex);
    // A nested Enter by the owner only deepens the count; no wait, OnTheLine or owner change.
    if (FDepth > 0 && FOwner == self) {
        ++FDepth;
        lockorder::Acquired(this, TLockRank::Port, "port's lock");
        return;
    }
    // On the UI thread the wait for a busy lock is timed and reported with the holder's tid, which
    // is read before waiting. The guard is still held afterwards, so the wait below returns at
    // once.
    if (FDepth > 0 && lockorder::OnUIThread()) {
        const int holder = FOwnerTid;
        const auto start = std::chrono::steady_clock::now();
        FFree.wait(guard, [this] { return FDepth == 0; });
        // Its holder is on the line by definition.
        lockorder::UIWaited("port's lock", holder, std::chrono::steady_clock::now() - start, true);
    }
    FFree.wait(guard, [this] { return FDepth == 0; });
    FOwner = self;
    // The tid is recorded only when lock checks are built in; otherwise it stays 0.
    FOwnerTid = kLockChecks ? lockorder::CurrentTid() : 0;
    FDepth = 1;
    lockorder::Acquired(this, TLockRank::Port, "port's lock");
    lockorder::OnTheLine(true);
}

void TComPortLock::Leave() {
    std::unique_lock guard(FMutex);
    // Every Leave must come from the owning thread; unbalanced or foreign releases throw before
    // any state changes.
    if (FDepth == 0 || FOwner != std::this_thread::get_id())
        throw std::logic_error("The port lock is released by a thread that does not hold it");
    lockorder::Released(this);
    // Only the last matching Leave frees the lock. The mutex is unlocked before notify_one, so the
    // woken waiter does not block on it.
    if (--FDepth == 0) {
        lockorder::OnTheLine(false);
        FOwner = {};
        FOwnerTid = 0;
        guard.unlock();
        FFree.notify_one();
        lockorder::BackFromTheLine();
    }
}

int TComPortLock::HeldByCaller() const {
    std::lock_guard guard(FMutex);
    // Gives the caller's nesting depth, or 0 when another thread or nobody holds the lock.
    return FDepth > 0 && FOwner == std::this_thread::get_id() ? FDepth : 0;
}

bool TComPortLock::Held() const {
    // Reports a hold by any thread.
    std::lock_guard guard(FMutex);
    return FDepth > 0;
}

// ---- TComMultiPort

TComMultiPort::TComMultiPort() : TComMultiPort(CreateSystemComPortDevice()) {
    // Only this constructor sets a port table; with an injected device FPortTable stays null and
    // DevicePath falls back to the COM name.
    FPortTable = DefaultPortTable();
}

TComMultiPort::TComMultiPort(std::shared_ptr<IComPortDevice> device) : FDevice(std::move(device)) {
    // Both callbacks capture this, so the option objects must not call them after the port is
    // gone.
    FTimeouts.OnChange = [this] {
        if (FUseTimeouts) UpdateCommState();
    };
    FLockingOptions.OnChange = [this] { FLockingStrategy = lsCustom; };
    // When the device is not open this only resets FCommConfig to zero settings.
    ReadCommState();
}

TComMultiPort::~TComMultiPort() {
    // Close may throw while taking the port lock. The device is still closed directly below, and
    // the logger opened by SetDebug is shut.
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; the device is closed below in any case.
    }
    if (FDevice && FDevice->IsOpen()) FDevice->Close();
    if (FLoggerInitialized) TComPortLogger::Close();
}

void TComMultiPort::SetPortTable(std::shared_ptr<TPortTable> table) { FPortTable = std::move(table); }

std::string TComMultiPort::DevicePath(uint8_t number) const {
    // Without a table (an injected device) the number's own name serves as the path.
    if (!FPortTable) return Format("COM%d", {number});
    // An empty path from the table makes Open fail with ENOENT.
    return FPortTable->PathOf(number);
}

// Gives -1 while the port is closed.
int TComMultiPort::Handle() const { return FDevice->IsOpen() ? FDevice->Handle() : -1; }

bool TComMultiPort::IsOpen() const { return FDevice->IsOpen(); }

TComLineSettings TComMultiPort::DCB() const { return FCommConfig; }

void TComMultiPort::SetBaudRate(TComBaudRate value) {
    // Each setter skips equal values and then reconfigures only through UpdateCommState, that is,
    // when ForceConfigure is set and the port is open.
    if (value == FBaudRate) return;
    // comBRUnknown is allowed and stores a BaudRate of 0; Open refuses it only under
    // ForceConfigure.
    if (value != comBRUnknown && !BaudRateSupported(value))
        throw EComPortError(Format("Baud rate %d is not supported by the serial ports of this system",
                                   {BaudRateValue(value)}));
    FBaudRate = value;
    FCommConfig.BaudRate = BaudRateValue(value);
    UpdateCommState();
}

void TComMultiPort::SetByteSize(uint8_t value) {
    if (value == FByteSize) return;
    FByteSize = value;
    FCommConfig.ByteSize = value;
    UpdateCommState();
}

void TComMultiPort::SetParity(TComParity value) {
    if (value == FParity) return;
    FParity = value;
    FCommConfig.Parity = value;
    UpdateCommState();
}

void TComMultiPort::SetStopBits(TComStopBits value) {
    if (value == FStopBits) return;
    FStopBits = value;
    FCommConfig.StopBits = value;
    UpdateCommState();
}

void TComMultiPort::SetForceConfigure(bool value) {
    if (value == FForceConfigure) return;
    FForceConfigure = value;
    UpdateCommState();
}

void TComMultiPort::SetUseTimeouts(bool value) {
    if (value == FUseTimeouts) return;
    FUseTimeouts = value;
    UpdateCommState();
}

void TComMultiPort::SetComDevice(uint8_t value) {
    // Logged before the equality check, so repeated calls with the same number are logged too.
    Log(DBG_COMM, ".....ComMultiPort --> SetComDevice /Value:%d /FComDevice:%d.....", {value, FComDevice});
    if (value == FComDevice) return;
    // Switching devices closes the current port without reopening it; the next Open uses the new
    // number.
    if (IsOpen()) Close();
    FComDevice = value;
    Log(DBG_COMM, ".....ComMultiPort --> SetComDevice /ComDevice:%d.....", {value});
}

void TComMultiPort::SetThreadSafe(bool value) {
    if (value) {
        // Enabling again keeps the existing lock and its state.
        if (!FLockSection) FLockSection = std::make_unique<TComPortLock>();
        return;
    }
    // Removal is refused while any thread holds the lock.
    if (FLockSection && FLockSection->Held())
        throw std::logic_error("The port lock cannot be removed while it is held");
    FLockSection.reset();
}

void TComMultiPort::ApplyStrategyFlags(TComMultiPortLockingStrategy strategy) {
    // Close lock/unlock, Open lock/unlock, Read lock/unlock, Write lock/unlock; true = manual.
    static constexpr bool kAllAutomatic[8] = {false, false, false, false, false, false, false, false};
    static constexpr bool kAllManual[8] = {true, true, true, true, true, true, true, true};
    // By the order above, a write takes the lock and keeps it, and the following read releases it
    // without taking it again, so a request and its answer share one hold.
    static constexpr bool kGroupWriteRead[8] = {false, false, false, false, true, false, false, true};
    // Reads neither take nor release the lock here, so after the write the caller must release it
    // itself.
    static constexpr bool kReadDataWithControl[8] = {false, false, false, false, true, true, false, true};
    switch (strategy) {
    case lsAllAutomatic: FLockingOptions.SetAllSilently(kAllAutomatic); break;
    case lsAllManual: FLockingOptions.SetAllSilently(kAllManual); break;
    case lsGroupWriteRead: FLockingOptions.SetAllSilently(kGroupWriteRead); break;
    case lsReadDataWithControl: FLockingOptions.SetAllSilently(kReadDataWithControl); break;
    case lsCustom: break;
    }
}

void TComMultiPort::SetLockingStrategy(TComMultiPortLockingStrategy value) {
    if (value == FLockingStrategy) return;
    // lsCustom leaves the current flags as they are.
    FLockingStrategy = value;
    ApplyStrategyFlags(value);
}

void TComMultiPort::SetDebug(bool value) {
    FDebugLevel = value ? DBG_COMM : DBG_NONE;
    // The logger is opened once per port; turning debug off later only lowers the level. A stamp
    // "yyyy-mm-dd hh:nn:ss.zzz" gives the suffix "_yyyy-mm-dd_hh.nn.ss".
    if (value && !FLoggerInitialized) {
        std::string stamp = NowTimeStamp(); // "yyyy-mm-dd hh:nn:ss.zzz"
        // Appended piece by piece: chained operator+ on substrings trips g++ 12's -Wrestrict at -O2.
        std::string suffix = "_";
        suffix.append(stamp, 0, 10).append("_").append(stamp, 11, 2).append(".");
        suffix.append(stamp, 14, 2).append(".").append(stamp, 17, 2);
        TComPortLogger::Open(suffix);
        FLoggerInitialized = true;
    }
}

bool TComMultiPort::Logging(TComPortDebugLevel level) const {
    // A message is written only when its level does not exceed FDebugLevel and the logger is open.
    return FDebugLevel >= level && FLoggerInitialized && TComPortLogger::IsOpen();
}

void TComMultiPort::Log(TComPortDebugLevel level, std::string_view text) const {
    if (Logging(level)) TComPortLogger::Write(text);
}

void TComMultiPort::Log(TComPortDebugLevel level, std::string_view pattern, std::initializer_list<FormatArg> args) const {
    if (Logging(level)) TComPortLogger::Write(Format(pattern, args));
}

std::string TComMultiPort::DebugName() const { return Format("COM%d", {FComDevice}); }

void TComMultiPort::LockIf(bool manual) {
    // The lock is taken only when thread safety is on and the step's flag does not mark it manual;
    // UnlockIf follows the same rule.
    if (ThreadSafe() && !manual) AcquireLock();
}

void TComMultiPort::UnlockIf(bool manual) {
    if (ThreadSafe() && !manual) ReleaseLock();
}

std::string TComMultiPort::OpenErrorText(const std::string& path, int error) const {
    std::string text = SystemErrorText(error);
    std::string hint = OpenErrorHint(error);
    if (!hint.empty()) text += "\r\n" + hint;
    return Format("Error while opening port %s [code %d]:\r\n%s", {path, error, text});
}

void TComMultiPort::Open() {
    LockIf(FLockingOptions.ManualOpenLock());
    try {
        if (!IsOpen()) {
            // This check runs before any device call, so a forced configuration never opens the
            // port without a rate.
            if (FForceConfigure && FBaudRate == comBRUnknown) throw EComPortError("Baud rate is not set");
            Log(DBG_INFO, ".....ComMultiPort --> InternalOpen [OPEN] /FComDevice:%d.....", {FComDevice});
            std::string path = DevicePath(FComDevice);
            // An empty path is reported as ENOENT, and the message names the port by its COM name
            // instead.
            int error = path.empty() ? ENOENT : FDevice->Open(path);
            if (error != 0) {
                Log(DBG_INFO, ".....ComMultiPort --> InternalOpen [ERROR] /FComDevice:%d.....", {FComDevice});
                throw EComPortError(OpenErrorText(path.empty() ? DebugName() : path, error));
            }
            // With ForceConfigure the cached settings are pushed to the device; otherwise the
            // device's current settings become the cached ones.
            if (FForceConfigure)
                WriteCommState();
            else
                ReadCommState();
        }
        Log(DBG_THREAD, " Open");
    } catch (...) {
        UnlockIf(FLockingOptions.ManualOpenUnlock());
        throw;
    }
    // On both paths the unlock follows the Open-unlock flag, so an exception never leaves an
    // automatic lock held.
    UnlockIf(FLockingOptions.ManualOpenUnlock());
}

void TComMultiPort::Close() {
    LockIf(FLockingOptions.ManualCloseLock());
    // Closing an already closed port only logs and releases.
    if (IsOpen()) {
        Log(DBG_INFO, ".....ComMultiPort --> InternalClose [CLOSE] /FComDevice:%d.....", {FComDevice});
        FDevice->Close();
    }
    Log(DBG_THREAD, " Close");
    UnlockIf(FLockingOptions.ManualCloseUnlock());
}

bool TComMultiPort::WriteCommState() {
    if (!IsOpen()) throw EComPortError("Port is not open");
    TComLineSettings settings{BaudRateValue(FBaudRate), FByteSize, FParity, FStopBits};
    // A result of 0 means success. Each later step runs only while every earlier one succeeded.
    bool ok = FDevice->Configure(settings) == 0;
    // termios has no time-out registers: the port applies them itself on every read and write.
    if (ok && FUseTimeouts) FActiveTimeouts = ScaledTimeouts(FTimeouts.Values());
    // The driver's queue sizes are fixed on Linux; there is nothing to set.
    if (ok) ok = FDevice->Purge(true, true) == 0;
    // The settings are read back so that FCommConfig shows what the driver accepted, not what was
    // asked for.
    if (ok) {
        TComLineSettings back;
        ok = FDevice->ReadSettings(back) == 0;
        if (ok) FCommConfig = back;
    }
    return ok;
}

bool TComMultiPort::ReadCommState() {
    // FCommConfig is reset first, so a closed port or failed read leaves zero settings.
    FCommConfig = TComLineSettings{0, 0, comNoParity, comOneStopBit};
    if (!IsOpen()) return false;
    TComLineSettings settings;
    if (FDevice->ReadSettings(settings) != 0) return false;
    FCommConfig = settings;
    FBaudRate = BaudRateFromValue(settings.BaudRate);
    FByteSize = settings.ByteSize;
    // Parity values from comOddParity to comSpaceParity are kept; anything else becomes
    // comNoParity.
    FParity = settings.Parity >= comOddParity && settings.Parity <= comSpaceParity ? settings.Parity
                                                                                   : comNoParity;
    return true;
}

void TComMultiPort::UpdateCommState() {
    if (FForceConfigure && IsOpen()) WriteCommState();
}

bool TComMultiPort::ClearBuffer(TClearBufferOption option) {
    // Gives false on a closed port.
    if (!IsOpen()) return false;
    bool rx = option == cbRxOnly || option == cbBothRxTx;
    bool tx = option == cbTxOnly || option == cbBothRxTx;
    return FDevice->Purge(rx, tx) == 0;
}

bool TComMultiPort::WriteData(std::span<const uint8_t> data, uint32_t count, uint32_t& written) {
    // This check runs before the lock, so a bad count throws without touching the lock.
    if (count > data.size()) throw std::logic_error("WriteData: count exceeds the data given");
    LockIf(FLockingOptions.ManualWriteLock());
    bool ok = false;
    try {
        written = 0;
        // On a closed port nothing is sent, written stays 0 and the result is false.
        if (IsOpen()) {
            // For multiplier 2, count 10 and constant 100 the write may take up to 120.
            TComIoResult result = FDevice->Write(
                data.first(count),
                TotalTimeout(FActiveTimeouts.WriteTotalTimeoutMultiplier, count,
                             FActiveTimeouts.WriteTotalTimeoutConstant));
            written = static_cast<uint32_t>(result.Count);
            ok = result.Ok;
        }
        // The dump is built only when the line is written: it costs more than the write itself.
        if (Logging(DBG_COMM))
            Log(DBG_COMM, "  WriteData (Req:%d Wrote:%d) << %s", {count, written, HexDump(data.first(count))});
        else if (count >= 2)
            Log(DBG_INFO, "  WriteData (Req:%d Wrote:%d) << $%.02X", {count, written, data[1]});
        else
            Log(DBG_INFO, "  WriteData (Req:%d Wrote:%d)", {count, written});
    } catch (...) {
        UnlockIf(FLockingOptions.ManualWriteUnlock());
        throw;
    }
    UnlockIf(FLockingOptions.ManualWriteUnlock());
    return ok;
}

// Fills target until length bytes arrive, the device reports an error or a read returns nothing.
// readNum counts the bytes received even on failure. For length 5, a read of 3 followed by an
// empty read gives readNum 3 and false.
bool TComMultiPort::ReadInto(uint8_t* target, uint32_t length, uint32_t& readNum, uint32_t ahead) {
    uint32_t remaining = length;
    bool ok = true;
    while (remaining > 0) {
        if (!IsOpen()) {
            ok = false;
            break;
        }
        // With FReadOneByte each call asks for one byte, so the time-out is computed per byte.
        uint32_t chunk = FReadOneByte ? 1 : remaining;
        TComIoResult result = FDevice->Read(
            std::span<uint8_t>(target + (length - remaining), chunk), FActiveTimeouts.ReadIntervalTimeout,
            TotalTimeout(FActiveTimeouts.ReadTotalTimeoutMultiplier, chunk, FActiveTimeouts.ReadTotalTimeoutConstant),
            size_t{remaining} + ahead);
        if (!result.Ok) {
            remaining -= static_cast<uint32_t>(std::min<size_t>(result.Count, remaining));
            ok = false;
            break;
        }
        // An empty successful read is a time-out: the loop stops with a short count.
        if (result.Count == 0) break;
        remaining -= static_cast<uint32_t>(std::min<size_t>(result.Count, remaining));
    }
    readNum = length - remaining;
    return ok && readNum == length;
}

// The full hex dump is written only at DBG_COMM; at DBG_INFO at most the first two bytes are
// shown.
void TComMultiPort::LogRead(std::span<const uint8_t> bytes, uint32_t readNum) {
    const auto length = static_cast<uint32_t>(bytes.size());
    if (Logging(DBG_COMM)) {
        if (length == 1)
            Log(DBG_COMM, "  ReadData  (Req:%d Read:%d)  >> $%.02X", {length, readNum, bytes[0]});
        else if (length == 0)
            Log(DBG_COMM, "  ReadData  (Req:%d Read:%d)", {length, readNum});
        else
            Log(DBG_COMM, "                                   %s (Req:%d Read:%d)", {HexDump(bytes), length, readNum});
    } else if (length < 2) {
        Log(DBG_INFO, "  ReadData  (Req:%d Read:%d)", {length, readNum});
    } else {
        Log(DBG_INFO, "  ReadData  (Req:%d Read:%d)  >> $%.02X $%.02X ...", {length, readNum, bytes[0], bytes[1]});
    }
}

bool TComMultiPort::ReadData(std::span<uint8_t> data, uint32_t length, uint32_t& readNum) {
    if (length > data.size()) throw std::logic_error("ReadData: length exceeds the buffer given");
    LockIf(FLockingOptions.ManualReadLock());
    bool ok = false;
    try {
        // The requested bytes are zeroed first, so positions that never arrive read as 0.
        std::fill_n(data.begin(), length, uint8_t{0});
        ok = ReadInto(data.data(), length, readNum);
        LogRead(data.first(length), readNum);
    } catch (...) {
        UnlockIf(FLockingOptions.ManualReadUnlock());
        throw;
    }
    UnlockIf(FLockingOptions.ManualReadUnlock());
    return ok;
}

bool TComMultiPort::ReadDataEx(TAnswerArray& data, uint32_t offset, uint32_t length, uint32_t& readNum,
                               uint32_t ahead) {
    LockIf(FLockingOptions.ManualReadLock());
    bool ok = false;
    try {
        // Never read past the answer buffer: it grows to take the bytes asked for.
        if (data.size() < size_t(offset) + length) data.resize(size_t(offset) + length, 0);
        ok = ReadInto(data.data() + offset, length, readNum, ahead);
        LogRead(std::span<const uint8_t>(data).subspan(offset, length), readNum);
    } catch (...) {
        UnlockIf(FLockingOptions.ManualReadUnlock());
        throw;
    }
    UnlockIf(FLockingOptions.ManualReadUnlock());
    return ok;
}

void TComMultiPort::AcquireLock() {
    Log(DBG_THREAD, "AcquireLock");
    // Calling this without thread safety enabled is an error, unlike LockIf, which then does
    // nothing.
    if (!FLockSection)
        throw EComPortError("Could not acquire exclusive lock when thread-safe operations are disabled");
    FLockSection->Enter();
    Log(DBG_THREAD, " FLockSection.Enter");
}

void TComMultiPort::ReleaseLock() {
    Log(DBG_THREAD, "ReleaseLock");
    if (!FLockSection)
        throw EComPortError("Could not release exclusive lock when thread-safe operations are disabled");
    Log(DBG_THREAD, " FLockSection.Leave\r\n");
    FLockSection->Leave();
}

// Gives 0 when thread safety is off, otherwise the caller's nesting depth.
int TComMultiPort::LockHeldByCaller() const { return FLockSection ? FLockSection->HeldByCaller() : 0; }

} // namespace tesk

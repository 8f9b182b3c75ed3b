// The serial port's system layer on Linux: a tty opened exclusively, configured raw through
// termios, with the Windows-style time-outs done by poll().
#include "ComMultiPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tesk {

namespace {

using Clock = std::chrono::steady_clock;

// Pairs a termios speed constant with its baud rate in bits per second.
struct SpeedEntry {
    speed_t speed;
    uint32_t value;
};

// Only these rates are accepted; any other baud rate makes Configure fail with EINVAL.
constexpr SpeedEntry kSpeeds[] = {
    {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

// Linear lookup by baud rate: 115200 gives B115200, while 250000 gives nothing.
std::optional<speed_t> SpeedOf(uint32_t value) {
    for (const auto& e : kSpeeds)
        if (e.value == value) return e.speed;
    return std::nullopt;
}

// Reverse lookup; a speed that is not in the table reads back as 0.
uint32_t ValueOf(speed_t speed) {
    for (const auto& e : kSpeeds)
        if (e.speed == speed) return e.value;
    return 0;
}

// Milliseconds left before the deadline, for poll(): 0 once the deadline has passed, and capped at
// one billion so the count fits an int.
int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return left > 1000000000 ? 1000000000 : static_cast<int>(left);
}

class TermiosDevice : public IComPortDevice {
public:
    ~TermiosDevice() override { Close(); }

    // Returns 0 or an errno value. Any port already open is closed first, and every failure path
    // closes the new descriptor again, so FFd stays -1.
    int Open(const std::string& path) override {
        Close();
        // Non-blocking so that a port waiting for carrier cannot hang the open; poll() does the
        // waiting afterwards.
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno;
        if (!::isatty(fd)) {
            ::close(fd);
            return ENOTTY;
        }
        // TIOCEXCL keeps other programs out but not root; the flock covers that case.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int error = errno;
            ::close(fd);
            // A lock already held through another descriptor is reported as EBUSY rather than
            // EWOULDBLOCK.
            return error == EWOULDBLOCK ? EBUSY : error;
        }
        ::ioctl(fd, TIOCEXCL);
        // Only a descriptor that has passed the tty check and taken the lock is kept.
        FFd = fd;
        return 0;
    }

    // Leaves exclusive mode before closing. Once FFd is -1, further calls do nothing.
    void Close() override {
        if (FFd < 0) return;
        ::ioctl(FFd, TIOCNXCL);
        ::close(FFd);
        FFd = -1;
    }

    bool IsOpen() const override { return FFd >= 0; }
    int Handle() const override { return FFd; }

    // Builds the whole line setting from the current attributes: raw mode, then data bits, parity,
    // stop bits and speed, applied in one tcsetattr. An invalid value returns EINVAL before
    // anything is written to the port.
    int Configure(const TComLineSettings& settings) override {
        if (FFd < 0) return EBADF;
        auto speed = SpeedOf(settings.BaudRate);
        if (!speed) return EINVAL;
        termios t{};
        if (::tcgetattr(FFd, &t) != 0) return errno;
        ::cfmakeraw(&t);
        // Clears every field the switches below set, so no bit of the previous setting survives;
        // with CRTSCTS cleared there is no hardware flow control.
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
        // CLOCAL ignores the modem status lines, and CREAD turns the receiver on.
        t.c_cflag |= CLOCAL | CREAD;
        switch (settings.ByteSize) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        case 8: t.c_cflag |= CS8; break;
        default: return EINVAL;
        }
        switch (settings.Parity) {
        case comNoParity: break;
        case comOddParity: t.c_cflag |= PARENB | PARODD; break;
        case comEvenParity: t.c_cflag |= PARENB; break;
        // Mark and space parity use CMSPAR: with PARODD the parity bit is always 1 (mark), and
        // without it always 0 (space).
        case comMarkParity: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case comSpaceParity: t.c_cflag |= PARENB | CMSPAR; break;
        }
        switch (settings.StopBits) {
        case comOneStopBit: break;
        // One and a half stop bits exist only with five data bits, where CSTOPB means just that.
        case comOne5StopBits:
            if (settings.ByteSize != 5) return EINVAL;
            t.c_cflag |= CSTOPB;
            break;
        case comTwoStopBits: t.c_cflag |= CSTOPB; break;
        }
        // No software flow control and no input parity checking or marking, so received bytes pass
        // through unchanged.
        t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK);
        // With VMIN and VTIME at 0, read() returns at once with whatever is there; all waiting
        // happens through poll() in Read.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::cfsetispeed(&t, *speed);
        ::cfsetospeed(&t, *speed);
        if (::tcsetattr(FFd, TCSANOW, &t) != 0) return errno;
        // DTR and RTS are not driven. A pseudo-terminal has no modem lines: its refusal is fine.
        int lines = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(FFd, TIOCMBIC, &lines);
        return 0;
    }

    // Reads back what the line holds. A speed outside the table reads as 0, and CSTOPB always
    // reads as two stop bits, so a 5-bit line set to one and a half comes back as two.
    int ReadSettings(TComLineSettings& settings) override {
        if (FFd < 0) return EBADF;
        termios t{};
        if (::tcgetattr(FFd, &t) != 0) return errno;
        settings.BaudRate = ValueOf(::cfgetospeed(&t));
        switch (t.c_cflag & CSIZE) {
        case CS5: settings.ByteSize = 5; break;
        case CS6: settings.ByteSize = 6; break;
        case CS7: settings.ByteSize = 7; break;
        // CS8, and any value not matched above, reads as 8 bits.
        default: settings.ByteSize = 8; break;
        }
        if (!(t.c_cflag & PARENB))
            settings.Parity = comNoParity;
        else if (t.c_cflag & CMSPAR)
            settings.Parity = (t.c_cflag & PARODD) ? comMarkParity : comSpaceParity;
        else
            settings.Parity = (t.c_cflag & PARODD) ? comOddParity : comEvenParity;
        settings.StopBits = (t.c_cflag & CSTOPB) ? comTwoStopBits : comOneStopBit;
        return 0;
    }

    int Purge(bool rx, bool tx) override {
        if (FFd < 0) return EBADF;
        // Nothing is flushed when neither queue is asked for; otherwise a single tcflush covers
        // input, output or both.
        if (!rx && !tx) return 0;
        int queue = rx && tx ? TCIOFLUSH : (rx ? TCIFLUSH : TCOFLUSH);
        return ::tcflush(FFd, queue) == 0 ? 0 : errno;
    }

    // intervalMs is the longest gap allowed after received bytes and totalMs the limit for the
    // whole call, with 0 meaning no limit for either. UINT32_MAX together with total 0 returns at
    // once with what is buffered. A time-out is not an error: the result is success with the bytes
    // received so far.
    TComIoResult Read(std::span<uint8_t> data, uint32_t intervalMs, uint32_t totalMs) override {
        if (FFd < 0) return {false, 0, EBADF};
        const bool immediate = intervalMs == UINT32_MAX && totalMs == 0;
        const bool useInterval = intervalMs != 0 && intervalMs != UINT32_MAX;
        const auto start = Clock::now();
        std::optional<Clock::time_point> totalDeadline;
        if (totalMs != 0) totalDeadline = start + std::chrono::milliseconds(totalMs);
        std::optional<Clock::time_point> intervalDeadline;
        size_t got = 0;
        while (got < data.size()) {
            // A wait of -1 has no limit; it applies while no deadline is running, for example
            // before the first byte when totalMs is 0.
            int waitMs = -1;
            if (immediate) {
                waitMs = 0;
            } else {
                auto deadline = totalDeadline;
                // The nearer deadline wins, and the interval deadline only exists after the first
                // bytes. Example: total 500 ms, interval 50 ms, bytes at 100 ms: the call ends at
                // 150 ms unless more bytes arrive.
                if (intervalDeadline && (!deadline || *intervalDeadline < *deadline)) deadline = intervalDeadline;
                if (deadline) {
                    if (Clock::now() >= *deadline) break;
                    // At least 1 ms, so a deadline less than a millisecond away is waited for
                    // instead of being polled in a busy loop.
                    waitMs = std::max(1, RemainingMs(*deadline));
                }
            }
            pollfd p{FFd, POLLIN, 0};
            int ready = ::poll(&p, 1, waitMs);
            if (ready < 0) {
                // A signal interrupts the wait but does not end the read; the deadlines are
                // checked again on the next turn.
                if (errno == EINTR) continue;
                return {false, got, errno};
            }
            if (ready == 0) {
                if (immediate) break;
                // A timed wait that ran out returns to the top, where the passed deadline ends the
                // loop.
                continue;
            }
            if (p.revents & POLLIN) {
                ssize_t n = ::read(FFd, data.data() + got, data.size() - got);
                if (n > 0) {
                    got += static_cast<size_t>(n);
                    // Each batch of bytes restarts the interval time-out.
                    if (useInterval) intervalDeadline = Clock::now() + std::chrono::milliseconds(intervalMs);
                    continue;
                }
                if (n == 0) return {false, got, EIO}; // hung up: the device is gone
                // EAGAIN can still follow POLLIN on a non-blocking descriptor, so the loop simply
                // tries again.
                if (errno == EAGAIN || errno == EINTR) continue;
                return {false, got, errno};
            }
            // POLLIN is checked first, so bytes that arrived before a hang-up are still read; only
            // a hang-up or error with nothing left to read ends the call.
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return {false, got, EIO};
        }
        return {true, got, 0};
    }

    // Writes until every byte is queued or the total time-out has passed, with 0 meaning no limit.
    // As in Read, a time-out returns success with the count written.
    TComIoResult Write(std::span<const uint8_t> data, uint32_t totalMs) override {
        if (FFd < 0) return {false, 0, EBADF};
        std::optional<Clock::time_point> deadline;
        if (totalMs != 0) deadline = Clock::now() + std::chrono::milliseconds(totalMs);
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::write(FFd, data.data() + done, data.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // Any error other than EAGAIN ends the call; n == 0 is handled like a full queue.
            if (n < 0 && errno != EAGAIN) return {false, done, errno};
            // The output queue is full: wait for room until the write time-out.
            int waitMs = -1;
            if (deadline) {
                if (Clock::now() >= *deadline) break;
                waitMs = std::max(1, RemainingMs(*deadline));
            }
            pollfd p{FFd, POLLOUT, 0};
            int ready = ::poll(&p, 1, waitMs);
            // EINTR and a poll time-out both loop back, and the deadline check above ends the
            // write once the time is up.
            if (ready < 0 && errno != EINTR) return {false, done, errno};
            // An error condition ends the write only when the descriptor is not also writable.
            if (ready > 0 && !(p.revents & POLLOUT) && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                return {false, done, EIO};
        }
        return {true, done, 0};
    }

private:
    // -1 while closed; the settings and I/O calls then fail with EBADF.
    int FFd = -1;
};

} // namespace

// Each call returns a new, closed device; Open must succeed before Configure, Read or Write can
// work.
std::unique_ptr<IComPortDevice> CreateSystemComPortDevice() { return std::make_unique<TermiosDevice>(); }

} // namespace tesk

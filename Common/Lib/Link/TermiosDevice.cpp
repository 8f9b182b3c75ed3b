// The serial port's system layer on Linux: a tty opened exclusively, configured raw through
// termios, with the Windows-style time-outs done by poll().
#include "Link/ComMultiPort.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace tesk {

namespace {

using Clock = std::chrono::steady_clock;

struct SpeedEntry {
    speed_t speed;
    uint32_t value;
};

constexpr SpeedEntry kSpeeds[] = {
    {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

std::optional<speed_t> SpeedOf(uint32_t value) {
    for (const auto& e : kSpeeds)
        if (e.value == value) return e.speed;
    return std::nullopt;
}

uint32_t ValueOf(speed_t speed) {
    for (const auto& e : kSpeeds)
        if (e.speed == speed) return e.value;
    return 0;
}

int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return left > 1000000000 ? 1000000000 : static_cast<int>(left);
}

class TermiosDevice : public IComPortDevice {
public:
    ~TermiosDevice() override { Close(); }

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
            return error == EWOULDBLOCK ? EBUSY : error;
        }
        ::ioctl(fd, TIOCEXCL);
        FFd = fd;
        return 0;
    }

    void Close() override {
        DropAhead();
        FNsPerByte = 0;
        if (FFd < 0) return;
        ::ioctl(FFd, TIOCNXCL);
        ::close(FFd);
        FFd = -1;
    }

    bool IsOpen() const override { return FFd >= 0; }
    int Handle() const override { return FFd; }

    int Configure(const TComLineSettings& settings) override {
        if (FFd < 0) return EBADF;
        auto speed = SpeedOf(settings.BaudRate);
        if (!speed) return EINVAL;
        termios t{};
        if (::tcgetattr(FFd, &t) != 0) return errno;
        ::cfmakeraw(&t);
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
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
        t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::cfsetispeed(&t, *speed);
        ::cfsetospeed(&t, *speed);
        if (::tcsetattr(FFd, TCSANOW, &t) != 0) return errno;
        NoteLineSpeed(settings);
        // DTR and RTS are not driven. A pseudo-terminal has no modem lines: its refusal is fine.
        int lines = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(FFd, TIOCMBIC, &lines);
        return 0;
    }

    int ReadSettings(TComLineSettings& settings) override {
        if (FFd < 0) return EBADF;
        termios t{};
        if (::tcgetattr(FFd, &t) != 0) return errno;
        settings.BaudRate = ValueOf(::cfgetospeed(&t));
        switch (t.c_cflag & CSIZE) {
        case CS5: settings.ByteSize = 5; break;
        case CS6: settings.ByteSize = 6; break;
        case CS7: settings.ByteSize = 7; break;
        default: settings.ByteSize = 8; break;
        }
        if (!(t.c_cflag & PARENB))
            settings.Parity = comNoParity;
        else if (t.c_cflag & CMSPAR)
            settings.Parity = (t.c_cflag & PARODD) ? comMarkParity : comSpaceParity;
        else
            settings.Parity = (t.c_cflag & PARODD) ? comOddParity : comEvenParity;
        settings.StopBits = (t.c_cflag & CSTOPB) ? comTwoStopBits : comOneStopBit;
        NoteLineSpeed(settings);
        return 0;
    }

    int Purge(bool rx, bool tx) override {
        if (FFd < 0) return EBADF;
        if (!rx && !tx) return 0;
        if (rx) DropAhead();
        int queue = rx && tx ? TCIOFLUSH : (rx ? TCIFLUSH : TCOFLUSH);
        return ::tcflush(FFd, queue) == 0 ? 0 : errno;
    }

    TComIoResult Read(std::span<uint8_t> data, uint32_t intervalMs, uint32_t totalMs,
                      size_t expected) override {
        if (FFd < 0) return {false, 0, EBADF};
        size_t got = TakeAhead(data);
        const bool immediate = intervalMs == UINT32_MAX && totalMs == 0;
        const bool useInterval = intervalMs != 0 && intervalMs != UINT32_MAX;
        const auto start = Clock::now();
        std::optional<Clock::time_point> totalDeadline;
        if (totalMs != 0) totalDeadline = start + std::chrono::milliseconds(totalMs);
        std::optional<Clock::time_point> intervalDeadline;
        auto nearestDeadline = [&] {
            auto deadline = totalDeadline;
            if (intervalDeadline && (!deadline || *intervalDeadline < *deadline)) deadline = intervalDeadline;
            return deadline;
        };
        while (got < data.size()) {
            int waitMs = -1;
            if (immediate) {
                waitMs = 0;
            } else if (auto deadline = nearestDeadline()) {
                if (Clock::now() >= *deadline) break;
                waitMs = std::max(1, RemainingMs(*deadline));
            }
            pollfd p{FFd, POLLIN, 0};
            int ready = ::poll(&p, 1, waitMs);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return {false, got, errno};
            }
            if (ready == 0) {
                if (immediate) break;
                continue;
            }
            if (p.revents & POLLIN) {
                const size_t want = std::min(std::max(expected, data.size()) - got, kAheadCapacity);
                if (!immediate) AwaitLineTime(want, nearestDeadline());
                ssize_t n = ::read(FFd, FAhead.data(), want);
                if (n > 0) {
                    FAheadEnd = static_cast<size_t>(n);
                    got += TakeAhead(data.subspan(got));
                    if (useInterval) intervalDeadline = Clock::now() + std::chrono::milliseconds(intervalMs);
                    continue;
                }
                if (n == 0) return {false, got, EIO}; // hung up: the device is gone
                if (errno == EAGAIN || errno == EINTR) continue;
                return {false, got, errno};
            }
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return {false, got, EIO};
        }
        return {true, got, 0};
    }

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
            if (n < 0 && errno != EAGAIN) return {false, done, errno};
            // The output queue is full: wait for room until the write time-out.
            int waitMs = -1;
            if (deadline) {
                if (Clock::now() >= *deadline) break;
                waitMs = std::max(1, RemainingMs(*deadline));
            }
            pollfd p{FFd, POLLOUT, 0};
            int ready = ::poll(&p, 1, waitMs);
            if (ready < 0 && errno != EINTR) return {false, done, errno};
            if (ready > 0 && !(p.revents & POLLOUT) && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                return {false, done, EIO};
        }
        return {true, done, 0};
    }

private:
    // The longest answer a caller reads in one go fits; longer reads just take more rounds.
    static constexpr size_t kAheadCapacity = 512;

    // Hands out bytes read ahead by an earlier call.
    size_t TakeAhead(std::span<uint8_t> data) {
        const size_t n = std::min(data.size(), FAheadEnd - FAheadPos);
        std::copy_n(FAhead.begin() + static_cast<std::ptrdiff_t>(FAheadPos), n, data.begin());
        FAheadPos += n;
        if (FAheadPos == FAheadEnd) FAheadPos = FAheadEnd = 0;
        return n;
    }

    void DropAhead() { FAheadPos = FAheadEnd = 0; }

    void NoteLineSpeed(const TComLineSettings& settings) {
        const unsigned bits = 1u + settings.ByteSize + (settings.Parity != comNoParity ? 1u : 0u) +
                              (settings.StopBits == comOneStopBit ? 1u : 2u);
        FNsPerByte = settings.BaudRate == 0 ? 0 : 1'000'000'000ull * bits / settings.BaudRate;
    }

    // With some bytes in and more on their way, sleeps about as long as the line needs for the
    // missing ones (never past the deadline), so that one wake-up collects them all instead of
    // one wake-up per byte.
    void AwaitLineTime(size_t want, std::optional<Clock::time_point> deadline) const {
        if (FNsPerByte == 0) return;
        int queued = 0;
        if (::ioctl(FFd, FIONREAD, &queued) != 0 || queued < 0 || static_cast<size_t>(queued) >= want) return;
        auto until = Clock::now() + std::chrono::nanoseconds(FNsPerByte * (want - static_cast<size_t>(queued)));
        if (deadline && *deadline < until) until = *deadline;
        std::this_thread::sleep_until(until);
    }

    int FFd = -1;
    // Time one byte takes on the line (start, data, parity and stop bits); 0 = not configured.
    uint64_t FNsPerByte = 0;
    std::array<uint8_t, kAheadCapacity> FAhead{};
    size_t FAheadPos = 0;
    size_t FAheadEnd = 0;
};

} // namespace

std::unique_ptr<IComPortDevice> CreateSystemComPortDevice() { return std::make_unique<TermiosDevice>(); }

} // namespace tesk

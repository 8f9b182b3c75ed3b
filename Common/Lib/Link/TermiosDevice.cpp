// The serial port's system layer on Linux: a tty opened exclusively, configured raw through
// termios, with the Windows-style time-outs done by poll().
#include "Link/ComMultiPort.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <initializer_list>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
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

// Rounded up: a wait that ends before its deadline only comes back to wait again.
int RemainingMsCeil(Clock::time_point deadline, Clock::time_point now) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
    if (left <= 0) return 0;
    return left > 1000000000000LL ? 1000000000 : static_cast<int>((left + 999) / 1000);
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
        // A minimum count of one: poll() reports the first byte, and a read of an empty queue on
        // the non-blocking descriptor says EAGAIN rather than the 0 that means a hang-up.
        t.c_cc[VMIN] = 1;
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
        const auto interval = std::chrono::milliseconds(useInterval ? intervalMs : 0);
        std::optional<Clock::time_point> totalDeadline;
        // The clock read for the total time-out serves the first wait too: nothing runs between.
        std::optional<Clock::time_point> startNow;
        if (totalMs != 0) {
            startNow = Clock::now();
            totalDeadline = *startNow + std::chrono::milliseconds(totalMs);
        }
        // The interval time-out runs from the last growth of the input queue seen.
        std::optional<Clock::time_point> intervalDeadline;
        size_t seen = 0;
        // Once this call's own bytes are there, the further ones the caller expects are waited
        // for no longer than the line needs for them.
        std::optional<Clock::time_point> extrasDeadline;
        while (got < data.size()) {
            const size_t need = data.size() - got;
            const size_t want = std::min(std::max(expected, data.size()) - got, kAheadCapacity);
            bool hungUp = false;
            // The queue is empty here (nothing read yet, or the last read took all there was):
            // poll() comes first and returns at once when bytes are there, so counting them
            // before it would be a call for nothing.
            bool firstLook = true;
            while (!immediate) {
                const int queued = firstLook ? 0 : Queued();
                firstLook = false;
                if (queued < 0 || static_cast<size_t>(queued) >= want) break;
                const auto now = startNow ? *startNow : Clock::now();
                startNow.reset();
                const auto have = static_cast<size_t>(queued);
                if (have > seen) {
                    seen = have;
                    if (useInterval) intervalDeadline = now + interval;
                }
                if (have >= need && !extrasDeadline)
                    extrasDeadline = now + std::chrono::nanoseconds(FNsPerByte * (want - have));
                std::optional<Clock::time_point> until = totalDeadline;
                for (const auto& d : {intervalDeadline, extrasDeadline})
                    if (d && (!until || *d < *until)) until = d;
                if (until && now >= *until) break;
                // Bytes that arrive during a sleep are only seen when it ends, so a wait with an
                // interval time-out looks again every interval.
                std::optional<Clock::time_point> wake = until;
                if (useInterval && (!wake || now + interval < *wake)) wake = now + interval;
                const int ready = WaitForBytes(want, have, wake, now);
                if (ready < 0) return {false, got, errno};
                if (ready > 0 && (FRevents & (POLLHUP | POLLERR | POLLNVAL))) {
                    hungUp = true;
                    break;
                }
            }
            ssize_t n = ::read(FFd, FAhead.data(), want);
            if (n > 0) {
                FAheadEnd = static_cast<size_t>(n);
                got += TakeAhead(data.subspan(got));
                seen = 0;
                extrasDeadline.reset();
                if (hungUp) return {false, got, EIO};
                continue;
            }
            if (n == 0 || hungUp) return {false, got, EIO}; // hung up: the device is gone
            if (errno == EAGAIN || errno == EINTR) {
                // Nothing there: a time-out has passed (or at once, when asked for).
                if (immediate || TimedOut({totalDeadline, intervalDeadline, extrasDeadline})) break;
                continue;
            }
            return {false, got, errno};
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

    // Bytes waiting in the system's input queue; -1 when it cannot tell (a device gone).
    int Queued() const {
        int queued = 0;
        if (::ioctl(FFd, FIONREAD, &queued) != 0 || queued < 0) return -1;
        return queued;
    }

    static bool TimedOut(std::initializer_list<std::optional<Clock::time_point>> deadlines) {
        const auto now = Clock::now();
        for (const auto& d : deadlines)
            if (d && now >= *d) return true;
        return false;
    }

    // Waits until `want` bytes are queued or until `wake`. Before the answer starts, poll() waits
    // for its first byte; once bytes flow, the thread sleeps for the line time of those still
    // missing. A poll() for a count (the terminal's minimum count) is woken for every byte that a
    // pseudo-terminal or a byte-wise driver delivers, only to sleep again, and each change of the
    // count is a further call into the terminal. Answers poll()'s result (-1 with errno).
    // The first byte is waited for, never slept for: a line may deliver faster than its speed
    // (a pseudo-terminal, a converter that ignores it), and a sleep would hold back every answer.
    // `now` is the caller's reading of the clock, taken just before with no call in between.
    int WaitForBytes(size_t want, int queued, std::optional<Clock::time_point> wake, Clock::time_point now) {
        if (queued > 0) {
            // The line time of the missing bytes. The last one a little late is looked for again
            // after a quarter of its time, not a whole byte's: at 38400 baud that would add a
            // quarter of a millisecond to the exchange.
            const size_t missing = want - static_cast<size_t>(queued);
            const uint64_t ns = missing == 1 ? FNsPerByte / 4 : FNsPerByte * missing;
            auto until = FNsPerByte == 0 ? now + std::chrono::milliseconds(1) : now + std::chrono::nanoseconds(ns);
            if (wake && *wake < until) until = *wake;
            SleepExactlyUntil(until);
            FRevents = 0;
            return 0;
        }
        const int waitMs = wake ? RemainingMsCeil(*wake, now) : -1;
        pollfd p{FFd, POLLIN, 0};
        int ready = ::poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR) ready = 0;
        FRevents = ready > 0 ? p.revents : 0;
        return ready;
    }

    // A sleep that ends when a byte arrives on the line: the thread's timer slack (50 us by
    // default) would add its overshoot to every exchange. The main thread (the UI's) gets its own
    // slack back after each sleep, for its timers. Any other thread (the polling thread) keeps
    // the small one: it sleeps for line time on every exchange, its other waits lose nothing by
    // it, and putting it back would be two calls per exchange. Nothing else in the program
    // changes a thread's slack, so it is asked once per thread.
    static void SleepExactlyUntil(Clock::time_point until) {
        thread_local const int slack = ::prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
        thread_local const bool restore = ::gettid() == ::getpid();
        thread_local bool small = false;
        if (slack > 1 && !small) ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        small = !restore;
        std::this_thread::sleep_until(until);
        if (slack > 1 && restore) ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0UL, 0UL, 0UL);
    }

    int FFd = -1;
    short FRevents = 0;
    // Time one byte takes on the line (start, data, parity and stop bits); 0 = not configured.
    uint64_t FNsPerByte = 0;
    std::array<uint8_t, kAheadCapacity> FAhead{};
    size_t FAheadPos = 0;
    size_t FAheadEnd = 0;
};

} // namespace

std::unique_ptr<IComPortDevice> CreateSystemComPortDevice() { return std::make_unique<TermiosDevice>(); }

} // namespace tesk

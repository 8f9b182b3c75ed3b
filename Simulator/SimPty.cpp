#include "Simulator/SimPty.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

namespace tesk::sim {

namespace {

unsigned SpeedToBaud(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
    }
}

// A pause this long in the input ends any frame a device was assembling.
constexpr int kInterFrameGapMs = 100;

} // namespace

SimPty::SimPty(Simulator& simulator, std::string linkPath)
    : sim_(simulator), linkPath_(std::move(linkPath))
{
}

SimPty::~SimPty() { Stop(); }

void SimPty::OpenPty()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        throw std::runtime_error(std::string("posix_openpt failed: ") + std::strerror(errno));
    char name[128] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        const int err = errno;
        ::close(master);
        throw std::runtime_error(std::string("pseudo-terminal set-up failed: ") + std::strerror(err));
    }
    // Holding the slave open keeps the master readable between the program's opens.
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios tio{};
        if (tcgetattr(slave, &tio) == 0) {
            cfmakeraw(&tio);
            cfsetspeed(&tio, B9600);
            tcsetattr(slave, TCSANOW, &tio);
        }
    }
    {
        std::lock_guard lock(mutex_);
        slavePath_ = name;
        slaveHold_ = slave;
    }
    master_ = master;
    if (!linkPath_.empty()) {
        std::error_code ec;
        std::filesystem::remove(linkPath_, ec);
        std::filesystem::create_symlink(name, linkPath_, ec);
        if (ec)
            throw std::runtime_error("cannot create link " + linkPath_ + ": " + ec.message());
    }
}

void SimPty::ClosePty()
{
    // The link goes with the line, as a serial adapter's link goes when it is unplugged: left
    // behind it would name a pseudo-terminal number that the system hands to someone else. It
    // goes first, so that whoever sees the hang-up finds it gone.
    if (!linkPath_.empty()) {
        std::error_code ec;
        if (std::filesystem::is_symlink(linkPath_, ec))
            std::filesystem::remove(linkPath_, ec);
    }
    const int master = master_.exchange(-1);
    if (master >= 0)
        ::close(master);
    std::lock_guard lock(mutex_);
    if (slaveHold_ >= 0) {
        ::close(slaveHold_);
        slaveHold_ = -1;
    }
}

void SimPty::Start()
{
    if (thread_.joinable())
        return;
    OpenPty();
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void SimPty::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    ClosePty();
}

void SimPty::Reopen()
{
    ClosePty();
    OpenPty();
}

std::string SimPty::SlavePath() const
{
    std::lock_guard lock(mutex_);
    return slavePath_;
}

std::string SimPty::DevicePath() const { return linkPath_.empty() ? SlavePath() : linkPath_; }

void SimPty::SetPacing(bool on, unsigned baud)
{
    pacingBaud_ = baud;
    pacing_ = on;
}

std::chrono::nanoseconds SimPty::ByteTime() const
{
    unsigned baud = pacingBaud_ ? pacingBaud_.load() : LineBaud();
    if (baud == 0)
        baud = 9600;
    return std::chrono::nanoseconds(10'000'000'000LL / baud);
}

unsigned SimPty::LineBaud() const
{
    const int master = master_.load();
    termios tio{};
    // On Linux the master reaches the slave's settings, which the program's port has set.
    if (master < 0 || tcgetattr(master, &tio) != 0)
        return 0;
    return SpeedToBaud(cfgetospeed(&tio));
}

bool SimPty::SleepUnlessStopped(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (!stop_) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now,
                                                                                  std::chrono::milliseconds(20)));
    }
    return false;
}

std::chrono::steady_clock::time_point SimPty::Send(const Bytes& bytes, std::chrono::steady_clock::time_point lineFree)
{
    const int master = master_.load();
    if (master < 0 || bytes.empty())
        return std::chrono::steady_clock::now();
    if (!pacing_) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            done += static_cast<size_t>(n);
        }
        return std::chrono::steady_clock::now();
    }
    // One start, eight data and one stop bit per byte; sleep to absolute deadlines counted from
    // when the line was free, so that neither a single overshooting sleep nor the one that ended
    // the request's reception delays the answer beyond what the line itself takes. No byte
    // leaves before the line could have carried it.
    const auto byteTime = ByteTime();
    auto next = lineFree;
    auto late = std::chrono::steady_clock::duration::zero();
    for (uint8_t b : bytes) {
        next += byteTime;
        std::this_thread::sleep_until(next);
        late = std::chrono::steady_clock::now() - next;
        if (stop_ || ::write(master, &b, 1) != 1)
            break;
    }
    // The reader waits for the last byte: earlier late ones were caught up on unless it is late too.
    if (late > std::chrono::steady_clock::duration::zero())
        pacingLateNs_ += std::chrono::duration_cast<std::chrono::nanoseconds>(late).count();
    return next;
}

bool SimPty::Settled() const
{
    const int master = master_.load();
    if (master < 0)
        return true;
    // In this order: bytes still queued are unread; once read, the thread is busy until their
    // answers are out, so a read between the two looks is never missed.
    int queued = 0;
    if (::ioctl(master, FIONREAD, &queued) != 0 || queued > 0)
        return false;
    return !busy_.load() && !sim_.HasPartial();
}

void SimPty::Run()
{
    uint8_t buffer[512];
    auto inputFree = std::chrono::steady_clock::now();
    // Paced bytes leave on time: no timer slack on this thread's sleeps.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    while (!stop_) {
        const int master = master_.load();
        if (master < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        pollfd pfd{master, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, sim_.HasPartial() ? kInterFrameGapMs : 20);
        if (ready == 0) {
            if (sim_.HasPartial())
                sim_.DiscardPartial();
            continue;
        }
        if (ready < 0 || !(pfd.revents & POLLIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        busy_ = true;
        struct Done {
            std::atomic<bool>& busy;
            ~Done() { busy = false; }
        } done{busy_};
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // A paced line delivers the program's bytes no faster than it sends answers. The bytes
        // were read at once, so their time on the line is counted from now: never less than it was.
        if (pacing_) {
            inputFree = std::max(inputFree, std::chrono::steady_clock::now()) + n * ByteTime();
            std::this_thread::sleep_until(inputFree);
        }
        // An answer starts when the request's last byte is in.
        auto lineFree = pacing_ ? inputFree : std::chrono::steady_clock::now();
        for (const Transmission& t : sim_.Receive(std::span<const uint8_t>(buffer, static_cast<size_t>(n)))) {
            if (t.held) {
                if (!sim_.WaitWhileHeld(stop_))
                    return;
                lineFree = std::chrono::steady_clock::now();
            }
            if (t.delayMs > 0) {
                if (!SleepUnlessStopped(std::chrono::milliseconds(t.delayMs)))
                    return;
                lineFree = std::chrono::steady_clock::now();
            }
            if (t.closeLine) {
                ClosePty();
                break;
            }
            lineFree = Send(t.bytes, lineFree);
        }
    }
}

} // namespace tesk::sim

/*
 * Opens a pseudo-terminal master and keeps the slave's path, so a test plays the device with Write
 * and Read while the program under test opens the slave. CloseMaster, also run by the destructor,
 * sets the descriptor to -1, so closing twice does nothing.
 */
#include "PtyPair.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace tesk {

PtyPair::PtyPair() {
    // O_NOCTTY keeps the master from becoming the test process's controlling terminal, and
    // O_CLOEXEC keeps it out of child processes.
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
        throw std::runtime_error("cannot create a pseudo-terminal");
    char name[128];
    if (::ptsname_r(FMaster, name, sizeof name) != 0) throw std::runtime_error("ptsname failed");
    FSlavePath = name;
}

PtyPair::~PtyPair() { CloseMaster(); }

void PtyPair::Write(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(FMaster, bytes.data() + done, bytes.size() - done);
        // A signal during write is retried, and a zero count counts as failure so the loop cannot
        // spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("write to the pseudo-terminal failed");
        done += static_cast<size_t>(n);
    }
}

std::vector<uint8_t> PtyPair::Read(size_t count, std::chrono::milliseconds timeout) {
    std::vector<uint8_t> bytes;
    // The deadline is scaled by TESK_TIMEOUT_FACTOR; when it passes, whatever has come so far is
    // returned, possibly nothing.
    auto deadline = std::chrono::steady_clock::now() + timeout * TESK_TIMEOUT_FACTOR;
    while (bytes.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{FMaster, POLLIN, 0};
        // A poll timeout or error goes round again, where the remaining time is rechecked and ends
        // the loop.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        uint8_t buffer[256];
        // Asks for no more than is still wanted, so the result never exceeds count bytes.
        ssize_t n = ::read(FMaster, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            // No slave side open (EIO): nothing to read yet.
            ::usleep(5000);
    }
    return bytes;
}

void PtyPair::CloseMaster() {
    if (FMaster >= 0) ::close(FMaster);
    FMaster = -1;
}

} // namespace tesk

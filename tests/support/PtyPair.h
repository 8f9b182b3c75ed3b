#pragma once
// A pseudo-terminal pair for tests: the program opens SlavePath() as its serial port, the test
// plays the device on the master side.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tesk {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return FSlavePath; }
    int Master() const { return FMaster; }
    // Writes all bytes to the master side.
    void Write(const std::vector<uint8_t>& bytes);
    // Reads from the master side until count bytes have come or the time is up (by default a limit
    // that only ends a hung test).
    std::vector<uint8_t> Read(size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));
    // Closes the master: the port side sees the device vanish.
    void CloseMaster();

private:
    int FMaster = -1;
    std::string FSlavePath;
};

} // namespace tesk

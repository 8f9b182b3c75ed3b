#include "Link/ComMultiPort.h"

#include "Services/Format.h"
#include "Services/History.h"

#include <fstream>
#include <mutex>

namespace tesk {

namespace {

// One log for the process; its lock is a leaf: nothing else is taken while it is held.
struct LoggerState {
    std::mutex lock;
    std::ofstream file;
    std::string fileName;
    std::string directory;
};

// Never destroyed, like the execution history: a port closed during exit still logs its close.
LoggerState& Logger() {
    static LoggerState* state = new LoggerState;
    return *state;
}

} // namespace

void TComPortLogger::Open(const std::string& suffix) {
    LoggerState& s = Logger();
    std::lock_guard guard(s.lock);
    if (s.file.is_open()) s.file.close();
    std::string name = "log" + suffix + ".txt";
    s.fileName = s.directory.empty() ? name : s.directory + "/" + name;
    s.file.open(s.fileName, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!s.file.is_open()) s.fileName.clear();
}

bool TComPortLogger::IsOpen() {
    LoggerState& s = Logger();
    std::lock_guard guard(s.lock);
    return s.file.is_open();
}

void TComPortLogger::Write(std::string_view text) {
    std::string line = Format("%s (%d): %s\r\n", {NowTimeStamp(), CurrentThreadId(), text});
    LoggerState& s = Logger();
    std::lock_guard guard(s.lock);
    if (!s.file.is_open()) return;
    s.file << line;
    s.file.flush();
}

void TComPortLogger::Close() {
    LoggerState& s = Logger();
    std::lock_guard guard(s.lock);
    if (s.file.is_open()) s.file.close();
    s.fileName.clear();
}

std::string TComPortLogger::FileName() {
    LoggerState& s = Logger();
    std::lock_guard guard(s.lock);
    return s.fileName;
}

void TComPortLogger::SetDirectory(const std::string& directory) {
    LoggerState& s = Logger();
    std::lock_guard guard(s.lock);
    s.directory = directory;
}

} // namespace tesk

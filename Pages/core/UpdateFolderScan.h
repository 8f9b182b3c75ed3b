#pragma once
// Lists the update files of a folder and reads them into the update file store on a thread of
// its own, so the update page never waits on the disk while it is shown: it then checks what the
// store holds. One scan runs at a time; a request during a scan is served by one more scan after
// it, and a request that a later one replaced is never answered.
#include "Bootloader/UpdateFileStore.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tesk {

class TUpdateFolderScan {
public:
    // Runs on the scan's thread when a scan ends: the request's number and the names it found.
    using TDone = std::function<void(uint64_t request, std::vector<std::string> names)>;

    TUpdateFolderScan(std::shared_ptr<TUpdateFileStore> store, TDone done);
    // Stops between two files and waits for the thread: done is not called after.
    ~TUpdateFolderScan();
    TUpdateFolderScan(const TUpdateFolderScan&) = delete;
    TUpdateFolderScan& operator=(const TUpdateFolderScan&) = delete;

    // Asks for the folder's files that match mask; returns the number done will report.
    uint64_t Request(std::string folder, std::string mask);

private:
    void Run();

    const std::shared_ptr<TUpdateFileStore> FStore;
    const TDone FDone;
    std::mutex FLock;
    std::condition_variable FWake;
    uint64_t FRequested = 0; // guarded by FLock
    uint64_t FServed = 0;    // guarded by FLock
    std::string FFolder;     // guarded by FLock
    std::string FMask;       // guarded by FLock
    bool FStop = false;      // guarded by FLock
    std::thread FThread;
};

} // namespace tesk

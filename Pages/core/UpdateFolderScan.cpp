/*
 * Runs folder scans on a thread that the first Request starts. Request bumps FRequested and stores
 * the folder and mask. Run copies them under FLock, reads each file with the lock released, and
 * calls done only when no newer request arrived in the meantime.
 */
#include "Pages/core/UpdateFolderScan.h"

namespace tesk {

TUpdateFolderScan::TUpdateFolderScan(std::shared_ptr<TUpdateFileStore> store, TDone done)
    : FStore(std::move(store)), FDone(std::move(done)) {}

TUpdateFolderScan::~TUpdateFolderScan() {
    {
        std::lock_guard lock(FLock);
        FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
}

uint64_t TUpdateFolderScan::Request(std::string folder, std::string mask) {
    uint64_t request;
    {
        std::lock_guard lock(FLock);
        request = ++FRequested;
        FFolder = std::move(folder);
        FMask = std::move(mask);
        // Started with the first request: a page that is never shown reads nothing.
        if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
    }
    FWake.notify_all();
    return request;
}

void TUpdateFolderScan::Run() {
    std::unique_lock lock(FLock);
    for (;;) {
        FWake.wait(lock, [this] { return FStop || FServed != FRequested; });
        if (FStop) return;
        const uint64_t request = FRequested;
        const std::string folder = FFolder;
        const std::string mask = FMask;
        lock.unlock();

        std::vector<std::string> names = TUpdateFileStore::List(folder, mask);
        bool replaced = false;
        for (const std::string& name : names) {
            FStore->Read(folder + "/" + name);
            std::lock_guard check(FLock);
            if (FStop) return;
            // A newer request abandons this scan after the current file. FServed still moves on,
            // so the wait sees the newer number and scans again.
            if ((replaced = FRequested != request)) break;
        }
        lock.lock();
        FServed = request;
        if (FStop) return;
        if (replaced || FRequested != request) continue;
        lock.unlock();
        // done runs without the lock, so it may call Request without deadlocking.
        FDone(request, std::move(names));
        lock.lock();
    }
}

} // namespace tesk

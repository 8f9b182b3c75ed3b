#pragma once
// A stand-in polling thread for the lock checks on reads: it counts as a running worker, writes the
// given UI-side variables as the worker's copy does (under the variables' lock, noted as its own
// writes), and keeps running until the object goes away. A read made meanwhile on the test's
// thread without the variables' lock breaks the lock rules at once. Stop the real polling thread
// first: its own reads of what the stand-in wrote would break them too.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Model/Variables.h"
#include "Services/LockOrder.h"

namespace tesk {

class TRunningWorker {
public:
    // Runs write() on the worker, then notes it as the last writer of every variable given.
    TRunningWorker(std::vector<TVariable*> written, std::function<void()> write = {})
        : FThread([this, written = std::move(written), write = std::move(write)] {
              lockorder::WorkerBusy();
              {
                  TVariablesLockGuard lock(VariablesLock());
                  if (write) write();
                  for (TVariable* v : written) v->NoteWriter();
              }
              Advance(1);
              Await(2);
              lockorder::WorkerIdle();
          }) {
        Await(1);
    }
    ~TRunningWorker() {
        Advance(2);
        FThread.join();
    }
    TRunningWorker(const TRunningWorker&) = delete;
    TRunningWorker& operator=(const TRunningWorker&) = delete;

private:
    void Advance(int to) {
        std::lock_guard lock(FMutex);
        FStage = to;
        FChanged.notify_all();
    }
    void Await(int at) {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FStage >= at; });
    }

    std::mutex FMutex;
    std::condition_variable FChanged;
    int FStage = 0;
    std::thread FThread;
};

// The message of the lock rule that run() broke, or empty when it broke none.
inline std::string BrokenLockRule(const std::function<void()>& run) {
    struct Throwing {
        Throwing() { SetLockRuleFailureHandler([](const std::string& message) { throw std::logic_error(message); }); }
        ~Throwing() { SetLockRuleFailureHandler(nullptr); }
    } throwing;
    try {
        run();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return {};
}

} // namespace tesk

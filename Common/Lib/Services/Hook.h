#pragma once
// A callback that an owner (a page) installs into an object that may outlive it (the controller).
// Connect returns a connection that the owner keeps as a member: the callback stays installed
// while the connection lives and is removed when it goes, so the hook never calls into a freed
// owner. A later Connect replaces the callback; the earlier connection then removes nothing.
// Calls and removals may come from different threads: a removal waits for a call in progress.
// The hook's lock is held across the callback, so it has its place in the lock order (LockOrder.h).
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "Services/LockOrder.h"

namespace tesk {

class THookConnection {
public:
    THookConnection() = default;
    explicit THookConnection(std::function<void()> disconnect) : FDisconnect(std::move(disconnect)) {}
    ~THookConnection() { Disconnect(); }
    THookConnection(THookConnection&& other) noexcept : FDisconnect(std::exchange(other.FDisconnect, {})) {}
    THookConnection& operator=(THookConnection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            FDisconnect = std::exchange(other.FDisconnect, {});
        }
        return *this;
    }
    THookConnection(const THookConnection&) = delete;
    THookConnection& operator=(const THookConnection&) = delete;

    // Removes the callback now (when it is still this connection's).
    void Disconnect() {
        if (auto disconnect = std::exchange(FDisconnect, {})) disconnect();
    }
    bool Connected() const { return static_cast<bool>(FDisconnect); }

private:
    std::function<void()> FDisconnect;
};

template <class... Args>
class THook {
public:
    THook() = default;
    THook(const THook&) = delete;
    THook& operator=(const THook&) = delete;
    // Connections that outlive the hook find it gone and do nothing.
    ~THook() = default;

    [[nodiscard]] THookConnection Connect(std::function<void(Args...)> handler) {
        std::lock_guard lock(FState->lock);
        const unsigned id = ++FState->lastId;
        FState->id = id;
        FState->handler = std::move(handler);
        return THookConnection([weak = std::weak_ptr<TState>(FState), id] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->lock);
                if (state->id == id) state->handler = nullptr;
            }
        });
    }

    explicit operator bool() const {
        std::lock_guard lock(FState->lock);
        return static_cast<bool>(FState->handler);
    }
    // Calls the callback when one is installed; false when none is.
    bool operator()(Args... args) const {
        std::lock_guard lock(FState->lock);
        if (!FState->handler) return false;
        // A copy: the callback may remove itself while it runs.
        const auto handler = FState->handler;
        handler(std::forward<Args>(args)...);
        return true;
    }

private:
    struct TState {
        // Re-entrant: the callback may connect or disconnect this hook itself.
        TRankedMutex lock{TLockRank::Hook, "page hook's lock"};
        std::function<void(Args...)> handler;
        unsigned id = 0;
        unsigned lastId = 0;
    };
    const std::shared_ptr<TState> FState = std::make_shared<TState>();
};

} // namespace tesk

#pragma once
// Waiting in tests for something another thread or process brings about.
#include <chrono>
#include <thread>

namespace tesk {

// A limit for waiting on another thread, stretched as the line's time-outs are in a slow
// (sanitizer) build.
constexpr std::chrono::milliseconds Scaled(std::chrono::milliseconds limit) { return limit * TESK_TIMEOUT_FACTOR; }

// Polls the condition every 10 ms until it holds or the limit has passed; its last answer.
template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + Scaled(limit);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

} // namespace tesk

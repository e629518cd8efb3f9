// Test support: waiting for something another process does, without a fixed sleep.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

// Polls until the condition holds or the time is up; whether it held.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace test_support

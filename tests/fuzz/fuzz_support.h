// What the libFuzzer harnesses share: turning fuzzed bytes into arguments or read pieces,
// taking keys out of the keyboard buffer as they come, and failing loudly.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace fuzz {

// Where a failed check is reported: standard error unless a harness has moved it away while it
// captures what the program writes there.
inline int report_descriptor = STDERR_FILENO;

// Called by a harness when an invariant does not hold: says which, then aborts, so that libFuzzer
// keeps the input as a crash.
[[noreturn]] inline void fail(const std::string& what) {
    const std::string line = "invariant broken: " + what + "\n";
    [[maybe_unused]] ssize_t written = write(report_descriptor, line.data(), line.size());
    std::abort();
}

inline void check(bool holds, const std::string& what) {
    if (!holds) {
        fail(what);
    }
}

// Fuzzed bytes as the arguments of a command line: NUL, which no argument can hold, separates
// them.
inline std::vector<std::string> split_arguments(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }
    return arguments;
}

// How many keys the keyboard buffer holds before it drops them, found once by filling one. A
// harness that takes out fewer keys than this after every call has seen every key; where one
// call gave this many, some may have been dropped, and the keys cannot be compared.
inline size_t keyboard_capacity() {
    static const size_t capacity = [] {
        constexpr size_t probe_keys = 1 << 16;
        platform::KeyboardBuffer keyboard;
        for (size_t i = 0; i < probe_keys; ++i) {
            keyboard.push(platform::bios_space);
        }
        size_t held = 0;
        while (keyboard.code_waiting()) {
            keyboard.pop_code();
            ++held;
        }
        return held;
    }();
    return capacity;
}

// Keys taken out of a keyboard buffer after every call that may have put some in.
struct KeyLog {
    std::vector<uint16_t> codes;
    bool complete = true;  // false once one call filled the buffer

    void drain(platform::KeyboardBuffer& keyboard) {
        size_t taken = 0;
        while (keyboard.code_waiting()) {
            codes.push_back(keyboard.pop_code());
            ++taken;
        }
        if (taken >= keyboard_capacity()) {
            complete = false;
        }
    }
};

// Lengths of reads that cover size bytes, from 1 to longest_piece each, drawn from seed: the
// same seed and size give the same pieces.
inline std::vector<size_t> piece_lengths(size_t size, uint32_t seed, size_t longest_piece) {
    std::vector<size_t> lengths;
    uint32_t state = seed * 2654435761u + 1;
    while (size > 0) {
        // xorshift32: cheap, and the fuzzer steers it through the seed.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const size_t length = std::min<size_t>(size, 1 + state % longest_piece);
        lengths.push_back(length);
        size -= length;
    }
    return lengths;
}

}  // namespace fuzz

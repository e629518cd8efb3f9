// libFuzzer harness of the terminal front-end's key parser, with a terminfo key list of the
// fuzzer's own. It holds when:
// - no run gives more keys than it was given bytes;
// - the same bytes give the same keys fed whole, in pieces of any length or in two reads, once
//   the input is ended, and while running with reads that follow each other within the wait;
// - after the end of input nothing waits any more.
//
// Input: byte 0, the number of terminfo keys (low 3 bits) and the longest read (the rest);
// byte 1, the seed of the read lengths and of the two-read split; then each key as a length
// (low 3 bits of a byte), its bytes and its BIOS code (2 bytes, low byte first); then the bytes
// the terminal sends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/frontends/terminal/input_parser.h"

namespace {

using platform::KeyboardBuffer;
using platform::terminal::escape_wait_nanoseconds;
using platform::terminal::InputParser;
using TerminalKeys = std::vector<std::pair<std::string, uint16_t>>;

constexpr int64_t millisecond = 1'000'000;

struct Input {
    TerminalKeys terminal_keys;
    size_t longest_read = 1;
    uint8_t seed = 0;
    std::string bytes;
};

Input read_input(const uint8_t* data, size_t size) {
    Input input;
    if (size < 2) {
        input.bytes.assign(reinterpret_cast<const char*>(data), size);
        return input;
    }
    const size_t key_count = data[0] & 7;
    input.longest_read = 1 + (data[0] >> 3);
    input.seed = data[1];
    size_t at = 2;
    for (size_t key = 0; key < key_count && at < size; ++key) {
        const size_t length = data[at++] & 7;
        if (at + length + 2 > size) {
            break;
        }
        std::string sequence(reinterpret_cast<const char*>(data + at), length);
        at += length;
        const uint16_t code = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
        at += 2;
        input.terminal_keys.emplace_back(std::move(sequence), code);
    }
    input.bytes.assign(reinterpret_cast<const char*>(data + at), size - at);
    return input;
}

// Feeds the pieces one after another, each gap_nanoseconds after the one before, looking for
// expired waits after each; then ends the input (finish) or lets the last wait run out.
fuzz::KeyLog run(const Input& input, const std::vector<size_t>& lengths, int64_t gap_nanoseconds,
                 bool finish) {
    InputParser parser(input.terminal_keys);
    KeyboardBuffer keyboard;
    fuzz::KeyLog log;
    int64_t now = 1000 * millisecond;
    size_t at = 0;
    for (size_t length : lengths) {
        parser.feed(input.bytes.data() + at, length, now, keyboard);
        log.drain(keyboard);
        parser.expire(now, keyboard);
        log.drain(keyboard);
        at += length;
        now += gap_nanoseconds;
    }
    if (finish) {
        parser.finish(keyboard);
    } else {
        parser.expire(now + escape_wait_nanoseconds, keyboard);
    }
    log.drain(keyboard);
    fuzz::check(parser.deadline() == -1, "something still waits after the end of input");
    fuzz::check(log.codes.size() <= input.bytes.size(), "more keys than bytes");
    return log;
}

void check_same(const fuzz::KeyLog& whole, const fuzz::KeyLog& other, const char* how) {
    if (whole.complete && other.complete && whole.codes != other.codes) {
        fuzz::fail(std::string("the keys fed whole differ from the keys fed ") + how);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Input input = read_input(data, size);
    const size_t size_of_bytes = input.bytes.size();
    const std::vector<size_t> whole =
        size_of_bytes == 0 ? std::vector<size_t>{} : std::vector<size_t>{size_of_bytes};
    const fuzz::KeyLog reference = run(input, whole, millisecond, true);

    const std::vector<size_t> pieces =
        fuzz::piece_lengths(size_of_bytes, input.seed, input.longest_read);
    check_same(reference, run(input, pieces, millisecond, true), "in pieces");
    check_same(reference, run(input, pieces, millisecond, false), "in pieces while running");

    const size_t split = size_of_bytes == 0 ? 0 : input.seed % (size_of_bytes + 1);
    std::vector<size_t> halves;
    for (size_t length : {split, size_of_bytes - split}) {
        if (length > 0) {
            halves.push_back(length);
        }
    }
    check_same(reference, run(input, halves, millisecond, true), "in two reads");

    // Reads further apart than the wait may give other keys (an Escape on its own), but never
    // more keys than bytes.
    run(input, pieces, escape_wait_nanoseconds + millisecond, false);
    return 0;
}

// libFuzzer harness of the headless front-end's key reader, which turns the bytes of standard
// input into keys. It holds when:
// - no run gives more keys than it was given bytes;
// - the same bytes give the same keys read whole or in pieces of any length, once the input
//   has ended;
// - before the end, no more than the start of one arrow key is held back once the program has
//   taken every key (while the buffer is full the reader leaves the rest waiting), and after
//   it nothing;
// - no key is ever lost: a full buffer holds bytes back rather than dropping their keys.
//
// Input: byte 0, the seed of the read lengths; byte 1, the longest read; then the bytes read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/frontends/headless/headless.h"

namespace {

// The one place this harness reaches the reader, so that it follows the reader if it moves.
void decode(std::string& pending, bool at_end, platform::KeyboardBuffer& keyboard) {
    platform::decode_headless_keys(pending, at_end, keyboard);
}

// The longest arrow key, ESC [ and a letter: a reader waiting for more holds less than this.
constexpr size_t arrow_key_length = 3;

// Decodes and takes the keys, as the program would, until the reader holds back no more.
void take_keys(std::string& pending, bool at_end, platform::KeyboardBuffer& keyboard,
               fuzz::KeyLog& log) {
    for (;;) {
        decode(pending, at_end, keyboard);
        if (!keyboard.code_waiting()) {
            return;
        }
        while (keyboard.code_waiting()) {
            log.codes.push_back(keyboard.pop_code());
        }
    }
}

fuzz::KeyLog run(const std::string& bytes, const std::vector<size_t>& lengths) {
    platform::KeyboardBuffer keyboard;
    fuzz::KeyLog log;
    std::string pending;
    size_t at = 0;
    for (size_t length : lengths) {
        pending.append(bytes, at, length);
        at += length;
        take_keys(pending, false, keyboard, log);
        fuzz::check(pending.size() < arrow_key_length, "more held back than an arrow key");
    }
    take_keys(pending, true, keyboard, log);
    fuzz::check(pending.empty(), "bytes left over at the end of input");
    fuzz::check(log.codes.size() <= bytes.size(), "more keys than bytes");
    return log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t seed = data[0];
    const size_t longest_read = 1 + data[1] % 16;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    const fuzz::KeyLog whole = run(bytes, {bytes.size()});
    const fuzz::KeyLog pieces = run(bytes, fuzz::piece_lengths(bytes.size(), seed, longest_read));
    if (whole.complete && pieces.complete && whole.codes != pieces.codes) {
        fuzz::fail("the keys read whole differ from the keys read in pieces");
    }
    return 0;
}

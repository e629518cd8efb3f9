// The bytes a terminal sends in raw mode, turned into the BIOS key codes the program expects.
//
// Every key press counts: a printable character, Enter, Backspace, Tab or a control character
// gives its BIOS code; the cursor and editing keys, in their CSI (ESC [) and SS3 (ESC O)
// forms, in the forms the terminfo entry names (kcuu1, kend, ...), and as ESC [ 1 ~ to
// ESC [ 8 ~, give the extended codes (up 0x4800, End 0x4F00, ...); a sequence of a key this
// table does not know still counts as a key, and gives Escape's code. An Escape alone becomes
// a key once nothing has followed it for escape_wait_nanoseconds. What a terminal sends on its
// own (replies to queries, focus and mouse reports, paste brackets) is consumed and gives no key.
//
// Bytes may arrive in pieces split anywhere; an unfinished sequence waits for the rest. Where
// one terminfo key begins another (or extends a sequence known here), the bytes wait until they
// can only be one of them, so the same bytes give the same keys however the reads split them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/keyboard.h"

namespace platform::terminal {

inline constexpr int64_t escape_wait_nanoseconds = 50'000'000;

class InputParser {
  public:
    // terminal_keys: the terminfo entry's key strings and their BIOS codes.
    explicit InputParser(std::vector<std::pair<std::string, uint16_t>> terminal_keys = {});

    // Called with the bytes of each read, at monotonic time now. Complete keys go into keyboard.
    void feed(const char* bytes, size_t count, int64_t now, KeyboardBuffer& keyboard);

    // Called after a read found nothing more: an Escape (or a sequence cut short) that has
    // waited long enough is taken as the keys it was typed as.
    void expire(int64_t now, KeyboardBuffer& keyboard);

    // Called at end of input, when no more bytes can come: whatever still waits is taken as the
    // keys it was typed as, as expire() does once the wait has run out.
    void finish(KeyboardBuffer& keyboard);

    // When expire() will next have something to do, or -1 when nothing waits.
    int64_t deadline() const { return waiting_ ? waiting_since_ + escape_wait_nanoseconds : -1; }

  private:
    // Decodes from pending_; with at_end, an unfinished sequence is not waited for.
    void decode(bool at_end, KeyboardBuffer& keyboard);
    // Length of the key or report at start in pending_; code 0: no key. 0 while more bytes
    // could change what it is, never with at_end.
    size_t decode_one(size_t start, bool at_end, uint16_t& code) const;
    // The same for the sequences every terminal sends, without the terminfo entry's strings.
    size_t decode_built_in(size_t start, uint16_t& code) const;

    std::vector<std::pair<std::string, uint16_t>> terminal_keys_;
    std::string pending_;
    bool waiting_ = false;
    int64_t waiting_since_ = 0;
};

}  // namespace platform::terminal

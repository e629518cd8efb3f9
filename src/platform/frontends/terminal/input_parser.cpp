#include "platform/frontends/terminal/input_parser.h"

#include <algorithm>

namespace platform::terminal {

namespace {

constexpr char escape = '\x1b';
// No key's sequence is this long; a longer one is not a sequence at all.
constexpr size_t longest_control_sequence = 64;
// Replies in strings (OSC, DCS) can be long, but not longer than this.
constexpr size_t longest_control_string = 4096;
// Ctrl+@ (and Ctrl+Space) send NUL; the PC gives scan code 3 with character 0.
constexpr uint16_t bios_control_at = 0x0300;
constexpr uint16_t bios_shift_tab = 0x0F00;
constexpr uint16_t bios_keypad_centre = 0x4C00;
// What a key gives that the PC's keyboard does not have: it starts with Escape, and the program
// only needs it to count as a key.
constexpr uint16_t unknown_key = bios_escape;

uint16_t code_for_byte(unsigned char byte) {
    return byte == 0 ? bios_control_at : bios_code_for_character(byte);
}

uint16_t function_key(int number) {
    if (number <= 10) {
        return static_cast<uint16_t>((0x3A + number) << 8);
    }
    return number == 11 ? bios_f11 : bios_f12;
}

// The keys of ESC [ n ~ by n, as VT220, xterm, rxvt and the Linux console send them.
uint16_t tilde_key(int number) {
    switch (number) {
        case 1:
        case 7:
            return bios_home;
        case 2:
            return bios_insert;
        case 3:
            return bios_delete;
        case 4:
        case 8:
            return bios_end;
        case 5:
            return bios_page_up;
        case 6:
            return bios_page_down;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return function_key(number - 10);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return function_key(number - 11);
        case 23:
            return function_key(11);
        case 24:
            return function_key(12);
        default:
            return unknown_key;
    }
}

// The key of a final byte shared by the CSI and SS3 forms, or 0.
uint16_t final_key(char final) {
    switch (final) {
        case 'A':
            return bios_up;
        case 'B':
            return bios_down;
        case 'C':
            return bios_right;
        case 'D':
            return bios_left;
        case 'F':
            return bios_end;
        case 'H':
            return bios_home;
        case 'E':
        case 'G':
            return bios_keypad_centre;
        case 'P':
            return function_key(1);
        case 'Q':
            return function_key(2);
        case 'R':
            return function_key(3);
        case 'S':
            return function_key(4);
        case 'Z':
            return bios_shift_tab;
        default:
            return 0;
    }
}

// What a complete CSI sequence means. code 0: a report, consumed.
uint16_t csi_key(const std::string& bytes, size_t parameters_begin, size_t parameters_end,
                 bool intermediates, char final) {
    if (parameters_end > parameters_begin) {
        char first = bytes[parameters_begin];
        if (first == '<' || first == '=' || first == '>' || first == '?') {
            // Private parameters: device attributes, mode reports, mouse reports. No key
            // sends these.
            return 0;
        }
    }
    int numbers[4] = {};
    int count = 0;
    bool digits = false;
    for (size_t i = parameters_begin; i < parameters_end; ++i) {
        char c = bytes[i];
        if (c >= '0' && c <= '9') {
            if (count < 4) {
                numbers[count] = numbers[count] * 10 + (c - '0');
                if (numbers[count] > 100000) {
                    numbers[count] = 100000;
                }
            }
            digits = true;
        } else if (c == ';') {
            ++count;
            digits = false;
        }
    }
    if (digits || count > 0) {
        ++count;
    }
    if (intermediates) {
        // DECRPM replies and the like.
        return 0;
    }
    switch (final) {
        case '~':
            if (numbers[0] == 200 || numbers[0] == 201) {
                return 0;  // the brackets around pasted text; the text itself is keys
            }
            if (numbers[0] == 27 && count >= 3) {
                // xterm's modifyOtherKeys: the character is the third number.
                return numbers[2] < 128 ? code_for_byte(static_cast<unsigned char>(numbers[2]))
                                        : unknown_key;
            }
            return tilde_key(numbers[0]);
        case 'u':
            // A key in the "CSI code ; modifiers u" form.
            return count >= 1 && numbers[0] < 128
                       ? code_for_byte(static_cast<unsigned char>(numbers[0]))
                       : unknown_key;
        case 'R':
            // A cursor position report (row ; column) unless it is F3 with modifiers (1 ; m).
            if (count == 2 && numbers[0] != 1) {
                return 0;
            }
            return final_key(final);
        case 'I':
        case 'O':
            return count == 0 ? 0 : unknown_key;  // focus in and out
        case 't':                                 // window and cell size reports
        case 'n':                                 // status reports
        case 'c':                                 // device attributes
        case 'y':
            return 0;
        default: {
            uint16_t code = final_key(final);
            return code != 0 ? code : unknown_key;
        }
    }
}

}  // namespace

InputParser::InputParser(std::vector<std::pair<std::string, uint16_t>> terminal_keys)
    : terminal_keys_(std::move(terminal_keys)) {}

size_t InputParser::decode_one(size_t start, bool at_end, uint16_t& code) const {
    const size_t available = pending_.size() - start;
    code = 0;

    // The terminfo entry's own strings first, the longest that matches. While the bytes so far
    // could still grow into a longer one, nothing is decided: the same bytes must give the same
    // keys however the reads split them, so only the end of input (or the wait) settles it.
    size_t matched = 0;
    bool longer_key_possible = false;
    for (const auto& [sequence, key] : terminal_keys_) {
        if (sequence.empty()) {
            continue;
        }
        if (available >= sequence.size()) {
            if (sequence.size() > matched &&
                pending_.compare(start, sequence.size(), sequence) == 0) {
                matched = sequence.size();
                code = key;
            }
        } else if (sequence.compare(0, available, pending_, start, available) == 0) {
            longer_key_possible = true;
        }
    }
    if (longer_key_possible && !at_end) {
        return 0;
    }
    if (matched > 0) {
        return matched;
    }
    size_t length = decode_built_in(start, code);
    if (length == 0 && at_end) {
        // Nothing more comes: the first byte was a key by itself.
        code = code_for_byte(static_cast<unsigned char>(pending_[start]));
        return 1;
    }
    return length;
}

size_t InputParser::decode_built_in(size_t start, uint16_t& code) const {
    const size_t available = pending_.size() - start;
    code = 0;
    const unsigned char byte = static_cast<unsigned char>(pending_[start]);
    if (byte != escape) {
        code = code_for_byte(byte);
        return 1;
    }
    if (available == 1) {
        return 0;
    }
    const char introducer = pending_[start + 1];
    switch (introducer) {
        case '[': {
            if (available >= 3 && pending_[start + 2] == '[') {
                // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
                if (available == 3) {
                    return 0;
                }
                char letter = pending_[start + 3];
                code =
                    letter >= 'A' && letter <= 'E' ? function_key(letter - 'A' + 1) : unknown_key;
                return 4;
            }
            size_t i = start + 2;
            const size_t parameters_begin = i;
            while (i < pending_.size() && pending_[i] >= 0x30 && pending_[i] <= 0x3F) {
                ++i;
            }
            const size_t parameters_end = i;
            while (i < pending_.size() && pending_[i] >= 0x20 && pending_[i] <= 0x2F) {
                ++i;
            }
            const bool intermediates = i > parameters_end;
            if (i - start > longest_control_sequence) {
                code = unknown_key;  // not a sequence: Escape, then the bytes as keys
                return 1;
            }
            if (i == pending_.size()) {
                return 0;
            }
            const char final = pending_[i];
            if (final < 0x40 || final > 0x7E) {
                code = unknown_key;
                return 1;
            }
            code = csi_key(pending_, parameters_begin, parameters_end, intermediates, final);
            return i + 1 - start;
        }
        case 'O': {
            if (available == 2) {
                return 0;
            }
            const char final = pending_[start + 2];
            if (final == 'M') {
                code = bios_enter;  // the keypad's Enter
                return 3;
            }
            code = final_key(final);
            if (code == 0) {
                code = unknown_key;
                // Alt+O and then a key of its own, unless it reads as one sequence.
                return final >= 0x40 && final <= 0x7E ? 3 : 1;
            }
            return 3;
        }
        case ']':
        case 'P':
        case '_':
        case '^':
        case 'X': {
            // A control string (OSC, DCS, APC, PM, SOS): a reply, consumed whole, ended by
            // BEL or by ESC backslash. One with no end within longest_control_string bytes is
            // cut there, wherever the reads happened to end, and what follows is read afresh.
            const size_t end = start + std::min(available, longest_control_string);
            for (size_t i = start + 2; i < end; ++i) {
                if (pending_[i] == '\a') {
                    return i + 1 - start;
                }
                if (pending_[i] == escape && i + 1 < end && pending_[i + 1] == '\\') {
                    return i + 2 - start;
                }
            }
            return available >= longest_control_string ? longest_control_string : 0;
        }
        default:
            // Escape, and then whatever follows as a key of its own (Alt+key, Escape twice).
            code = bios_escape;
            return 1;
    }
}

void InputParser::decode(bool at_end, KeyboardBuffer& keyboard) {
    size_t used = 0;
    while (used < pending_.size()) {
        uint16_t code = 0;
        const size_t length = decode_one(used, at_end, code);
        if (length == 0) {
            break;
        }
        if (code != 0) {
            keyboard.push(code);
        }
        used += length;
    }
    pending_.erase(0, used);
}

void InputParser::feed(const char* bytes, size_t count, int64_t now, KeyboardBuffer& keyboard) {
    if (count == 0) {
        return;
    }
    pending_.append(bytes, count);
    decode(false, keyboard);
    waiting_ = !pending_.empty();
    // The wait for the rest runs from the last byte that came.
    waiting_since_ = now;
}

void InputParser::expire(int64_t now, KeyboardBuffer& keyboard) {
    if (!waiting_ || now - waiting_since_ < escape_wait_nanoseconds) {
        return;
    }
    decode(true, keyboard);
    waiting_ = false;
}

void InputParser::finish(KeyboardBuffer& keyboard) {
    decode(true, keyboard);
    waiting_ = false;
}

}  // namespace platform::terminal

// The PC keyboard: the BIOS code (scan code x 256 + character) each of its keys gave with the
// modifiers held, as the PC's keyboard service reported it. The keys are named here once, in
// the PC's own terms, and every front-end with keys of its own (the window's SDL keycodes, the
// browser's key names) only says which PC key each of its keys is.
#pragma once

#include <cstdint>

namespace platform {

// The keys that type no character of the layout, or that give a code of their own wherever
// the layout puts them: the editing and cursor keys, the function keys and the number pad.
enum class PcKey : uint8_t {
    escape,
    backspace,
    tab,
    enter,
    space,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    insert,
    delete_key,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    pad_0,
    pad_1,
    pad_2,
    pad_3,
    pad_4,
    pad_5,
    pad_6,
    pad_7,
    pad_8,
    pad_9,
    pad_period,
    pad_enter,
    pad_divide,
    pad_multiply,
    pad_minus,
    pad_plus,
};

// The modifiers and locks in force when a key is pressed.
struct PcModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool caps_lock = false;
    bool num_lock = false;
};

// Called by the front-ends for every press of a named key, repeats included, as on the PC.
// 0 where the PC put nothing in its buffer: the middle pad key with nothing printed under it.
uint16_t bios_code_for_pc_key(PcKey key, PcModifiers modifiers);

// Called by the front-ends for every press of a key that types a character: what the key types
// without Shift, a letter in lower case, '!' to '~'. Shift (or Caps Lock, for letters) gives
// the capital letter and the US keyboard's shifted character; Ctrl with a letter gives its
// control character, and Alt the key's scan code with no character. 0 for any other
// character: the PC keyboard has no key for it.
uint16_t bios_code_for_character_key(char character, PcModifiers modifiers);

}  // namespace platform

#include "platform/pc_keys.h"

#include <cstring>

#include "platform/keyboard.h"

namespace platform {

namespace {

constexpr uint16_t code(uint8_t scan, uint8_t character = 0) {
    return static_cast<uint16_t>(scan << 8 | character);
}

// The US keyboard's characters with and without Shift, where they differ by more than case.
constexpr char unshifted[] = "`1234567890-=[]\\;',./";
constexpr char shifted[] = "~!@#$%^&*()_+{}|:\"<>?";

// A key that gives its own code with no modifier, and other codes with Shift, Ctrl or Alt
// (0 where the PC gave none and the plain code stands instead).
struct ExtendedKey {
    PcKey key;
    uint16_t plain, shift, ctrl, alt;
};

constexpr ExtendedKey extended_keys[] = {
    {PcKey::f1, code(0x3B), code(0x54), code(0x5E), code(0x68)},
    {PcKey::f2, code(0x3C), code(0x55), code(0x5F), code(0x69)},
    {PcKey::f3, code(0x3D), code(0x56), code(0x60), code(0x6A)},
    {PcKey::f4, code(0x3E), code(0x57), code(0x61), code(0x6B)},
    {PcKey::f5, code(0x3F), code(0x58), code(0x62), code(0x6C)},
    {PcKey::f6, code(0x40), code(0x59), code(0x63), code(0x6D)},
    {PcKey::f7, code(0x41), code(0x5A), code(0x64), code(0x6E)},
    {PcKey::f8, code(0x42), code(0x5B), code(0x65), code(0x6F)},
    {PcKey::f9, code(0x43), code(0x5C), code(0x66), code(0x70)},
    {PcKey::f10, code(0x44), code(0x5D), code(0x67), code(0x71)},
    {PcKey::f11, bios_f11, code(0x87), code(0x89), code(0x8B)},
    {PcKey::f12, bios_f12, code(0x88), code(0x8A), code(0x8C)},
    {PcKey::up, bios_up, 0, code(0x8D), 0},
    {PcKey::down, bios_down, 0, code(0x91), 0},
    {PcKey::left, bios_left, 0, code(0x73), 0},
    {PcKey::right, bios_right, 0, code(0x74), 0},
    {PcKey::home, bios_home, 0, code(0x77), 0},
    {PcKey::end, bios_end, 0, code(0x75), 0},
    {PcKey::page_up, bios_page_up, 0, code(0x84), 0},
    {PcKey::page_down, bios_page_down, 0, code(0x76), 0},
    {PcKey::insert, bios_insert, 0, code(0x92), 0},
    {PcKey::delete_key, bios_delete, 0, code(0x93), 0},
    {PcKey::escape, bios_escape, 0, 0, 0},
    {PcKey::enter, bios_enter, 0, code(0x1C, 0x0A), 0},
    {PcKey::pad_enter, bios_enter, 0, code(0x1C, 0x0A), 0},
    {PcKey::backspace, bios_backspace, 0, code(0x0E, 0x7F), 0},
    {PcKey::tab, bios_tab, code(0x0F), 0, 0},
    {PcKey::space, bios_space, 0, 0, 0},
    {PcKey::pad_divide, code(0x35, '/'), 0, 0, 0},
    {PcKey::pad_multiply, code(0x37, '*'), 0, 0, 0},
    {PcKey::pad_minus, code(0x4A, '-'), 0, 0, 0},
    {PcKey::pad_plus, code(0x4E, '+'), 0, 0, 0},
};

// The number pad: a digit with Num Lock on (or Shift with it off), else the key printed under
// it. The middle key has nothing printed under it and gives no code then.
struct PadKey {
    PcKey key;
    uint8_t scan;
    char digit;
    uint16_t navigation;
};

constexpr PadKey pad_keys[] = {
    {PcKey::pad_7, 0x47, '7', bios_home},
    {PcKey::pad_8, 0x48, '8', bios_up},
    {PcKey::pad_9, 0x49, '9', bios_page_up},
    {PcKey::pad_4, 0x4B, '4', bios_left},
    {PcKey::pad_5, 0x4C, '5', 0},
    {PcKey::pad_6, 0x4D, '6', bios_right},
    {PcKey::pad_1, 0x4F, '1', bios_end},
    {PcKey::pad_2, 0x50, '2', bios_down},
    {PcKey::pad_3, 0x51, '3', bios_page_down},
    {PcKey::pad_0, 0x52, '0', bios_insert},
    {PcKey::pad_period, 0x53, '.', bios_delete},
};

// Alt with a character key gives the key's scan code with no character; the top row's digits,
// minus and equals move up to 0x78 to 0x83, so as not to clash with the function keys.
uint16_t alt_code(char character) {
    static constexpr char top_row[] = "1234567890-=";
    if (const char* place = std::strchr(top_row, character); place != nullptr) {
        return code(static_cast<uint8_t>(0x78 + (place - top_row)));
    }
    return static_cast<uint16_t>(bios_code_for_character(static_cast<unsigned char>(character)) &
                                 0xFF00);
}

}  // namespace

uint16_t bios_code_for_pc_key(PcKey key, PcModifiers modifiers) {
    for (const ExtendedKey& entry : extended_keys) {
        if (entry.key == key) {
            const uint16_t chosen = modifiers.alt     ? entry.alt
                                    : modifiers.ctrl  ? entry.ctrl
                                    : modifiers.shift ? entry.shift
                                                      : 0;
            return chosen != 0 ? chosen : entry.plain;
        }
    }
    for (const PadKey& entry : pad_keys) {
        if (entry.key == key) {
            const bool digits = modifiers.num_lock != modifiers.shift;
            return digits ? code(entry.scan, static_cast<uint8_t>(entry.digit)) : entry.navigation;
        }
    }
    return 0;
}

uint16_t bios_code_for_character_key(char character, PcModifiers modifiers) {
    if (character <= ' ' || character >= 127) {
        return 0;
    }
    if (modifiers.alt) {
        return alt_code(character);
    }
    if (character >= 'a' && character <= 'z') {
        if (modifiers.ctrl) {
            return bios_code_for_character(static_cast<unsigned char>(character - 'a' + 1));
        }
        if (modifiers.shift != modifiers.caps_lock) {
            character = static_cast<char>(character - 'a' + 'A');
        }
        return bios_code_for_character(static_cast<unsigned char>(character));
    }
    if (modifiers.shift) {
        if (const char* place = std::strchr(unshifted, character); place != nullptr) {
            character = shifted[place - unshifted];
        }
    }
    return bios_code_for_character(static_cast<unsigned char>(character));
}

}  // namespace platform

#include "platform/frontends/window/keys.h"

#include <cstring>

#include "platform/keyboard.h"

namespace platform::window {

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
    SDL_Keycode key;
    uint16_t plain, shift, ctrl, alt;
};

constexpr ExtendedKey extended_keys[] = {
    {SDLK_F1, code(0x3B), code(0x54), code(0x5E), code(0x68)},
    {SDLK_F2, code(0x3C), code(0x55), code(0x5F), code(0x69)},
    {SDLK_F3, code(0x3D), code(0x56), code(0x60), code(0x6A)},
    {SDLK_F4, code(0x3E), code(0x57), code(0x61), code(0x6B)},
    {SDLK_F5, code(0x3F), code(0x58), code(0x62), code(0x6C)},
    {SDLK_F6, code(0x40), code(0x59), code(0x63), code(0x6D)},
    {SDLK_F7, code(0x41), code(0x5A), code(0x64), code(0x6E)},
    {SDLK_F8, code(0x42), code(0x5B), code(0x65), code(0x6F)},
    {SDLK_F9, code(0x43), code(0x5C), code(0x66), code(0x70)},
    {SDLK_F10, code(0x44), code(0x5D), code(0x67), code(0x71)},
    {SDLK_F11, bios_f11, code(0x87), code(0x89), code(0x8B)},
    {SDLK_F12, bios_f12, code(0x88), code(0x8A), code(0x8C)},
    {SDLK_UP, bios_up, 0, code(0x8D), 0},
    {SDLK_DOWN, bios_down, 0, code(0x91), 0},
    {SDLK_LEFT, bios_left, 0, code(0x73), 0},
    {SDLK_RIGHT, bios_right, 0, code(0x74), 0},
    {SDLK_HOME, bios_home, 0, code(0x77), 0},
    {SDLK_END, bios_end, 0, code(0x75), 0},
    {SDLK_PAGEUP, bios_page_up, 0, code(0x84), 0},
    {SDLK_PAGEDOWN, bios_page_down, 0, code(0x76), 0},
    {SDLK_INSERT, bios_insert, 0, code(0x92), 0},
    {SDLK_DELETE, bios_delete, 0, code(0x93), 0},
    {SDLK_ESCAPE, bios_escape, 0, 0, 0},
    {SDLK_RETURN, bios_enter, 0, code(0x1C, 0x0A), 0},
    {SDLK_KP_ENTER, bios_enter, 0, code(0x1C, 0x0A), 0},
    {SDLK_BACKSPACE, bios_backspace, 0, code(0x0E, 0x7F), 0},
    {SDLK_TAB, bios_tab, code(0x0F), 0, 0},
    {SDLK_KP_DIVIDE, code(0x35, '/'), 0, 0, 0},
    {SDLK_KP_MULTIPLY, code(0x37, '*'), 0, 0, 0},
    {SDLK_KP_MINUS, code(0x4A, '-'), 0, 0, 0},
    {SDLK_KP_PLUS, code(0x4E, '+'), 0, 0, 0},
};

// The number pad: a digit with Num Lock on (or Shift with it off), else the key printed under
// it. The middle key has nothing printed under it and gives no code then.
struct PadKey {
    SDL_Keycode key;
    uint8_t scan;
    char digit;
    uint16_t navigation;
};

constexpr PadKey pad_keys[] = {
    {SDLK_KP_7, 0x47, '7', bios_home},
    {SDLK_KP_8, 0x48, '8', bios_up},
    {SDLK_KP_9, 0x49, '9', bios_page_up},
    {SDLK_KP_4, 0x4B, '4', bios_left},
    {SDLK_KP_5, 0x4C, '5', 0},
    {SDLK_KP_6, 0x4D, '6', bios_right},
    {SDLK_KP_1, 0x4F, '1', bios_end},
    {SDLK_KP_2, 0x50, '2', bios_down},
    {SDLK_KP_3, 0x51, '3', bios_page_down},
    {SDLK_KP_0, 0x52, '0', bios_insert},
    {SDLK_KP_PERIOD, 0x53, '.', bios_delete},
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

uint16_t bios_code_for_key(SDL_Keycode key, uint16_t modifiers) {
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;

    for (const ExtendedKey& entry : extended_keys) {
        if (entry.key == key) {
            const uint16_t chosen = alt ? entry.alt : ctrl ? entry.ctrl : shift ? entry.shift : 0;
            return chosen != 0 ? chosen : entry.plain;
        }
    }
    for (const PadKey& entry : pad_keys) {
        if (entry.key == key) {
            const bool digits = ((modifiers & KMOD_NUM) != 0) != shift;
            return digits ? code(entry.scan, static_cast<uint8_t>(entry.digit)) : entry.navigation;
        }
    }
    if (key == SDLK_SPACE) {
        return bios_space;
    }
    if (key > ' ' && key < 127) {
        char character = static_cast<char>(key);
        if (alt) {
            return alt_code(character);
        }
        if (character >= 'a' && character <= 'z') {
            if (ctrl) {
                return bios_code_for_character(static_cast<unsigned char>(character - 'a' + 1));
            }
            if (shift != ((modifiers & KMOD_CAPS) != 0)) {
                character = static_cast<char>(character - 'a' + 'A');
            }
            return bios_code_for_character(static_cast<unsigned char>(character));
        }
        if (shift) {
            if (const char* place = std::strchr(unshifted, character); place != nullptr) {
                character = shifted[place - unshifted];
            }
        }
        return bios_code_for_character(static_cast<unsigned char>(character));
    }
    // Modifiers and locks alone, and keys the PC keyboard lacks, put nothing in the buffer.
    return 0;
}

}  // namespace platform::window

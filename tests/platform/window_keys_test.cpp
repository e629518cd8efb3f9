// Desktop key presses as the PC's keyboard service reports them.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/frontends/window/keys.h"

namespace {

using platform::window::bios_code_for_key;

// Runs SDL key codes and modifier masks through bios_code_for_key and compares the results with
// the PC's 16-bit codes, scan code high and character low. Unlike a browser's key name, SDLK_a is
// the same with or without Shift, so the function has to work out the character from the
// modifiers. One table lists presses that give a code, the other presses that must give 0. The
// unnamed namespace keeps this KeyCase apart from any other test's type of that name.
struct KeyCase {
    const char* name;
    SDL_Keycode key;
    // An OR of KMOD bits, in which left and right keys have separate bits; the rows mix the two
    // sides so that both get tested.
    uint16_t modifiers;
    uint16_t expected;
};

constexpr uint16_t none = KMOD_NONE;

TEST(WindowKeys, EveryKeyOfThePcKeyboardGivesItsBiosCode) {
    // Caps Lock and Shift cancel out for letters: either alone gives 'A' (0x1E41), both give 'a'
    // (0x1E61). Ctrl+c keeps its scan code and has 3 as its character, while Alt leaves the
    // character 0 and can change the scan code too: 1 goes from 0x0231 to 0x7800. On the pad, Num
    // Lock or Shift turns 8 from up (0x4800) into the digit (0x4838).
    const KeyCase cases[] = {
        {"a", SDLK_a, none, 0x1E61},
        {"Shift+a", SDLK_a, KMOD_LSHIFT, 0x1E41},
        {"Caps Lock a", SDLK_a, KMOD_CAPS, 0x1E41},
        {"Caps Lock Shift+a", SDLK_a, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},
        {"z", SDLK_z, none, 0x2C7A},
        {"Ctrl+c", SDLK_c, KMOD_LCTRL, 0x2E03},
        {"Alt+x", SDLK_x, KMOD_LALT, 0x2D00},
        {"1", SDLK_1, none, 0x0231},
        {"Shift+1", SDLK_1, KMOD_LSHIFT, 0x0221},
        {"0", SDLK_0, none, 0x0B30},
        {"Shift+=", SDLK_EQUALS, KMOD_RSHIFT, 0x0D2B},
        {"Shift+/", SDLK_SLASH, KMOD_LSHIFT, 0x353F},
        {"Shift+'", SDLK_QUOTE, KMOD_LSHIFT, 0x2822},
        {"Alt+1", SDLK_1, KMOD_LALT, 0x7800},
        {"Alt+=", SDLK_EQUALS, KMOD_RALT, 0x8300},
        {"Enter", SDLK_RETURN, none, 0x1C0D},
        {"pad Enter", SDLK_KP_ENTER, none, 0x1C0D},
        {"Escape", SDLK_ESCAPE, none, 0x011B},
        {"Backspace", SDLK_BACKSPACE, none, 0x0E08},
        {"Tab", SDLK_TAB, none, 0x0F09},
        {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, 0x0F00},
        {"space", SDLK_SPACE, none, 0x3920},
        {"up", SDLK_UP, none, 0x4800},
        {"down", SDLK_DOWN, none, 0x5000},
        {"left", SDLK_LEFT, none, 0x4B00},
        {"right", SDLK_RIGHT, none, 0x4D00},
        {"Shift+right", SDLK_RIGHT, KMOD_LSHIFT, 0x4D00},
        {"Ctrl+left", SDLK_LEFT, KMOD_LCTRL, 0x7300},
        {"Home", SDLK_HOME, none, 0x4700},
        {"End", SDLK_END, none, 0x4F00},
        {"Ctrl+End", SDLK_END, KMOD_RCTRL, 0x7500},
        {"Page Up", SDLK_PAGEUP, none, 0x4900},
        {"Page Down", SDLK_PAGEDOWN, none, 0x5100},
        {"Insert", SDLK_INSERT, none, 0x5200},
        {"Delete", SDLK_DELETE, none, 0x5300},
        {"F1", SDLK_F1, none, 0x3B00},
        {"F10", SDLK_F10, none, 0x4400},
        {"F11", SDLK_F11, none, 0x8500},
        {"F12", SDLK_F12, none, 0x8600},
        {"Shift+F1", SDLK_F1, KMOD_LSHIFT, 0x5400},
        {"Ctrl+F5", SDLK_F5, KMOD_LCTRL, 0x6200},
        {"Alt+F12", SDLK_F12, KMOD_LALT, 0x8C00},
        {"pad 8, Num Lock", SDLK_KP_8, KMOD_NUM, 0x4838},
        {"pad 8", SDLK_KP_8, none, 0x4800},
        {"Shift+pad 8", SDLK_KP_8, KMOD_LSHIFT, 0x4838},
        {"pad 1", SDLK_KP_1, none, 0x4F00},
        {"pad ., Num Lock", SDLK_KP_PERIOD, KMOD_NUM, 0x532E},
        {"pad .", SDLK_KP_PERIOD, none, 0x5300},
        {"pad +", SDLK_KP_PLUS, none, 0x4E2B},
        {"pad /", SDLK_KP_DIVIDE, KMOD_NUM, 0x352F},
    };
    for (const KeyCase& sample : cases) {
        // A failed row is reported by name and the loop goes on, so one run shows all the wrong
        // rows.
        EXPECT_EQ(bios_code_for_key(sample.key, sample.modifiers), sample.expected) << sample.name;
    }
}

TEST(WindowKeys, ModifiersLocksAndForeignKeysGiveNoCode) {
    // Some modifier keys come with their own bit set and others with none, so the zero must follow
    // from the key itself and not from the mask. SDL gives e acute as its character value 0xE9,
    // which lies beyond ASCII and must not slip through as a low byte.
    const KeyCase cases[] = {
        {"left Shift", SDLK_LSHIFT, KMOD_LSHIFT, 0},
        {"right Shift", SDLK_RSHIFT, none, 0},
        {"left Ctrl", SDLK_LCTRL, KMOD_LCTRL, 0},
        {"right Ctrl", SDLK_RCTRL, none, 0},
        {"left Alt", SDLK_LALT, KMOD_LALT, 0},
        {"Alt Gr", SDLK_RALT, none, 0},
        {"Windows", SDLK_LGUI, none, 0},
        {"Mode switch", SDLK_MODE, none, 0},
        {"Caps Lock", SDLK_CAPSLOCK, KMOD_CAPS, 0},
        {"Num Lock", SDLK_NUMLOCKCLEAR, KMOD_NUM, 0},
        {"Scroll Lock", SDLK_SCROLLLOCK, none, 0},
        {"pad 5 without Num Lock", SDLK_KP_5, none, 0},
        {"media play", SDLK_AUDIOPLAY, none, 0},
        {"e acute", 0xE9, none, 0},
        {"unknown", SDLK_UNKNOWN, none, 0},
    };
    for (const KeyCase& sample : cases) {
        EXPECT_EQ(bios_code_for_key(sample.key, sample.modifiers), sample.expected) << sample.name;
    }
}

}  // namespace

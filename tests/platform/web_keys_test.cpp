// Browser key presses as the PC's keyboard service reports them: the same codes as the window's
// for the same keys, from the names a keydown event gives.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/frontends/web/dom_keys.h"

namespace {

using namespace platform::web;

// Feeds bios_code_for_dom_key the code, key and modifiers a browser keydown carries, and compares
// the result with the 16-bit value a PC BIOS reports for that press. Both tests fill a table of
// these rows and hand it to expect_codes, which checks each row by itself, so rows may stand in
// any order. The first table holds presses that give a code, the second presses that must give 0.
struct KeyCase {
    const char* name;
    // The key's position, which does not change with the layout: Digit7 even where Shift+7 types
    // /.
    const char* code;
    // What the press yields after layout, Shift and locks, so letters come in their final case:
    // Caps Lock with Shift gives "a" again. Text is UTF-8, hence the two bytes of e acute.
    const char* key;
    unsigned modifiers;
    // Scan code in the high byte, character in the low one: 0x1E61 is scan code 0x1E with 'a'
    // (0x61). Up has no character, so its low byte is 0 (0x4800).
    uint16_t expected;
};

constexpr unsigned none = 0;

// Taking the array by reference keeps its length in the type; as a plain pointer it could not be
// walked by the range-for.
template <size_t count>
void expect_codes(const KeyCase (&cases)[count]) {
    for (const KeyCase& sample : cases) {
        // EXPECT rather than ASSERT, so one wrong row does not hide those after it. The name
        // matters in the message, as gtest prints these numbers in decimal: 0x1E61 shows as 7777.
        EXPECT_EQ(bios_code_for_dom_key(sample.code, sample.key, sample.modifiers), sample.expected)
            << sample.name;
    }
}

TEST(WebKeys, EveryKeyOfThePcKeyboardGivesItsBiosCode) {
    // Where code and key disagree in these rows, the key decides: Shift+7 typing / gives 0x352F,
    // with the slash key's scan code, and Caps Lock remapped to Escape gives 0x011B. The Alt Gr
    // row also carries Ctrl and Alt, yet must still give @ (0x40).
    const KeyCase cases[] = {
        {"a", "KeyA", "a", none, 0x1E61},
        {"Shift+a", "KeyA", "A", dom_shift, 0x1E41},
        {"Caps Lock a", "KeyA", "A", dom_caps_lock, 0x1E41},
        {"Caps Lock Shift+a", "KeyA", "a", dom_caps_lock | dom_shift, 0x1E61},
        {"z", "KeyZ", "z", none, 0x2C7A},
        {"Ctrl+c", "KeyC", "c", dom_control, 0x2E03},
        {"Ctrl+Shift+c", "KeyC", "C", dom_control | dom_shift, 0x2E03},
        {"Alt+x", "KeyX", "x", dom_alt, 0x2D00},
        {"1", "Digit1", "1", none, 0x0231},
        {"Shift+1", "Digit1", "!", dom_shift, 0x0221},
        {"0", "Digit0", "0", none, 0x0B30},
        {"Shift+=", "Equal", "+", dom_shift, 0x0D2B},
        {"Shift+/", "Slash", "?", dom_shift, 0x353F},
        {"Shift+'", "Quote", "\"", dom_shift, 0x2822},
        {"Alt+1", "Digit1", "1", dom_alt, 0x7800},
        {"Alt+=", "Equal", "=", dom_alt, 0x8300},
        {"a layout's Shift+7 that types /", "Digit7", "/", dom_shift, 0x352F},
        {"Alt Gr+q that types @", "KeyQ", "@", dom_alt_graph | dom_control | dom_alt, 0x0340},
        {"Enter", "Enter", "Enter", none, 0x1C0D},
        {"Ctrl+Enter", "Enter", "Enter", dom_control, 0x1C0A},
        {"pad Enter", "NumpadEnter", "Enter", none, 0x1C0D},
        {"Escape", "Escape", "Escape", none, 0x011B},
        {"Caps Lock made Escape", "CapsLock", "Escape", none, 0x011B},
        {"Backspace", "Backspace", "Backspace", none, 0x0E08},
        {"Tab", "Tab", "Tab", none, 0x0F09},
        {"Shift+Tab", "Tab", "Tab", dom_shift, 0x0F00},
        {"space", "Space", " ", none, 0x3920},
        {"Shift+space", "Space", " ", dom_shift, 0x3920},
        {"up", "ArrowUp", "ArrowUp", none, 0x4800},
        {"down", "ArrowDown", "ArrowDown", none, 0x5000},
        {"left", "ArrowLeft", "ArrowLeft", none, 0x4B00},
        {"right", "ArrowRight", "ArrowRight", none, 0x4D00},
        {"Ctrl+left", "ArrowLeft", "ArrowLeft", dom_control, 0x7300},
        {"Home", "Home", "Home", none, 0x4700},
        {"End", "End", "End", none, 0x4F00},
        {"Ctrl+End", "End", "End", dom_control, 0x7500},
        {"Page Up", "PageUp", "PageUp", none, 0x4900},
        {"Page Down", "PageDown", "PageDown", none, 0x5100},
        {"Insert", "Insert", "Insert", none, 0x5200},
        {"Delete", "Delete", "Delete", none, 0x5300},
        {"F1", "F1", "F1", none, 0x3B00},
        {"F10", "F10", "F10", none, 0x4400},
        {"F11", "F11", "F11", none, 0x8500},
        {"F12", "F12", "F12", none, 0x8600},
        {"Shift+F1", "F1", "F1", dom_shift, 0x5400},
        {"Ctrl+F5", "F5", "F5", dom_control, 0x6200},
        {"Alt+F12", "F12", "F12", dom_alt, 0x8C00},
        {"pad 8, Num Lock", "Numpad8", "8", dom_num_lock, 0x4838},
        {"pad 8", "Numpad8", "ArrowUp", none, 0x4800},
        {"Shift+pad 8", "Numpad8", "8", dom_shift, 0x4838},
        {"pad 1", "Numpad1", "End", none, 0x4F00},
        {"pad ., Num Lock", "NumpadDecimal", ".", dom_num_lock, 0x532E},
        {"pad .", "NumpadDecimal", "Delete", none, 0x5300},
        {"pad +", "NumpadAdd", "+", none, 0x4E2B},
        {"pad /", "NumpadDivide", "/", dom_num_lock, 0x352F},
    };
    expect_codes(cases);
}

TEST(WebKeys, ModifiersLocksDeadAndForeignKeysGiveNoCode) {
    // The e acute and dead key rows have codes of ordinary keys, so falling back from an unusable
    // key to its position would wrongly type 2 or [.
    const KeyCase cases[] = {
        {"left Shift", "ShiftLeft", "Shift", dom_shift, 0},
        {"right Ctrl", "ControlRight", "Control", dom_control, 0},
        {"left Alt", "AltLeft", "Alt", dom_alt, 0},
        {"Alt Gr", "AltRight", "AltGraph", dom_alt_graph, 0},
        {"Windows", "MetaLeft", "Meta", none, 0},
        {"Caps Lock", "CapsLock", "CapsLock", dom_caps_lock, 0},
        {"Num Lock", "NumLock", "NumLock", dom_num_lock, 0},
        {"Scroll Lock", "ScrollLock", "ScrollLock", none, 0},
        {"pad 5 without Num Lock", "Numpad5", "Clear", none, 0},
        {"a dead key", "BracketLeft", "Dead", none, 0},
        {"media play", "MediaPlayPause", "MediaPlayPause", none, 0},
        {"e acute", "Digit2", "\xC3\xA9", none, 0},
        {"unidentified", "", "Unidentified", none, 0},
        {"nothing at all", "", "", none, 0},
    };
    expect_codes(cases);
}

}  // namespace

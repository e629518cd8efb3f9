#include "platform/frontends/window/keys.h"

#include "platform/pc_keys.h"

namespace platform::window {

namespace {

// SDL's names for the PC's named keys; every other key SDL names by the character it types.
struct NamedKey {
    SDL_Keycode key;
    PcKey pc_key;
};

constexpr NamedKey named_keys[] = {
    {SDLK_ESCAPE, PcKey::escape},
    {SDLK_BACKSPACE, PcKey::backspace},
    {SDLK_TAB, PcKey::tab},
    {SDLK_RETURN, PcKey::enter},
    {SDLK_SPACE, PcKey::space},
    {SDLK_UP, PcKey::up},
    {SDLK_DOWN, PcKey::down},
    {SDLK_LEFT, PcKey::left},
    {SDLK_RIGHT, PcKey::right},
    {SDLK_HOME, PcKey::home},
    {SDLK_END, PcKey::end},
    {SDLK_PAGEUP, PcKey::page_up},
    {SDLK_PAGEDOWN, PcKey::page_down},
    {SDLK_INSERT, PcKey::insert},
    {SDLK_DELETE, PcKey::delete_key},
    {SDLK_F1, PcKey::f1},
    {SDLK_F2, PcKey::f2},
    {SDLK_F3, PcKey::f3},
    {SDLK_F4, PcKey::f4},
    {SDLK_F5, PcKey::f5},
    {SDLK_F6, PcKey::f6},
    {SDLK_F7, PcKey::f7},
    {SDLK_F8, PcKey::f8},
    {SDLK_F9, PcKey::f9},
    {SDLK_F10, PcKey::f10},
    {SDLK_F11, PcKey::f11},
    {SDLK_F12, PcKey::f12},
    {SDLK_KP_0, PcKey::pad_0},
    {SDLK_KP_1, PcKey::pad_1},
    {SDLK_KP_2, PcKey::pad_2},
    {SDLK_KP_3, PcKey::pad_3},
    {SDLK_KP_4, PcKey::pad_4},
    {SDLK_KP_5, PcKey::pad_5},
    {SDLK_KP_6, PcKey::pad_6},
    {SDLK_KP_7, PcKey::pad_7},
    {SDLK_KP_8, PcKey::pad_8},
    {SDLK_KP_9, PcKey::pad_9},
    {SDLK_KP_PERIOD, PcKey::pad_period},
    {SDLK_KP_ENTER, PcKey::pad_enter},
    {SDLK_KP_DIVIDE, PcKey::pad_divide},
    {SDLK_KP_MULTIPLY, PcKey::pad_multiply},
    {SDLK_KP_MINUS, PcKey::pad_minus},
    {SDLK_KP_PLUS, PcKey::pad_plus},
};

}  // namespace

uint16_t bios_code_for_key(SDL_Keycode key, uint16_t modifiers) {
    const PcModifiers held{.shift = (modifiers & KMOD_SHIFT) != 0,
                           .ctrl = (modifiers & KMOD_CTRL) != 0,
                           .alt = (modifiers & KMOD_ALT) != 0,
                           .caps_lock = (modifiers & KMOD_CAPS) != 0,
                           .num_lock = (modifiers & KMOD_NUM) != 0};
    for (const NamedKey& entry : named_keys) {
        if (entry.key == key) {
            return bios_code_for_pc_key(entry.pc_key, held);
        }
    }
    // SDL's keycode of a character key is the character it types without Shift. Modifiers and
    // locks alone, and keys the PC keyboard lacks, put nothing in the buffer.
    if (key > ' ' && key < 127) {
        return bios_code_for_character_key(static_cast<char>(key), held);
    }
    return 0;
}

}  // namespace platform::window

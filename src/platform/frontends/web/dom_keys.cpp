#include "platform/frontends/web/dom_keys.h"

#include "platform/pc_keys.h"

namespace platform::web {

namespace {

struct NamedKey {
    std::string_view name;
    PcKey pc_key;
};

// The number pad by its keys' codes: what they type follows Num Lock, which the PC keyboard
// decides for itself.
constexpr NamedKey pad_codes[] = {
    {"Numpad0", PcKey::pad_0},
    {"Numpad1", PcKey::pad_1},
    {"Numpad2", PcKey::pad_2},
    {"Numpad3", PcKey::pad_3},
    {"Numpad4", PcKey::pad_4},
    {"Numpad5", PcKey::pad_5},
    {"Numpad6", PcKey::pad_6},
    {"Numpad7", PcKey::pad_7},
    {"Numpad8", PcKey::pad_8},
    {"Numpad9", PcKey::pad_9},
    {"NumpadDecimal", PcKey::pad_period},
    {"NumpadEnter", PcKey::pad_enter},
    {"NumpadDivide", PcKey::pad_divide},
    {"NumpadMultiply", PcKey::pad_multiply},
    {"NumpadSubtract", PcKey::pad_minus},
    {"NumpadAdd", PcKey::pad_plus},
};

// The other named keys by what they do, as a key that the layout moves (Caps Lock made Escape)
// says.
constexpr NamedKey named_keys[] = {
    {"Escape", PcKey::escape},
    {"Backspace", PcKey::backspace},
    {"Tab", PcKey::tab},
    {"Enter", PcKey::enter},
    {" ", PcKey::space},
    {"ArrowUp", PcKey::up},
    {"ArrowDown", PcKey::down},
    {"ArrowLeft", PcKey::left},
    {"ArrowRight", PcKey::right},
    {"Home", PcKey::home},
    {"End", PcKey::end},
    {"PageUp", PcKey::page_up},
    {"PageDown", PcKey::page_down},
    {"Insert", PcKey::insert},
    {"Delete", PcKey::delete_key},
    {"F1", PcKey::f1},
    {"F2", PcKey::f2},
    {"F3", PcKey::f3},
    {"F4", PcKey::f4},
    {"F5", PcKey::f5},
    {"F6", PcKey::f6},
    {"F7", PcKey::f7},
    {"F8", PcKey::f8},
    {"F9", PcKey::f9},
    {"F10", PcKey::f10},
    {"F11", PcKey::f11},
    {"F12", PcKey::f12},
};

template <size_t count>
const NamedKey* find(const NamedKey (&table)[count], std::string_view name) {
    for (const NamedKey& entry : table) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

uint16_t bios_code_for_dom_key(std::string_view code, std::string_view key, unsigned modifiers) {
    PcModifiers held{.shift = (modifiers & dom_shift) != 0,
                     .ctrl = (modifiers & dom_control) != 0,
                     .alt = (modifiers & dom_alt) != 0,
                     .caps_lock = (modifiers & dom_caps_lock) != 0,
                     .num_lock = (modifiers & dom_num_lock) != 0};
    if ((modifiers & dom_alt_graph) != 0) {
        // Alt Gr only chooses a character of the layout; some systems report it as Ctrl+Alt.
        held.ctrl = held.alt = false;
    }
    if (const NamedKey* pad = find(pad_codes, code); pad != nullptr) {
        return bios_code_for_pc_key(pad->pc_key, held);
    }
    if (const NamedKey* named = find(named_keys, key); named != nullptr) {
        return bios_code_for_pc_key(named->pc_key, held);
    }
    // A key that types one ASCII character; names of other keys ("Shift", "Dead") are longer.
    if (key.size() != 1) {
        return 0;
    }
    char character = key[0];
    if (character >= 'A' && character <= 'Z') {
        // The PC keyboard makes capitals itself, from Shift and Caps Lock.
        character = static_cast<char>(character - 'A' + 'a');
    } else if (character < 'a' || character > 'z') {
        // The layout has shifted this character already.
        held.shift = false;
    }
    return bios_code_for_character_key(character, held);
}

}  // namespace platform::web

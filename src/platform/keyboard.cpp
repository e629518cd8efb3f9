#include "platform/keyboard.h"

namespace platform {

namespace {

// Scan codes of the US keyboard for the printable characters 32 to 126, shifted or not.
constexpr uint8_t printable_scan_codes[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 to 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A to G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H to O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P to W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a to g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h to o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p to w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

}  // namespace

uint16_t bios_code_for_character(unsigned char character) {
    switch (character) {
        case 8:
            return bios_backspace;
        case 9:
            return bios_tab;
        case 10:
        case 13:
            return bios_enter;
        case 27:
            return bios_escape;
        case 127:
            // What terminals send for Backspace; the PC's Backspace gives 8.
            return bios_backspace;
        default:
            break;
    }
    if (character >= 32 && character <= 126) {
        return static_cast<uint16_t>(printable_scan_codes[character - 32] << 8 | character);
    }
    if (character >= 1 && character <= 26) {
        // Ctrl+letter keeps the letter's scan code.
        return static_cast<uint16_t>(printable_scan_codes['a' - 32 + character - 1] << 8 |
                                     character);
    }
    return character;
}

bool KeyboardBuffer::push(uint16_t code) {
    if (full()) {
        return false;
    }
    codes_[(oldest_ + count_) % keyboard_buffer_capacity] = code;
    ++count_;
    return true;
}

void KeyboardBuffer::push_reserved(uint16_t code) {
    if (full()) {
        codes_[(oldest_ + count_ - 1) % keyboard_buffer_capacity] = code;
        return;
    }
    push(code);
}

uint16_t KeyboardBuffer::pop_oldest() {
    uint16_t code = codes_[oldest_];
    oldest_ = (oldest_ + 1) % keyboard_buffer_capacity;
    --count_;
    return code;
}

uint16_t KeyboardBuffer::pop_code() {
    if (pending_scan_ != 0) {
        uint16_t code = static_cast<uint16_t>(pending_scan_ << 8);
        pending_scan_ = 0;
        return code;
    }
    if (count_ == 0) {
        return 0;
    }
    return pop_oldest();
}

uint8_t KeyboardBuffer::pop_character() {
    if (pending_scan_ != 0) {
        uint8_t scan = pending_scan_;
        pending_scan_ = 0;
        return scan;
    }
    if (count_ == 0) {
        return 0;
    }
    uint16_t code = pop_oldest();
    uint8_t character = static_cast<uint8_t>(code & 0xFF);
    if (character == 0 || character == 0xE0) {
        // An extended key reaches the console as two characters: this one, then its scan code.
        pending_scan_ = static_cast<uint8_t>(code >> 8);
    }
    return character;
}

void KeyboardBuffer::clear() {
    oldest_ = 0;
    count_ = 0;
    pending_scan_ = 0;
}

}  // namespace platform

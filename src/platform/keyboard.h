// The emulated BIOS keyboard buffer. Front-ends put BIOS key codes in (scan code x 256 +
// character); the program takes them out whole (read_key_code) or as console characters, where
// an extended key (character 0) gives two: 0, then its scan code.
//
// Like the PC's, it holds keyboard_buffer_capacity keys and no more: a key typed into a full
// buffer is lost (the PC beeped; here it is dropped without a sound or a word), so a front-end fed
// faster than the program reads, such as an endless standard input, cannot make it grow.
#pragma once

#include <array>
#include <cstdint>

// The keys the adjustment screen acts on are the program's own, named where it sees them.
#include "platform/services.h"

namespace platform {

// BIOS codes of keys that are not plain characters, for the front-ends.
inline constexpr uint16_t bios_escape = 0x011B;
inline constexpr uint16_t bios_backspace = 0x0E08;
inline constexpr uint16_t bios_tab = 0x0F09;
inline constexpr uint16_t bios_enter = 0x1C0D;
inline constexpr uint16_t bios_space = 0x3920;
inline constexpr uint16_t bios_f1 = 0x3B00;  // F1 to F10 follow on: 0x3B00 to 0x4400
inline constexpr uint16_t bios_f11 = 0x8500;
inline constexpr uint16_t bios_f12 = 0x8600;
inline constexpr uint16_t bios_home = 0x4700;
inline constexpr uint16_t bios_up = key_code_up;
inline constexpr uint16_t bios_page_up = 0x4900;
inline constexpr uint16_t bios_left = key_code_left;
inline constexpr uint16_t bios_right = key_code_right;
inline constexpr uint16_t bios_end = key_code_end;
inline constexpr uint16_t bios_down = key_code_down;
inline constexpr uint16_t bios_page_down = 0x5100;
inline constexpr uint16_t bios_insert = 0x5200;
inline constexpr uint16_t bios_delete = 0x5300;

// The BIOS code an ASCII character gets on a US keyboard: its scan code x 256 + the character.
// Control characters (Ctrl+letter) keep the letter's scan code; bytes above 126 get scan code 0.
uint16_t bios_code_for_character(unsigned char character);

// The PC's BIOS kept its keys in a ring of 16 words and told full from empty by leaving one
// unused, so it held 15.
inline constexpr int keyboard_buffer_capacity = 15;

class KeyboardBuffer {
  public:
    // Called by the front-ends for each key typed. Returns false, and keeps nothing, when the
    // buffer is full: that key is lost, as on the PC.
    bool push(uint16_t code);
    // Called by the platform for a key that stands for the end of a run (--seconds) and must
    // reach the program: when the buffer is full, it takes the place of the newest key.
    void push_reserved(uint16_t code);
    // How many more keys push would keep; front-ends read their input only while there is room.
    int room() const { return keyboard_buffer_capacity - count_; }
    bool full() const { return count_ == keyboard_buffer_capacity; }
    bool code_waiting() const { return count_ != 0; }
    // Removes the oldest key whole. A key already half read as characters is finished first.
    uint16_t pop_code();
    // A half-read extended key's scan code is no longer in the buffer (the PC's BIOS had handed
    // the whole key over), so it waits here without taking a place.
    bool character_waiting() const { return pending_scan_ != 0 || count_ != 0; }
    // Removes one console character: an extended key gives 0 now and its scan code next.
    uint8_t pop_character();
    void clear();

  private:
    uint16_t pop_oldest();

    std::array<uint16_t, keyboard_buffer_capacity> codes_{};
    int oldest_ = 0;  // index in codes_ of the next key out
    int count_ = 0;
    uint8_t pending_scan_ = 0;
};

}  // namespace platform

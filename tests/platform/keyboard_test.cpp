/*
 * Checks the key buffer between the front-ends and the emulated program, and the decoder that
 * fills it from terminal-style bytes. Keys go in as 16-bit BIOS codes, scan code in the high byte
 * and character in the low one, and come out either whole or one character at a time. Both ways of
 * reading share one ring and one half-read key, so the tests mix them, fill the ring to its limit
 * and move its start first. The helpers make distinct keys and empty the buffer, so that a whole
 * sequence is compared at once.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/frontends/headless/headless.h"

namespace {

using platform::KeyboardBuffer;

// Leaves the buffer empty, which lets a test go on using it; gives an empty list when nothing
// waits.
std::vector<uint16_t> drain_codes(KeyboardBuffer& keyboard) {
    std::vector<uint16_t> codes;
    while (keyboard.code_waiting()) {
        codes.push_back(keyboard.pop_code());
    }
    return codes;
}

TEST(KeyboardBuffer, AnExtendedKeyReachesTheConsoleAsTwoCharacters) {
    KeyboardBuffer keyboard;
    keyboard.push(platform::bios_end);
    // Low byte 0x61 is the character and 0x1E the scan code, so the console gets a single 'a' from
    // it.
    keyboard.push(0x1E61);  // 'a'
    ASSERT_TRUE(keyboard.character_waiting());
    EXPECT_EQ(keyboard.pop_character(), 0);
    // The zero alone does not finish the key: its scan code must still count as a waiting
    // character.
    ASSERT_TRUE(keyboard.character_waiting());
    EXPECT_EQ(keyboard.pop_character(), 0x4F);
    EXPECT_EQ(keyboard.pop_character(), 'a');
    EXPECT_FALSE(keyboard.character_waiting());
}

TEST(KeyboardBuffer, WholeCodesComeOutInOrder) {
    KeyboardBuffer keyboard;
    for (uint16_t code : {platform::bios_up, platform::bios_enter, platform::bios_f12}) {
        keyboard.push(code);
    }
    EXPECT_EQ(drain_codes(keyboard),
              (std::vector<uint16_t>{platform::bios_up, platform::bios_enter, platform::bios_f12}));
}

// Distinct codes a, b, c, ... so that a lost or reordered key shows.
uint16_t letter_key(int index) {
    return platform::bios_code_for_character(static_cast<unsigned char>('a' + index));
}

// The expected contents after pushing count keys from first on; a count of zero gives an empty
// list.
std::vector<uint16_t> letter_keys(int first, int count) {
    std::vector<uint16_t> codes;
    for (int index = first; index < first + count; ++index) {
        codes.push_back(letter_key(index));
    }
    return codes;
}

// Keys already typed and read move the ring's start, so that some rows wrap around its end.
void advance_ring(KeyboardBuffer& keyboard, int keys_read) {
    // Each key is popped before the next is pushed, so the buffer ends empty with its full room
    // and only its position has changed.
    for (int index = 0; index < keys_read; ++index) {
        keyboard.push(platform::bios_enter);
        keyboard.pop_code();
    }
}

TEST(KeyboardBuffer, HoldsFifteenKeysAndDropsTheRest) {
    struct Case {
        int keys_read_before;
        int fill;
    };
    // With nine keys read and 14 pushed, 23 places are used in turn, so the contents cross the
    // ring's end. Fills of 14 and 15 sit on either side of the limit.
    for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{0, 14}, Case{0, 15}, Case{9, 7}, Case{9, 14},
                          Case{14, 15}}) {
        KeyboardBuffer keyboard;
        advance_ring(keyboard, c.keys_read_before);
        for (int index = 0; index < c.fill; ++index) {
            ASSERT_TRUE(keyboard.push(letter_key(index)));
        }
        EXPECT_EQ(keyboard.room(), platform::keyboard_buffer_capacity - c.fill);
        EXPECT_EQ(keyboard.full(), c.fill == platform::keyboard_buffer_capacity);
        // The next key is kept while there is room; the 16th is lost and leaves the rest alone.
        bool kept = c.fill < platform::keyboard_buffer_capacity;
        // At fill 14 this key is the fifteenth and is kept; at fill 15 push returns false and the
        // first 15 letters must come out unchanged.
        EXPECT_EQ(keyboard.push(letter_key(c.fill)), kept);
        EXPECT_EQ(drain_codes(keyboard), letter_keys(0, c.fill + (kept ? 1 : 0)))
            << "fill " << c.fill << " after " << c.keys_read_before << " read";
        EXPECT_EQ(keyboard.room(), platform::keyboard_buffer_capacity);
    }
}

TEST(KeyboardBuffer, AHalfReadExtendedKeyIsFinishedWhenTheBufferRefills) {
    KeyboardBuffer keyboard;
    keyboard.push(platform::bios_end);
    for (int index = 0; index < platform::keyboard_buffer_capacity - 1; ++index) {
        keyboard.push(letter_key(index));
    }
    ASSERT_TRUE(keyboard.full());
    EXPECT_EQ(keyboard.pop_character(), 0);
    // The End key has left the buffer; its scan code still waits outside it.
    EXPECT_EQ(keyboard.room(), 1);
    EXPECT_TRUE(keyboard.push(letter_key(14)));
    // Refused because the freed place is taken again; the waiting scan code uses none of the 15.
    EXPECT_FALSE(keyboard.push(letter_key(15)));
    // The older key's second half comes before the letters, even those pushed before it was half
    // read.
    EXPECT_EQ(keyboard.pop_character(), 0x4F);
    for (int index = 0; index < platform::keyboard_buffer_capacity; ++index) {
        EXPECT_EQ(keyboard.pop_character(), 'a' + index);
    }
    EXPECT_FALSE(keyboard.character_waiting());

    // Read whole, a half-read key comes out as its scan code before the next key.
    keyboard.push(platform::bios_left);
    keyboard.push(letter_key(0));
    EXPECT_EQ(keyboard.pop_character(), 0);
    // The whole code bios_left is returned although its zero was already handed out, so a reader
    // of codes still recognises the key.
    EXPECT_EQ(drain_codes(keyboard), (std::vector<uint16_t>{platform::bios_left, letter_key(0)}));
}

TEST(KeyboardBuffer, AReservedKeyTakesTheNewestPlaceWhenFull) {
    struct Case {
        int fill;
        std::vector<uint16_t> codes;
    };
    // Of 15 letters the last gives way to the space, leaving 14 letters and then the space. With
    // room to spare nothing is lost.
    std::vector<uint16_t> kept_then_space = letter_keys(0, 14);
    kept_then_space.push_back(platform::bios_space);
    std::vector<uint16_t> three_then_space = letter_keys(0, 3);
    three_then_space.push_back(platform::bios_space);
    for (const Case& c :
         {Case{15, kept_then_space}, Case{3, three_then_space}, Case{0, {platform::bios_space}}}) {
        KeyboardBuffer keyboard;
        // Five places on, a fill of 15 wraps, so the newest place has to be found across the
        // ring's end.
        advance_ring(keyboard, 5);
        for (int index = 0; index < c.fill; ++index) {
            keyboard.push(letter_key(index));
        }
        keyboard.push_reserved(platform::bios_space);
        EXPECT_EQ(drain_codes(keyboard), c.codes) << "fill " << c.fill;
    }
}

TEST(KeyboardBuffer, CharactersGetTheirUsKeyboardScanCodes) {
    struct Case {
        unsigned char character;
        uint16_t code;
    };
    // Upper and lower case share a scan code: 0x1E for both 'a' and 'A'. Line feed counts as
    // Enter, 127 as Backspace, and 3 gets the scan code of the C key.
    for (const Case& c :
         {Case{'a', 0x1E61}, Case{'A', 0x1E41}, Case{'z', 0x2C7A}, Case{'1', 0x0231},
          Case{'0', 0x0B30}, Case{' ', 0x3920}, Case{'\r', 0x1C0D}, Case{'\n', 0x1C0D},
          Case{27, 0x011B}, Case{8, 0x0E08}, Case{127, 0x0E08}, Case{'\t', 0x0F09}, Case{3, 0x2E03},
          Case{'/', 0x352F}, Case{'~', 0x297E}}) {
        EXPECT_EQ(platform::bios_code_for_character(c.character), c.code)
            << "character " << static_cast<int>(c.character);
    }
}

TEST(HeadlessKeys, TerminalStyleBytesBecomeBiosCodes) {
    struct Case {
        std::vector<std::string> reads;  // as they arrive
        std::vector<uint16_t> codes;
    };
    // An arrow split over three reads is still one key. A sequence the decoder does not know falls
    // apart into its bytes: Escape, '[', 'Z', and then the 'q' after it.
    for (const Case& c : std::vector<Case>{
             {{"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[F"},
              {platform::bios_up, platform::bios_down, platform::bios_right, platform::bios_left,
               platform::bios_end}},
             {{"\x1b", "[", "C"}, {platform::bios_right}},
             {{"x\x1b[Zq"}, {0x2D78, platform::bios_escape, 0x1A5B, 0x2C5A, 0x1071}},
             {{"\x1b"}, {platform::bios_escape}},
             {{"\x1b["}, {platform::bios_escape, 0x1A5B}},
         }) {
        KeyboardBuffer keyboard;
        std::string pending;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            pending += c.reads[i];
            // True on the last read tells the decoder that nothing more will come, so a lone
            // Escape is a key and not the start of a sequence. Before that, an unfinished sequence
            // stays in pending.
            platform::decode_headless_keys(pending, i + 1 == c.reads.size(), keyboard);
        }
        EXPECT_EQ(drain_codes(keyboard), c.codes) << c.reads[0];
        EXPECT_TRUE(pending.empty());
    }
}

}  // namespace

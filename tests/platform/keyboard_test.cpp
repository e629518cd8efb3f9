#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/frontends/headless/headless.h"

namespace {

using platform::KeyboardBuffer;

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
    keyboard.push(0x1E61);  // 'a'
    ASSERT_TRUE(keyboard.character_waiting());
    EXPECT_EQ(keyboard.pop_character(), 0);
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

TEST(KeyboardBuffer, CharactersGetTheirUsKeyboardScanCodes) {
    struct Case {
        unsigned char character;
        uint16_t code;
    };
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
            platform::decode_headless_keys(pending, i + 1 == c.reads.size(), keyboard);
        }
        EXPECT_EQ(drain_codes(keyboard), c.codes) << c.reads[0];
        EXPECT_TRUE(pending.empty());
    }
}

}  // namespace

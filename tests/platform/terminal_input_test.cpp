// The terminal front-end's keyboard: the bytes a terminal sends in raw mode, however they are
// split across reads, and the BIOS codes they become.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/frontends/terminal/input_parser.h"
#include "platform/keyboard.h"

namespace {

using platform::KeyboardBuffer;
using platform::terminal::escape_wait_nanoseconds;
using platform::terminal::InputParser;

constexpr int64_t millisecond = 1000000;

std::vector<uint16_t> drain(KeyboardBuffer& keyboard) {
    std::vector<uint16_t> codes;
    while (keyboard.code_waiting()) {
        codes.push_back(keyboard.pop_code());
    }
    return codes;
}

// Feeds the reads one millisecond apart, then lets any wait run out.
std::vector<uint16_t> keys_of(const std::vector<std::string>& reads,
                              std::vector<std::pair<std::string, uint16_t>> terminal_keys = {}) {
    InputParser parser(std::move(terminal_keys));
    KeyboardBuffer keyboard;
    int64_t now = 1000 * millisecond;
    for (const std::string& bytes : reads) {
        parser.feed(bytes.data(), bytes.size(), now, keyboard);
        parser.expire(now, keyboard);
        now += millisecond;
    }
    parser.expire(now + escape_wait_nanoseconds, keyboard);
    return drain(keyboard);
}

struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<uint16_t> codes;
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(keys_of(c.reads), c.codes) << c.name;
    }
}

TEST(TerminalInput, CharactersGetTheirBiosCodes) {
    check({
        {"letters", {"aZ"}, {0x1E61, 0x2C5A}},
        {"digits", {"09"}, {0x0B30, 0x0A39}},
        {"Enter as the terminal sends it in raw mode", {"\r"}, {0x1C0D}},
        {"a line feed is Enter too", {"\n"}, {0x1C0D}},
        {"Backspace as DEL", {"\x7f"}, {0x0E08}},
        {"Backspace as ^H", {"\b"}, {0x0E08}},
        {"Tab", {"\t"}, {0x0F09}},
        {"space", {" "}, {0x3920}},
        {"Ctrl+C is a key like any other", {"\x03"}, {0x2E03}},
        {"Ctrl+Z too", {"\x1a"}, {0x2C1A}},
        {"Ctrl+@ sends NUL", {std::string(1, '\0')}, {0x0300}},
    });
}

TEST(TerminalInput, CursorKeysInEveryFormBecomeTheExtendedCodes) {
    check({
        {"CSI arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {0x4800, 0x5000, 0x4D00, 0x4B00}},
        {"SS3 arrows", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {0x4800, 0x5000, 0x4D00, 0x4B00}},
        {"End as CSI F, SS3 F, 4~ and 8~",
         {"\x1b[F\x1bOF\x1b[4~\x1b[8~"},
         {0x4F00, 0x4F00, 0x4F00, 0x4F00}},
        {"Home", {"\x1b[H\x1bOH\x1b[1~\x1b[7~"}, {0x4700, 0x4700, 0x4700, 0x4700}},
        {"with modifiers", {"\x1b[1;5A\x1b[1;2F"}, {0x4800, 0x4F00}},
        {"editing keys", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {0x5200, 0x5300, 0x4900, 0x5100}},
        {"function keys",
         {"\x1bOP\x1b[15~\x1b[21~\x1b[24~\x1b[[A"},
         {0x3B00, 0x3F00, 0x4400, 0x8600, 0x3B00}},
        {"Shift+Tab", {"\x1b[Z"}, {0x0F00}},
        {"keypad Enter", {"\x1bOM"}, {0x1C0D}},
        {"mixed with characters", {"a\x1b[Cb"}, {0x1E61, 0x4D00, 0x3062}},
        {"a key this table does not know still counts", {"\x1b[99~"}, {0x011B}},
    });
}

TEST(TerminalInput, SequencesSplitAcrossReadsAreJoined) {
    check({
        {"Escape alone, then the rest", {"\x1b", "[", "A"}, {0x4800}},
        {"within the parameters", {"\x1b[", "4", "~"}, {0x4F00}},
        {"SS3", {"\x1bO", "F"}, {0x4F00}},
        {"a key after a split one", {"x\x1b[1;", "5Dy"}, {0x2D78, 0x4B00, 0x1579}},
        {"a reply split in three", {"\x1b]11;rgb:00", "00/0000/00", "00\x07q"}, {0x1071}},
    });
}

TEST(TerminalInput, RepliesAndReportsAreNoKeys) {
    check({
        {"cell size report", {"\x1b[6;16;8t"}, {}},
        {"device attributes", {"\x1b[?62;22c"}, {}},
        {"cursor position report", {"\x1b[12;40R"}, {}},
        {"colour reply ended by BEL", {"\x1b]11;rgb:0000/0000/0000\x07"}, {}},
        {"colour reply ended by ST", {"\x1b]10;rgb:ffff/ffff/ffff\x1b\\"}, {}},
        {"capability reply", {"\x1bP1+r636f6c6f7273=323536\x1b\\"}, {}},
        {"focus in and out", {"\x1b[I\x1b[O"}, {}},
        {"mode report", {"\x1b[?2004;1$y"}, {}},
        {"paste brackets, with the text as keys", {"\x1b[200~ab\x1b[201~"}, {0x1E61, 0x3062}},
        {"a key right after a reply", {"\x1b[?1;2c\x1b[A"}, {0x4800}},
        // F3 with Ctrl looks like a position report of row 1, and is the key.
        {"Ctrl+F3", {"\x1b[1;5R"}, {0x3D00}},
    });
}

TEST(TerminalInput, ALoneEscapeIsAKeyOnlyOnceNothingFollows) {
    InputParser parser;
    KeyboardBuffer keyboard;
    const int64_t start = 5000 * millisecond;
    parser.feed("\x1b", 1, start, keyboard);
    EXPECT_EQ(parser.deadline(), start + escape_wait_nanoseconds);
    parser.expire(start + escape_wait_nanoseconds - millisecond, keyboard);
    EXPECT_FALSE(keyboard.code_waiting());
    parser.expire(start + escape_wait_nanoseconds, keyboard);
    EXPECT_EQ(drain(keyboard), std::vector<uint16_t>{0x011B});
    EXPECT_EQ(parser.deadline(), -1);

    // Escape, then a key typed well after it: two keys.
    parser.feed("\x1b", 1, start, keyboard);
    parser.expire(start + 60 * millisecond, keyboard);
    parser.feed("[", 1, start + 61 * millisecond, keyboard);
    parser.expire(start + 200 * millisecond, keyboard);
    EXPECT_EQ(drain(keyboard), (std::vector<uint16_t>{0x011B, 0x1A5B}));
}

TEST(TerminalInput, EscapeBeforeOtherBytesIsAKeyOfItsOwn) {
    check({
        {"Alt+x", {"\x1bx"}, {0x011B, 0x2D78}},
        {"Escape twice", {"\x1b\x1b"}, {0x011B, 0x011B}},
        {"Escape then an arrow", {"\x1b\x1b[A"}, {0x011B, 0x4800}},
        {"a sequence cut short by the wait", {"\x1b[1;"}, {0x011B, 0x1A5B, 0x0231, 0x273B}},
    });
}

TEST(TerminalInput, TheTerminfoEntrysOwnKeysCome) {
    const std::vector<std::pair<std::string, uint16_t>> entry = {
        {"\x1bOq", platform::bios_end},  // an entry whose End is not one of the usual forms
        {"\x1b[11^", platform::bios_up},
    };
    EXPECT_EQ(keys_of({"\x1bOq"}, entry), std::vector<uint16_t>{0x4F00});
    EXPECT_EQ(keys_of({"\x1bO", "q"}, entry), std::vector<uint16_t>{0x4F00});
    EXPECT_EQ(keys_of({"\x1b[1", "1^"}, entry), std::vector<uint16_t>{0x4800});
    // The usual forms still work beside them.
    EXPECT_EQ(keys_of({"\x1b[4~\x1bOq"}, entry), (std::vector<uint16_t>{0x4F00, 0x4F00}));
}

TEST(TerminalInput, TheCodesReachTheProgramAsConsoleCharacters) {
    InputParser parser;
    KeyboardBuffer keyboard;
    parser.feed("\x1b[Cq", 4, 0, keyboard);
    // An extended key is two characters, 0 and its scan code, as the drain loop reads them.
    EXPECT_EQ(keyboard.pop_character(), 0);
    EXPECT_EQ(keyboard.pop_character(), 0x4D);
    EXPECT_EQ(keyboard.pop_character(), 'q');
    EXPECT_FALSE(keyboard.character_waiting());
}

}  // namespace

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
using TerminalKeys = std::vector<std::pair<std::string, uint16_t>>;

// The parser's clock counts nanoseconds. The 64-bit type matters: 5000 * millisecond, used below,
// is 5,000,000,000 and would not fit in 32 bits.
constexpr int64_t millisecond = 1000000;

// Empties the buffer as it reads, oldest code first, so a test can drain once, feed more bytes and
// then see only the new codes.
std::vector<uint16_t> drain(KeyboardBuffer& keyboard) {
    std::vector<uint16_t> codes;
    while (keyboard.code_waiting()) {
        codes.push_back(keyboard.pop_code());
    }
    return codes;
}

// Feeds the reads one millisecond apart, then lets any wait run out.
std::vector<uint16_t> keys_of(const std::vector<std::string>& reads,
                              TerminalKeys terminal_keys = {}) {
    InputParser parser(std::move(terminal_keys));
    KeyboardBuffer keyboard;
    int64_t now = 1000 * millisecond;
    for (const std::string& bytes : reads) {
        parser.feed(bytes.data(), bytes.size(), now, keyboard);
        // Runs at the same moment as the feed, as a program polling between reads would. It must
        // not release a prefix that has only just arrived, or the split sequences would come out
        // as an Escape and loose characters.
        parser.expire(now, keyboard);
        now += millisecond;
    }
    // By now the clock is already a millisecond past the last read, so this falls beyond any wait
    // that read began and pushes out a pending Escape or partial sequence.
    parser.expire(now + escape_wait_nanoseconds, keyboard);
    return drain(keyboard);
}

// One row of a table: each string in reads is a separate feed, and codes lists the expected result
// in order. Empty codes mean the bytes must produce no key at all.
struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<uint16_t> codes;
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The name goes into the failure message, since every row fails at this same line. EXPECT
        // lets the remaining rows run after a failure.
        EXPECT_EQ(keys_of(c.reads), c.codes) << c.name;
    }
}

// A code holds the scan code in its high byte and the character in its low byte: 0x1E61 is scan
// code 0x1E with 'a' (0x61). The NUL row builds its string by count, because a "\0" literal would
// convert to an empty string and feed nothing.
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
        {"Enter in xterm's modifyOtherKeys form", {"\x1b[27;5;13~"}, {0x1C0D}},
        {"Enter in the CSI u form", {"\x1b[13u"}, {0x1C0D}},
    });
}

// Extended keys have a zero low byte, so only the scan code tells them apart. Modifiers are
// dropped: ESC [1;5A gives 0x4800, the same as a plain Up. An unknown but complete sequence
// becomes a single Escape, 0x011B, and its remaining bytes do not leak out as characters.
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

// Complete keys around a split one must keep their order: 'x' comes out first, ESC [1; is held
// until 5D completes Left, and 'y' follows. In the last row the letter after \x07 cannot be a hex
// digit, as C++ would read it into the escape.
TEST(TerminalInput, SequencesSplitAcrossReadsAreJoined) {
    check({
        {"Escape alone, then the rest", {"\x1b", "[", "A"}, {0x4800}},
        {"within the parameters", {"\x1b[", "4", "~"}, {0x4F00}},
        {"SS3", {"\x1bO", "F"}, {0x4F00}},
        {"a key after a split one", {"x\x1b[1;", "5Dy"}, {0x2D78, 0x4B00, 0x1579}},
        {"a reply split in three", {"\x1b]11;rgb:00", "00/0000/00", "00\x07q"}, {0x1071}},
    });
}

// These sequences are swallowed whole, and what follows them is parsed afresh. Paste brackets
// vanish while the text between them still arrives as keys. The row number separates a position
// report from a key: ESC [12;40R yields nothing, but ESC [1;5R is F3.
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

struct WaitCase {
    const char* name;
    TerminalKeys terminal_keys;
    std::string first;  // bytes that may begin a longer key
    std::string rest;
    std::vector<uint16_t> joined;  // when the rest comes within the wait
    std::vector<uint16_t> apart;   // when it comes after
};

// Checks both sides of the wait with one parser per case. In the first half the rest arrives a
// millisecond before the deadline and joins; in the second the wait runs out first, so the same
// bytes become separate keys.
TEST(TerminalInput, BytesThatMayBeginALongerKeyWaitUntilNothingFollows) {
    const std::vector<WaitCase> cases = {
        {"a lone Escape", {}, "\x1b", "[A", {0x4800}, {0x011B, 0x1A5B, 0x1E41}},
        {"a terminfo key that begins another",
         {{"a", platform::bios_home}, {"ab", platform::bios_up}},
         "a",
         "b",
         {0x4800},
         {0x4700, 0x3062}},
    };
    for (const WaitCase& c : cases) {
        InputParser parser(c.terminal_keys);
        KeyboardBuffer keyboard;
        const int64_t start = 5000 * millisecond;
        const int64_t last_moment = start + escape_wait_nanoseconds - millisecond;
        parser.feed(c.first.data(), c.first.size(), start, keyboard);
        // The deadline is the time of the read plus the wait, and -1 means that nothing is being
        // held.
        EXPECT_EQ(parser.deadline(), start + escape_wait_nanoseconds) << c.name;
        parser.expire(last_moment, keyboard);
        EXPECT_FALSE(keyboard.code_waiting()) << c.name;
        parser.feed(c.rest.data(), c.rest.size(), last_moment, keyboard);
        EXPECT_EQ(drain(keyboard), c.joined) << c.name << ", joined";
        EXPECT_EQ(parser.deadline(), -1) << c.name;

        // The same parser starts again at the earlier time, which works only if nothing is left
        // over from the joined key.
        parser.feed(c.first.data(), c.first.size(), start, keyboard);
        parser.expire(start + escape_wait_nanoseconds, keyboard);
        EXPECT_EQ(parser.deadline(), -1) << c.name;
        // The prefix has already been given out, so these bytes stand alone: "[A" gives 0x1A5B and
        // 0x1E41, not an arrow. The later expire releases anything the rest itself might leave
        // waiting.
        parser.feed(c.rest.data(), c.rest.size(), start + 60 * millisecond, keyboard);
        parser.expire(start + 200 * millisecond, keyboard);
        EXPECT_EQ(drain(keyboard), c.apart) << c.name << ", apart";
    }
}

// When an Escape cannot begin a longer key with what follows, it is given out alone and parsing
// resumes at the next byte. So ESC ESC [A is an Escape and then Up, not an Escape and three
// characters.
TEST(TerminalInput, EscapeBeforeOtherBytesIsAKeyOfItsOwn) {
    check({
        {"Alt+x", {"\x1bx"}, {0x011B, 0x2D78}},
        {"Escape twice", {"\x1b\x1b"}, {0x011B, 0x011B}},
        {"Escape then an arrow", {"\x1b\x1b[A"}, {0x011B, 0x4800}},
        {"a sequence cut short by the wait", {"\x1b[1;"}, {0x011B, 0x1A5B, 0x0231, 0x273B}},
    });
}

TEST(TerminalInput, TheTerminfoEntrysOwnKeysCome) {
    const TerminalKeys entry = {
        {"\x1bOq", platform::bios_end},  // an entry whose End is not one of the usual forms
        {"\x1b[11^", platform::bios_up},
    };
    // A single-element brace list can stand bare in the macro; with two elements the preprocessor
    // would split at the comma, hence the extra parentheses in the last check.
    EXPECT_EQ(keys_of({"\x1bOq"}, entry), std::vector<uint16_t>{0x4F00});
    EXPECT_EQ(keys_of({"\x1bO", "q"}, entry), std::vector<uint16_t>{0x4F00});
    EXPECT_EQ(keys_of({"\x1b[1", "1^"}, entry), std::vector<uint16_t>{0x4800});
    // The usual forms still work beside them.
    EXPECT_EQ(keys_of({"\x1b[4~\x1bOq"}, entry), (std::vector<uint16_t>{0x4F00, 0x4F00}));
}

// Feeds the pieces with no wait between them, then ends the input.
std::vector<uint16_t> keys_finished(const std::vector<std::string>& pieces,
                                    const TerminalKeys& terminal_keys) {
    InputParser parser(terminal_keys);
    KeyboardBuffer keyboard;
    for (const std::string& bytes : pieces) {
        // Every piece arrives at time 0 and expire is never called, so the clock cannot decide
        // anything here.
        parser.feed(bytes.data(), bytes.size(), 0, keyboard);
    }
    // The end of input settles what is still held: with keys "a" and "ab", a final "a" comes out
    // as Home only at this point.
    parser.finish(keyboard);
    return drain(keyboard);
}

struct SplitCase {
    const char* name;
    TerminalKeys terminal_keys;
    std::string bytes;
    std::vector<uint16_t> codes;
};

TEST(TerminalInput, TheSameBytesGiveTheSameKeysHoweverTheReadsSplitThem) {
    // Entries where one key begins another, or carries on past a sequence every terminal sends.
    const TerminalKeys prefix_keys = {{"a", platform::bios_home}, {"ab", platform::bios_up}};
    // Up is complete after ESC [A, yet it must be held here because an 'x' would turn it into End.
    // A 'y' instead releases Up and is then a key itself.
    const TerminalKeys past_an_arrow = {{"\x1b[Ax", platform::bios_end}};
    // Without this entry ESC x would be two keys at once. With it both bytes are held, and a 'z'
    // sends all three out separately.
    const TerminalKeys past_alt_x = {{"\x1bxy", platform::bios_f1}};
    const std::vector<SplitCase> cases = {
        {"the longer of two prefix keys", prefix_keys, "ab", {0x4800}},
        {"the shorter one at the end of input", prefix_keys, "a", {0x4700}},
        {"the shorter one, then the longer", prefix_keys, "aab", {0x4700, 0x4800}},
        {"the shorter one, then a character", prefix_keys, "ac", {0x4700, 0x2E63}},
        {"a key that carries on past an arrow", past_an_arrow, "\x1b[Ax", {0x4F00}},
        {"the arrow alone, then that key", past_an_arrow, "\x1b[A\x1b[Ax", {0x4800, 0x4F00}},
        {"the arrow, then another character", past_an_arrow, "\x1b[Ay", {0x4800, 0x1579}},
        {"a key that carries on past Escape and a letter", past_alt_x, "\x1bxy", {0x3B00}},
        {"Escape and the letter without it", past_alt_x, "\x1bxz", {0x011B, 0x2D78, 0x2C7A}},
        {"a sequence of the usual kind cut short", {}, "\x1b[1;", {0x011B, 0x1A5B, 0x0231, 0x273B}},
        // A reply with no end is cut at 4096 bytes whatever the reads held; the rest are keys.
        {"an endless reply", {}, "\x1b]" + std::string(4094, 'x') + "ab", {0x1E61, 0x3062}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(keys_finished({c.bytes}, c.terminal_keys), c.codes) << c.name << ", whole";
        // Tries every cut that leaves both pieces non-empty. A one-byte case has none, so the loop
        // does not run for it.
        for (size_t split = 1; split < c.bytes.size(); ++split) {
            EXPECT_EQ(
                keys_finished({c.bytes.substr(0, split), c.bytes.substr(split)}, c.terminal_keys),
                c.codes)
                << c.name << ", split after " << split << " bytes";
        }
        std::vector<std::string> bytes_one_by_one;
        for (char byte : c.bytes) {
            // Builds a string of one copy of the byte.
            bytes_one_by_one.emplace_back(1, byte);
        }
        EXPECT_EQ(keys_finished(bytes_one_by_one, c.terminal_keys), c.codes)
            << c.name << ", a byte a read";
        // While the program runs, reads that follow each other quickly give the same keys.
        EXPECT_EQ(keys_of(bytes_one_by_one, c.terminal_keys), c.codes) << c.name << ", running";
    }
}

TEST(TerminalInput, TheCodesReachTheProgramAsConsoleCharacters) {
    InputParser parser;
    KeyboardBuffer keyboard;
    parser.feed("\x1b[Cq", 4, 0, keyboard);
    // An extended key is two characters, 0 and its scan code, as the drain loop reads them.
    EXPECT_EQ(keyboard.pop_character(), 0);
    // Taking the 0 must leave the scan code next in line, ahead of the 'q' that was typed after
    // it.
    EXPECT_EQ(keyboard.pop_character(), 0x4D);
    // An ordinary key gives its low byte alone; its scan code is not delivered, so nothing remains
    // afterwards.
    EXPECT_EQ(keyboard.pop_character(), 'q');
    EXPECT_FALSE(keyboard.character_waiting());
}

}  // namespace

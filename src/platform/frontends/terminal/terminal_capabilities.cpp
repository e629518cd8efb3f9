/*
 * Turns a terminal's terminfo entry into the escape strings and choices the front-end draws with.
 * load_terminal_capabilities fills a plain TerminalCapabilities, choose_colour_depth and
 * choose_cell_style decide from it and from the environment how to draw, and colour_key_for
 * reduces a 24-bit colour to a tagged key of the chosen depth. TerminalCodes copies the
 * capabilities, tests once which strings have the ANSI form, and then writes moves and colours.
 * Its byte-counting methods must agree with its writing ones, because a caller weighs moves by the
 * counts and then writes the one it picked. Of its state, only the raw-output flag changes after
 * construction, and it decides how the cursor moves down.
 */
#include "platform/frontends/terminal/terminal_capabilities.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/frontends/terminal/terminfo.h"
#include "platform/keyboard.h"

namespace platform::terminal {

namespace {

bool flag_capability(const char* name) {
    // Some entries give RGB as a number (bits per channel) or a string instead of a flag.
    return terminfo_flag(name) || terminfo_number(name) > 0 || !terminfo_string(name).empty();
}

std::string expand(const std::string& pattern, int first, int second = 0) {
    return terminfo_expand(pattern, first, second);
}

// Digits come out lowest first, so they are stored and then appended backwards. The do loop runs
// at least once, which makes zero come out as "0", and a negative value is written as 0 too.
// Twelve places are enough for the ten digits of the largest 32-bit int.
void append_number(std::string& out, int value) {
    char digits[12];
    int count = 0;
    unsigned magnitude = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) {
        out += digits[--count];
    }
}

// ANSI counts rows and columns from 1 while callers count from 0, hence the two additions: row 0,
// column 9 gives ESC [ 1;10H.
void ansi_cursor_address(std::string& out, int row, int column) {
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, column + 1);
    out += 'H';
}

void ansi_parameter(std::string& out, int count, char final) {
    out += "\x1b[";
    append_number(out, count);
    out += final;
}

// Must agree with append_number for the byte counts to be right: 9 gives 1, 10 gives 2, and zero
// or a negative value gives 1, matching the single "0" written there.
int decimal_digits(int value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// Does the terminfo string give exactly what the direct formatter gives, for a spread of
// arguments from the smallest to beyond any real screen?
bool same_as_ansi_cursor_address(const std::string& pattern) {
    // The pairs {0, 9} and {9, 0} catch a string that takes its arguments in the other order, and,
    // with 1 added, they cross from one digit to two. A string that counts from 0 already fails at
    // {0, 0}, where the direct form says 1;1.
    constexpr int probes[][2] = {{0, 0}, {0, 9}, {9, 0}, {23, 79}, {99, 100}, {998, 1234}};
    for (const auto& probe : probes) {
        std::string direct;
        ansi_cursor_address(direct, probe[0], probe[1]);
        if (expand(pattern, probe[0], probe[1]) != direct) {
            return false;
        }
    }
    return true;
}

bool same_as_ansi_column_address(const std::string& pattern) {
    // With 1 added, the probes sit on both sides of each change in length, 9 and 10, then 99 and
    // 100, so a string that pads its numbers or handles large ones differently is caught.
    for (int probe : {0, 1, 8, 9, 98, 99, 1233}) {
        std::string direct;
        ansi_parameter(direct, probe + 1, 'G');
        if (expand(pattern, probe) != direct) {
            return false;
        }
    }
    return true;
}

bool same_as_ansi_parameter(const std::string& pattern, char final) {
    // Starts from 1, since step returns before formatting a count of zero or less.
    for (int probe : {1, 2, 9, 10, 99, 100, 1234}) {
        std::string direct;
        ansi_parameter(direct, probe, final);
        if (expand(pattern, probe) != direct) {
            return false;
        }
    }
    return true;
}

struct KeyCapability {
    const char* name;
    uint16_t code;
};

// Pairs terminfo key names with BIOS codes. load_terminal_capabilities looks up each name and
// leaves out the keys the entry lacks, so a row here is harmless on a terminal without that key.
constexpr KeyCapability key_capabilities[] = {
    {"kcuu1", bios_up},    {"kcud1", bios_down},    {"kcub1", bios_left},   {"kcuf1", bios_right},
    {"kend", bios_end},    {"khome", bios_home},    {"kich1", bios_insert}, {"kdch1", bios_delete},
    {"kpp", bios_page_up}, {"knp", bios_page_down}, {"kf1", 0x3B00},        {"kf2", 0x3C00},
    {"kf3", 0x3D00},       {"kf4", 0x3E00},         {"kf5", 0x3F00},        {"kf6", 0x4000},
    {"kf7", 0x4100},       {"kf8", 0x4200},         {"kf9", 0x4300},        {"kf10", 0x4400},
    {"kf11", bios_f11},    {"kf12", bios_f12},
};

struct Rgb8 {
    int red, green, blue;
};

// The colours xterm gives the sixteen ANSI indices, which most terminals follow closely.
constexpr Rgb8 ansi_colours[16] = {
    {0, 0, 0},     {205, 0, 0},     {0, 205, 0},     {205, 205, 0},   {0, 0, 238}, {205, 0, 205},
    {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {92, 92, 255}, {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// The squared distance is enough for comparing and needs no root. Its largest value for 8-bit
// channels, 3 * 255 * 255 = 195075, fits an int easily.
int distance(const Rgb8& a, const Rgb8& b) {
    int red = a.red - b.red, green = a.green - b.green, blue = a.blue - b.blue;
    return red * red + green * green + blue * blue;
}

constexpr int cube_levels[6] = {0, 95, 135, 175, 215, 255};

// A tie keeps the lower level because the comparison is strict: 115 is 20 away from both 95 and
// 135 and gives index 1.
int nearest_cube_level(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(cube_levels[i] - value) < std::abs(cube_levels[best] - value)) {
            best = i;
        }
    }
    return best;
}

// Finds the best cube colour channel by channel, then the best grey, and keeps the nearer; a tie
// stays with the cube. For (128, 128, 128) the cube offers 135 in each channel, at distance 3 * 49
// = 147, while the grey step (128 - 8 + 5) / 10 = 12 has level 128 at distance 0, so the result is
// 232 + 12 = 244.
int nearest_256(const Rgb8& colour) {
    int r = nearest_cube_level(colour.red);
    int g = nearest_cube_level(colour.green);
    int b = nearest_cube_level(colour.blue);
    Rgb8 cube{cube_levels[r], cube_levels[g], cube_levels[b]};
    int best = 16 + 36 * r + 6 * g + b;
    int best_distance = distance(colour, cube);
    // The grey ramp 232 to 255 runs from 8 to 238 in steps of 10.
    int average = (colour.red + colour.green + colour.blue) / 3;
    // Adding 5 rounds to the nearest step instead of down. Averages below 8 are sent to step 0
    // separately, and near-white ones need the cap below: 255 would give step 25, past the end of
    // the ramp.
    int step = average < 8 ? 0 : (average - 8 + 5) / 10;
    if (step > 23) {
        step = 23;
    }
    int level = 8 + 10 * step;
    if (distance(colour, Rgb8{level, level, level}) < best_distance) {
        best = 232 + step;
    }
    return best;
}

// count must not exceed 16, the size of the table. It changes the answer: pure red (255, 0, 0)
// gives 9 among sixteen colours but 1 among the first eight. On a tie the lower index stays.
int nearest_ansi(const Rgb8& colour, int count) {
    int best = 0;
    for (int i = 1; i < count; ++i) {
        if (distance(colour, ansi_colours[i]) < distance(colour, ansi_colours[best])) {
            best = i;
        }
    }
    return best;
}

}  // namespace

bool load_terminal_capabilities(const char* terminal_type, int descriptor,
                                TerminalCapabilities& capabilities, std::string& message) {
    // A terminal_type that is given replaces TERM altogether; an empty one is refused below and
    // does not fall back to TERM.
    const char* type = terminal_type != nullptr ? terminal_type : std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        message = "the terminal type is not set (TERM is empty)";
        return false;
    }
    int loaded_entry = terminfo_load(type, descriptor);
    if (loaded_entry != 1) {
        message = loaded_entry < 0
                      ? "no terminfo database was found"
                      : "terminal type '" + std::string(type) + "' is not known to terminfo";
        return false;
    }
    // Everything is gathered in a local and moved out at the very end, so after a failure the
    // caller's capabilities are as they were.
    TerminalCapabilities loaded;
    loaded.name = type;
    // The one string the load insists on. Others may be empty, and the move methods of
    // TerminalCodes report a missing move to their caller.
    loaded.cursor_address = terminfo_string("cup");
    if (loaded.cursor_address.empty()) {
        message = "terminal type '" + loaded.name + "' cannot place the cursor";
        return false;
    }
    loaded.cursor_right = terminfo_string("cuf");
    loaded.cursor_left = terminfo_string("cub");
    loaded.cursor_down = terminfo_string("cud");
    loaded.cursor_up = terminfo_string("cuu");
    loaded.cursor_right_one = terminfo_string("cuf1");
    loaded.cursor_left_one = terminfo_string("cub1");
    loaded.cursor_down_one = terminfo_string("cud1");
    loaded.cursor_up_one = terminfo_string("cuu1");
    loaded.carriage_return = terminfo_string("cr");
    loaded.column_address = terminfo_string("hpa");
    loaded.scroll_reverse = terminfo_string("ri");
    loaded.clear_screen = terminfo_string("clear");
    loaded.enter_alternate = terminfo_string("smcup");
    loaded.leave_alternate = terminfo_string("rmcup");
    loaded.hide_cursor = terminfo_string("civis");
    loaded.show_cursor = terminfo_string("cnorm");
    loaded.reset_attributes = terminfo_string("sgr0");
    loaded.default_colours = terminfo_string("op");
    loaded.set_foreground = terminfo_string("setaf");
    loaded.set_background = terminfo_string("setab");
    loaded.bell = terminfo_string("bel");
    loaded.max_colours = terminfo_number("colors");
    loaded.direct_colour = flag_capability("RGB") || flag_capability("Tc");
    loaded.bottom_right_scrolls = terminfo_flag("am") && !terminfo_flag("xenl");
    for (const KeyCapability& key : key_capabilities) {
        std::string sequence = terminfo_string(key.name);
        if (!sequence.empty()) {
            loaded.keys.emplace_back(std::move(sequence), key.code);
        }
    }
    capabilities = std::move(loaded);
    return true;
}

ColourDepth choose_colour_depth(ColourDepth requested, const char* colorterm,
                                const TerminalCapabilities& capabilities) {
    // An explicit choice is returned before any test, so it holds even on a terminal whose entry
    // has no colours or no way to reset them. This is how foreground and background can meet an
    // index beyond their tables.
    if (requested != ColourDepth::automatic) {
        return requested;
    }
    bool can_reset =
        !capabilities.default_colours.empty() || !capabilities.reset_attributes.empty();
    if (!can_reset) {
        // Colours that cannot be taken back would stay on the user's terminal.
        return ColourDepth::mono;
    }
    // Comes before the test for setaf because 24-bit codes are formatted directly and do not use
    // that string. The comparison is exact, so "TrueColor" does not count.
    if (colorterm != nullptr &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return ColourDepth::truecolour;
    }
    if (capabilities.direct_colour) {
        return ColourDepth::truecolour;
    }
    if (capabilities.set_foreground.empty()) {
        return ColourDepth::mono;
    }
    if (capabilities.max_colours >= 256) {
        return ColourDepth::colours256;
    }
    // Takes in every count from 8 to 255: an entry with 88 colours is drawn with the sixteen ANSI
    // ones.
    if (capabilities.max_colours >= 8) {
        return ColourDepth::colours16;
    }
    return ColourDepth::mono;
}

std::string environment_codeset() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because a later setlocale call may overwrite the string that the pointer leads to,
    // and the name is needed to restore the locale at the end.
    const std::string program_locale = current != nullptr ? current : "C";
    std::string codeset;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        // nl_langinfo describes the locale in force now, so its answer has to be copied out before
        // the program's locale is put back.
        codeset = nl_langinfo(CODESET);
    } else {
        // The locale is not installed here (often so over SSH), but the terminal still uses
        // the character set its name gives: "en_GB.UTF-8@euro" has UTF-8.
        std::string name;
        // The first variable that is set and not empty decides, even if its value names no
        // character set. In that case codeset stays empty and choose_cell_style falls back to
        // ASCII.
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value != nullptr && *value != '\0') {
                name = value;
                break;
            }
        }
        const size_t dot = name.find('.');
        if (dot != std::string::npos) {
            const size_t modifier = name.find('@', dot);
            codeset = name.substr(
                dot + 1, modifier == std::string::npos ? std::string::npos : modifier - dot - 1);
        }
    }
    // setlocale acts on the whole process, so both branches must pass through here before
    // returning.
    std::setlocale(LC_CTYPE, program_locale.c_str());
    return codeset;
}

CellStyle choose_cell_style(std::optional<CellStyle> requested, const std::string& codeset) {
    if (requested) {
        return *requested;
    }
    // "UTF-8", "utf8", "UTF8": letters in either case, the hyphen optional.
    std::string letters;
    for (char c : codeset) {
        if (c != '-') {
            // The cast to unsigned char is needed: tolower is undefined for a negative char other
            // than EOF.
            letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return letters == "utf8" ? CellStyle::braille : CellStyle::ascii;
}

ColourKey colour_key_for(ColourDepth depth, int max_colours, uint8_t red, uint8_t green,
                         uint8_t blue) {
    Rgb8 colour{red, green, blue};
    switch (depth) {
        case ColourDepth::truecolour:
            return direct_colour(red, green, blue);
        case ColourDepth::colours256:
            return indexed_colour(nearest_256(colour));
        case ColourDepth::colours16:
            // Eight is used for an entry with fewer than sixteen colours, so that the index never
            // goes past what the terminal has when the depth was chosen automatically.
            return indexed_colour(nearest_ansi(colour, max_colours >= 16 ? 16 : 8));
        case ColourDepth::automatic:
        case ColourDepth::mono:
            break;
    }
    // Mono yields the untagged key, for which foreground and background write nothing.
    return default_colour;
}

TerminalCodes::TerminalCodes(const TerminalCapabilities& capabilities)
    : capabilities_(capabilities), cursor_address_(capabilities.cursor_address) {
    ansi_cursor_address_ = same_as_ansi_cursor_address(cursor_address_);
    right_ = make_step(capabilities.cursor_right_one, capabilities.cursor_right, 'C');
    left_ = make_step(capabilities.cursor_left_one, capabilities.cursor_left, 'D');
    down_ = make_step(capabilities.cursor_down_one, capabilities.cursor_down, 'B');
    // Both versions of the downward step are kept, since output may become raw after construction;
    // down_step picks between them at each call. Without the line feed, moving down relies on cud,
    // and fails if the entry lacks that too.
    down_parameterised_ = down_;
    if (down_parameterised_.one == "\n") {
        // With output processing on, a line feed goes back to the start of the row too.
        down_parameterised_.one.clear();
    }
    // The reverse index is taken if the entry has no cuu1 or if it is strictly shorter, as ESC M
    // (2 bytes) is beside ESC [ A (3 bytes).
    const std::string& up_one =
        !capabilities.scroll_reverse.empty() &&
                (capabilities.cursor_up_one.empty() ||
                 capabilities.scroll_reverse.size() < capabilities.cursor_up_one.size())
            ? capabilities.scroll_reverse
            : capabilities.cursor_up_one;
    up_ = make_step(up_one, capabilities.cursor_up, 'A');
    column_address_ = capabilities.column_address;
    ansi_column_address_ = !column_address_.empty() && same_as_ansi_column_address(column_address_);
    // op is preferred because it touches nothing but the colours; sgr0 also ends the other
    // attributes.
    plain_ = !capabilities.default_colours.empty() ? capabilities.default_colours
                                                   : capabilities.reset_attributes;
    // An indexed key carries its index in the low 8 bits, so entries past 255 could never be
    // reached. A count of zero or less leaves both tables empty.
    int indices = capabilities.max_colours > 256 ? 256 : capabilities.max_colours;
    for (int index = 0; index < indices; ++index) {
        foregrounds_.push_back(expand(capabilities.set_foreground, index));
        backgrounds_.push_back(expand(capabilities.set_background, index));
    }
}

TerminalCodes::Step TerminalCodes::make_step(const std::string& one, const std::string& many,
                                             char final) {
    Step step;
    step.one = one;
    step.many = many;
    // ansi_final stays 0 when the string is missing or of another form, and that zero sends step
    // and step_bytes down the general path.
    if (!many.empty() && same_as_ansi_parameter(many, final)) {
        step.ansi_final = final;
    }
    return step;
}

// Writes the shorter of the two forms, and repeats the one-cell string on a tie in the ANSI case.
// With a one-byte backspace, 4 cells left cost 4 bytes either way and are repeated, while 5 cells
// become ESC [ 5D. A count of zero or less succeeds without writing, and false leaves out
// untouched.
bool TerminalCodes::step(std::string& out, const Step& how, int count) const {
    if (count <= 0) {
        return true;
    }
    // SIZE_MAX stands for a missing one-cell string and loses every comparison, so the
    // parameterised form is then chosen whenever there is one.
    const size_t repeated =
        how.one.empty() ? SIZE_MAX : how.one.size() * static_cast<size_t>(count);
    if (how.ansi_final != 0) {
        // The 3 counts ESC, the bracket and the final letter.
        if (repeated <= static_cast<size_t>(3 + decimal_digits(count))) {
            for (int i = 0; i < count; ++i) {
                out += how.one;
            }
        } else {
            ansi_parameter(out, count, how.ansi_final);
        }
        return true;
    }
    std::string expanded = how.many.empty() ? std::string{} : expand(how.many, count);
    // An empty expansion is treated as no move at all; without that test its size of 0 would win
    // and the cursor would stay put while the caller was told it had moved.
    if (!expanded.empty() && expanded.size() < repeated) {
        out += expanded;
        return true;
    }
    if (repeated == SIZE_MAX) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        out += how.one;
    }
    return true;
}

// What step writes, counted rather than written where the step has the ANSI form.
size_t TerminalCodes::step_bytes(const Step& how, int count) const {
    if (count <= 0) {
        return 0;
    }
    // Mirrors the choice in step, so a change to one must be made in the other. Ten cells with a
    // 3-byte one-cell string give min(30, 5) = 5.
    if (how.ansi_final != 0) {
        const size_t parameterised = static_cast<size_t>(3 + decimal_digits(count));
        return how.one.empty()
                   ? parameterised
                   : std::min(how.one.size() * static_cast<size_t>(count), parameterised);
    }
    std::string written;
    // no_move is a quarter of SIZE_MAX, so a caller can add a few costs together without wrapping
    // round to a small number.
    return step(written, how, count) ? written.size() : no_move;
}

// move_down and move_down_bytes both go through here, which keeps the bytes counted and the bytes
// written on the same version.
const TerminalCodes::Step& TerminalCodes::down_step() const {
    return output_raw_ ? down_ : down_parameterised_;
}

void TerminalCodes::move_to(std::string& out, int row, int column) const {
    if (ansi_cursor_address_) {
        ansi_cursor_address(out, row, column);
    } else {
        out += expand(cursor_address_, row, column);
    }
}

bool TerminalCodes::move_right(std::string& out, int columns) const {
    return step(out, right_, columns);
}

bool TerminalCodes::move_left(std::string& out, int columns) const {
    return step(out, left_, columns);
}

bool TerminalCodes::move_down(std::string& out, int rows) const {
    return step(out, down_step(), rows);
}

bool TerminalCodes::move_up(std::string& out, int rows) const {
    return step(out, up_, rows);
}

bool TerminalCodes::carriage_return(std::string& out) const {
    if (capabilities_.carriage_return.empty()) {
        return false;
    }
    out += capabilities_.carriage_return;
    return true;
}

// column counts from 0: hpa takes it as it is, while the ANSI form needs 1 added.
bool TerminalCodes::move_to_column(std::string& out, int column) const {
    if (column_address_.empty()) {
        return false;
    }
    if (ansi_column_address_) {
        ansi_parameter(out, column + 1, 'G');
    } else {
        out += expand(column_address_, column);
    }
    return true;
}

size_t TerminalCodes::move_to_bytes(int row, int column) const {
    if (ansi_cursor_address_) {
        // The 4 counts ESC, the bracket, the semicolon and H. For row 23, column 79 the sequence
        // is ESC [ 24;80H, 4 + 2 + 2 = 8 bytes.
        return static_cast<size_t>(4 + decimal_digits(row + 1) + decimal_digits(column + 1));
    }
    std::string written;
    move_to(written, row, column);
    return written.size();
}

size_t TerminalCodes::carriage_return_bytes() const {
    return capabilities_.carriage_return.empty() ? no_move : capabilities_.carriage_return.size();
}

size_t TerminalCodes::move_to_column_bytes(int column) const {
    // The flag is set only for a terminal that has hpa, so no test for a missing string is needed
    // on this path.
    if (ansi_column_address_) {
        return static_cast<size_t>(3 + decimal_digits(column + 1));
    }
    std::string written;
    return move_to_column(written, column) ? written.size() : no_move;
}

namespace {

// layer is '3' for the foreground and '4' for the background, and joins the 8 to make 38 or 48.
// The masks drop the tag bits above the 24 colour bits. An orange foreground (255, 128, 0) gives
// ESC [ 38;2;255;128;0m.
void direct_colour_code(std::string& out, char layer, ColourKey colour) {
    out += "\x1b[";
    out += layer;
    out += "8;2;";
    append_number(out, static_cast<int>(colour >> 16 & 0xFF));
    out += ';';
    append_number(out, static_cast<int>(colour >> 8 & 0xFF));
    out += ';';
    append_number(out, static_cast<int>(colour & 0xFF));
    out += 'm';
}

// An index beyond the entry's colours, asked for with --colours: the xterm code, which the
// terminals that have more colours than their entry says understand.
void indexed_colour_code(std::string& out, char layer, size_t index) {
    out += "\x1b[";
    out += layer;
    out += "8;5;";
    append_number(out, static_cast<int>(index));
    out += 'm';
}

}  // namespace

// The default colour has neither tag and writes nothing here; returning to the terminal's own
// colours is done with plain().
void TerminalCodes::foreground(std::string& out, ColourKey colour) const {
    if ((colour & direct_colour_tag) != 0) {
        direct_colour_code(out, '3', colour);
    } else if ((colour & indexed_colour_tag) != 0) {
        size_t index = colour & 0xFF;
        // Within the table the entry's own setaf string is used, already expanded by the
        // constructor.
        if (index < foregrounds_.size()) {
            out += foregrounds_[index];
        } else {
            indexed_colour_code(out, '3', index);
        }
    }
}

void TerminalCodes::background(std::string& out, ColourKey colour) const {
    if ((colour & direct_colour_tag) != 0) {
        direct_colour_code(out, '4', colour);
    } else if ((colour & indexed_colour_tag) != 0) {
        size_t index = colour & 0xFF;
        if (index < backgrounds_.size()) {
            out += backgrounds_[index];
        } else {
            indexed_colour_code(out, '4', index);
        }
    }
}

}  // namespace platform::terminal

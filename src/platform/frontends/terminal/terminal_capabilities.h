// What the terminal front-end needs to know of a text terminal, taken from its terminfo entry
// and the locale, and the control sequences it writes, made from those capabilities.
//
// Only the terminfo database is asked (setupterm, tigetstr, tigetnum, tigetflag, tiparm); no
// curses screen is ever set up. Parameterised strings that have the common ANSI form are
// recognised once, by expanding them through terminfo and comparing, and are then formatted
// directly, so that a picture with a thousand cursor moves does not parse a thousand strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/options.h"

namespace platform::terminal {

// The capabilities of one terminal type, as terminfo names them.
struct TerminalCapabilities {
    std::string name;              // the terminal type, from TERM
    std::string cursor_address;    // cup: move to (row, column), both from 0
    std::string cursor_right;      // cuf: move right by n columns (may be empty)
    std::string cursor_left;       // cub: left by n
    std::string cursor_down;       // cud: down by n
    std::string cursor_up;         // cuu: up by n
    std::string cursor_right_one;  // cuf1, cub1, cud1, cuu1: one cell
    std::string cursor_left_one;
    std::string cursor_down_one;
    std::string cursor_up_one;
    std::string carriage_return;        // cr: to the start of the row
    std::string column_address;         // hpa: to a column of the row, from 0 (may be empty)
    std::string scroll_reverse;         // ri: up a row, scrolling only on the top one
    std::string clear_screen;           // clear: blank the screen, cursor home
    std::string enter_alternate;        // smcup: the screen programs use, with its own contents
    std::string leave_alternate;        // rmcup
    std::string hide_cursor;            // civis
    std::string show_cursor;            // cnorm
    std::string reset_attributes;       // sgr0
    std::string default_colours;        // op: the terminal's own foreground and background
    std::string set_foreground;         // setaf: one of max_colours colours
    std::string set_background;         // setab
    std::string bell;                   // bel
    int max_colours = 0;                // colors; 0 or less: none
    bool direct_colour = false;         // RGB (ncurses) or Tc (tmux): 24-bit colour codes work
    bool bottom_right_scrolls = false;  // am without xenl: writing the last cell scrolls
    // The cursor and editing keys' strings (kcuu1, kend, ...) with the BIOS codes they give.
    std::vector<std::pair<std::string, uint16_t>> keys;
};

// Called by the front-end when it opens (and by its reachability test): reads the entry of
// terminal_type (nullptr: TERM) for the terminal on descriptor. False, with a one-line
// message, when the type is unknown or cannot place the cursor.
bool load_terminal_capabilities(const char* terminal_type, int descriptor,
                                TerminalCapabilities& capabilities, std::string& message);

// The colour depth to draw with: the --colours choice, else 24-bit where COLORTERM says so or
// the entry has RGB or Tc, else 256 where the entry has that many, else 16 (8 will do, with
// the bright half mapped onto them), else none.
ColourDepth choose_colour_depth(ColourDepth requested, const char* colorterm,
                                const TerminalCapabilities& capabilities);

// Called by the front-end when it opens: the character set of the locale the environment
// names for characters (LC_ALL, else LC_CTYPE, else LANG), as nl_langinfo names it ("UTF-8",
// "ANSI_X3.4-1968", ...); taken from the locale's name where this system lacks that locale.
// The program's own locale is left as it was.
std::string environment_codeset();

// The cell style to draw with: the --cells choice, else braille where codeset is UTF-8 (in any
// spelling), else plain ASCII, the only characters every terminal shows.
CellStyle choose_cell_style(std::optional<CellStyle> requested, const std::string& codeset);

// A colour as the terminal is told it: the terminal's own colour, an indexed colour or 24-bit.
using ColourKey = uint32_t;
inline constexpr ColourKey default_colour = 0;
inline constexpr ColourKey indexed_colour_tag = 0x01000000;
inline constexpr ColourKey direct_colour_tag = 0x02000000;
inline constexpr ColourKey indexed_colour(int index) {
    return indexed_colour_tag | static_cast<uint32_t>(index);
}
inline constexpr ColourKey direct_colour(uint8_t red, uint8_t green, uint8_t blue) {
    return direct_colour_tag | static_cast<uint32_t>(red) << 16 |
           static_cast<uint32_t>(green) << 8 | blue;
}

// The nearest colour of the depth to an 8-bit colour: the xterm cube and grey ramp for 256,
// the sixteen ANSI colours (or the first eight) for 16, the colour itself for 24-bit, and the
// terminal's own colour for mono.
ColourKey colour_key_for(ColourDepth depth, int max_colours, uint8_t red, uint8_t green,
                         uint8_t blue);

// The control sequences the encoder and the front-end write, built once from capabilities.
class TerminalCodes {
  public:
    explicit TerminalCodes(const TerminalCapabilities& capabilities);

    void move_to(std::string& out, int row, int column) const;
    // Moves by a number of cells from where the cursor is, the shorter of the one-cell string
    // repeated and the parameterised one. False when the terminal has neither. Moving up is
    // never asked of the top row, so a reverse index (one byte shorter than the usual cursor
    // up) serves as the one-row step where the terminal has it.
    bool move_right(std::string& out, int columns) const;
    bool move_left(std::string& out, int columns) const;
    bool move_down(std::string& out, int rows) const;
    bool move_up(std::string& out, int rows) const;
    bool carriage_return(std::string& out) const;
    // To a column of the row the cursor is on. False when the terminal has no such move.
    bool move_to_column(std::string& out, int column) const;

    // The bytes each move above writes, without writing it: what the damage writer weighs
    // its ways to a cell by. no_move for a move the terminal lacks.
    static constexpr size_t no_move = SIZE_MAX / 4;
    size_t move_to_bytes(int row, int column) const;
    size_t move_right_bytes(int columns) const { return step_bytes(right_, columns); }
    size_t move_left_bytes(int columns) const { return step_bytes(left_, columns); }
    size_t move_down_bytes(int rows) const { return step_bytes(down_step(), rows); }
    size_t move_up_bytes(int rows) const { return step_bytes(up_, rows); }
    size_t carriage_return_bytes() const;
    size_t move_to_column_bytes(int column) const;
    // Called once the terminal's output is raw: a line feed (what most entries give as cud1)
    // then keeps the column instead of returning to the start of the row.
    void set_output_raw(bool raw) { output_raw_ = raw; }
    void foreground(std::string& out, ColourKey colour) const;
    void background(std::string& out, ColourKey colour) const;
    // Back to the terminal's own colours (and no other attribute).
    const std::string& plain() const { return plain_; }
    const std::string& clear() const { return capabilities_.clear_screen; }
    const TerminalCapabilities& capabilities() const { return capabilities_; }

  private:
    // A relative move: its one-cell string and its parameterised one, the latter formatted
    // directly when it is the plain ANSI form ESC [ n final.
    struct Step {
        std::string one;
        std::string many;
        char ansi_final = 0;
    };
    static Step make_step(const std::string& one, const std::string& many, char final);
    bool step(std::string& out, const Step& how, int count) const;
    size_t step_bytes(const Step& how, int count) const;
    const Step& down_step() const;

    TerminalCapabilities capabilities_;
    std::string cursor_address_;
    bool ansi_cursor_address_ = false;
    Step right_, left_, down_, up_;
    // Down without the line feed, for output that is not raw.
    Step down_parameterised_;
    std::string column_address_;
    bool ansi_column_address_ = false;
    bool output_raw_ = false;
    std::string plain_;
    // setaf and setab expanded for every index the terminal has (at most 256).
    std::vector<std::string> foregrounds_;
    std::vector<std::string> backgrounds_;
};

}  // namespace platform::terminal

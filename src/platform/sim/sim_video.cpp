// The simulated display: a text screen in video memory (modes 0-3 at B800h, mode 7
// at B000h) or, in graphics modes, pixels that are not text while the BIOS still
// answers character reads from what it drew. INT 10h serves the functions the
// reader and ordinary programs use, answering as an EGA/VGA, a CGA or an MDA.
#include "platform/hw/bda.h"
#include "platform/hw/pit.h"
#include "platform/sim/sim.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

enum : int { MAX_ROWS = 60, MAX_COLS = 80 };
enum : uint16_t {
    BELL_DIVISOR = 1331, // the BIOS beep, about 896 Hz for about half a second
    BELL_TICKS = 9,
};

struct Cell {
    uint8_t ch, attr;
};

uint8_t g_mode = 3;
int g_cols = 80;
int g_rows = 25;
Adapter g_adapter = Adapter::Ega;
Cell g_drawn[MAX_ROWS][MAX_COLS]; // what the BIOS drew in a graphics mode
int g_calls[256];

bool is_text(uint8_t m) {
    return m <= 3 || m == 7;
}
int mode_columns(uint8_t m) {
    switch (m) {
    case 0x00:
    case 0x01:
    case 0x04:
    case 0x05:
    case 0x0D:
    case 0x13: return 40;
    default: return 80;
    }
}
int graphics_rows(uint8_t m) {
    return (m == 0x11 || m == 0x12) ? 30 : 25;
}
uint16_t text_seg() {
    return g_mode == 7 ? 0xB000 : 0xB800;
}
bool on_screen(int row, int col) {
    return row >= 0 && row < g_rows && col >= 0 && col < g_cols;
}
uint16_t text_offset(int row, int col) {
    return uint16_t((row * g_cols + col) * 2);
}

int cursor_row() {
    return peek8(BDA_SEG, BDA_CURSOR + 1);
}
int cursor_col() {
    return peek8(BDA_SEG, BDA_CURSOR);
}
void put_cursor(int row, int col) {
    poke8(BDA_SEG, BDA_CURSOR, uint8_t(col));
    poke8(BDA_SEG, BDA_CURSOR + 1, uint8_t(row));
}

// Pixels for one character cell: a solid block for anything but a blank, so that
// graphics memory never reads back as the character and attribute bytes of text.
void draw_glyph(int row, int col, Cell c) {
    bool blank = c.ch == 0 || c.ch == ' ' || c.ch == 0xFF;
    for (int y = 0; y < 8; ++y) {
        int scan = row * 8 + y;
        if (g_mode == 4 || g_mode == 5 || g_mode == 6) {
            uint16_t base = uint16_t((scan & 1) ? 0x2000 : 0);
            uint16_t line = uint16_t(base + (scan >> 1) * 80);
            if (g_mode == 6)
                poke8(0xB800, uint16_t(line + col), blank ? 0 : 0xFF);
            else
                for (int b = 0; b < 2; ++b)
                    poke8(0xB800, uint16_t(line + col * 2 + b), blank ? 0 : 0xFF);
        } else if (g_mode == 0x13) {
            for (int x = 0; x < 8; ++x)
                poke8(0xA000, uint16_t(scan * 320 + col * 8 + x),
                      blank ? 0 : uint8_t(c.attr & 0x0F));
        } else {
            poke8(0xA000, uint16_t(scan * g_cols + col), blank ? 0 : 0xFF);
        }
    }
}

// A text cell's character and attribute bytes in video memory (the page never reaches
// the end of its segment).
uint32_t text_cell(int row, int col) {
    return linear({text_offset(row, col), text_seg()});
}

Cell get_cell(int row, int col) {
    if (!on_screen(row, col)) return {' ', 0x07};
    if (!is_text(g_mode)) return g_drawn[row][col];
    const uint8_t* m = mem() + text_cell(row, col);
    return {m[0], m[1]};
}

void set_cell(int row, int col, Cell c) {
    if (!on_screen(row, col)) return;
    if (!is_text(g_mode)) {
        g_drawn[row][col] = c;
        draw_glyph(row, col, c);
        return;
    }
    uint32_t at = text_cell(row, col);
    mem()[at] = c.ch;
    mem()[at + 1] = c.attr;
    note_write(at, 2);
}

void clear_screen(uint8_t attr) {
    if (is_text(g_mode)) {
        for (int r = 0; r < g_rows; ++r)
            for (int c = 0; c < g_cols; ++c) set_cell(r, c, {' ', attr});
        return;
    }
    for (auto& row : g_drawn)
        for (auto& cell : row) cell = {' ', 0x07};
    uint16_t seg = g_mode >= 0x0D ? 0xA000 : 0xB800;
    std::memset(&mem()[linear({0, seg})], 0, 0x10000);
    note_write(linear({0, seg}), 0x10000);
}

void write_bda() {
    poke8(BDA_SEG, BDA_MODE, g_mode);
    poke16(BDA_SEG, BDA_COLUMNS, uint16_t(g_cols));
    poke16(BDA_SEG, BDA_PAGE_SIZE, uint16_t(is_text(g_mode) ? g_rows * g_cols * 2 : 0x4000));
    poke16(BDA_SEG, BDA_PAGE_START, 0);
    poke8(BDA_SEG, BDA_PAGE, 0);
    bool mono = g_mode == 7 || g_mode == 0x0F;
    poke16(BDA_SEG, BDA_CRTC, mono ? 0x3B4 : 0x3D4);
    poke16(BDA_SEG, BDA_CURSOR_SHAPE, mono ? 0x0B0C : 0x0607);
    uint16_t equip = uint16_t(peek16(BDA_SEG, BDA_EQUIPMENT) & ~0x30);
    poke16(BDA_SEG, BDA_EQUIPMENT, uint16_t(equip | (g_adapter == Adapter::Mda ? 0x30 : 0x20)));
    if (g_adapter == Adapter::Ega) { // only EGA-class BIOSes keep the rows
        poke8(BDA_SEG, BDA_ROWS_MINUS_1, uint8_t(g_rows - 1));
        poke16(BDA_SEG, BDA_CHAR_HEIGHT, uint16_t(g_rows > 25 ? 8 : 16));
    }
}

void set_mode(uint8_t mode, int text_rows, bool clear) {
    g_mode = mode;
    g_cols = mode_columns(mode);
    g_rows = is_text(mode) ? text_rows : graphics_rows(mode);
    write_bda();
    put_cursor(0, 0);
    if (clear) clear_screen(0x07);
}

// Moves every row up by one and blanks the bottom row, as teletype output does at
// the bottom of the screen.
void scroll_up(uint8_t blank_attr) {
    for (int r = 1; r < g_rows; ++r)
        for (int c = 0; c < g_cols; ++c) set_cell(r - 1, c, get_cell(r, c));
    for (int c = 0; c < g_cols; ++c) set_cell(g_rows - 1, c, {' ', blank_attr});
}

void line_feed(int* row) {
    if (*row + 1 < g_rows) {
        ++*row;
        return;
    }
    // Text modes blank the new row in the attribute found at the cursor.
    uint8_t attr = is_text(g_mode) ? get_cell(*row, cursor_col()).attr : 0;
    scroll_up(attr);
    *row = g_rows - 1;
}

// Teletype output; a program writing video memory itself has no bell.
void teletype(uint8_t ch, uint8_t colour, bool bell = true) {
    int row = cursor_row(), col = cursor_col();
    if (ch == 0x07 && bell) {
        log_event({Ev::Tone, "", int(PIT_CLOCK_HZ / uint32_t(BELL_DIVISOR)), BELL_TICKS});
        return;
    }
    switch (ch) {
    case 0x08:
        if (col > 0) --col;
        break;
    case 0x0A: line_feed(&row); break;
    case 0x0D: col = 0; break;
    default: {
        Cell c = get_cell(row, col);
        c.ch = ch;
        if (!is_text(g_mode)) c.attr = colour;
        set_cell(row, col, c);
        if (++col >= g_cols) {
            col = 0;
            line_feed(&row);
        }
    }
    }
    put_cursor(row, col);
}

// Functions 09h and 0Ah: count copies from the cursor on, the cursor staying put;
// the copies run on into the following rows and stop at the end of the screen.
void write_copies(uint8_t ch, uint8_t attr, uint16_t count, bool with_attr) {
    int pos = cursor_row() * g_cols + cursor_col();
    for (uint16_t i = 0; i < count && pos < g_rows * g_cols; ++i, ++pos) {
        int row = pos / g_cols, col = pos % g_cols;
        Cell c = get_cell(row, col);
        c.ch = ch;
        if (with_attr || !is_text(g_mode)) c.attr = attr;
        set_cell(row, col, c);
    }
}

void int10(Regs& r) {
    uint8_t ah = hi(r.ax), al = lo(r.ax);
    ++g_calls[ah];
    bool page0 = hi(r.bx) == 0;
    bool ega = g_adapter == Adapter::Ega;
    switch (ah) {
    case 0x00: set_mode(uint8_t(al & 0x7F), 25, !(al & 0x80)); break;
    case 0x02:
        if (page0) put_cursor(hi(r.dx), lo(r.dx));
        break;
    case 0x03:
        r.dx = page0 ? word(uint8_t(cursor_row()), uint8_t(cursor_col())) : 0;
        r.cx = peek16(BDA_SEG, BDA_CURSOR_SHAPE);
        break;
    case 0x08: {
        int row = cursor_row(), col = cursor_col();
        if (is_text(g_mode) && !on_screen(row, col)) {
            // A BIOS reads wherever the cursor points in the page's memory.
            uint16_t off = text_offset(row, col);
            r.ax = word(peek8(text_seg(), uint16_t(off + 1)), peek8(text_seg(), off));
        } else {
            Cell c = get_cell(row, col);
            r.ax = word(c.attr, c.ch);
        }
        break;
    }
    case 0x09: write_copies(al, lo(r.bx), r.cx, true); break;
    case 0x0A: write_copies(al, lo(r.bx), r.cx, false); break;
    case 0x0E: teletype(al, lo(r.bx)); break;
    case 0x0F:
        r.ax = word(uint8_t(g_cols), g_mode);
        r.bx = word(0, lo(r.bx));
        break;
    case 0x11:
        if (ega && al == 0x30) {
            r.cx = peek16(BDA_SEG, BDA_CHAR_HEIGHT);
            r.dx = word(hi(r.dx), uint8_t(g_rows - 1));
            r.es = 0xC000;
            r.bp = 0x0100;
        }
        break;
    case 0x12:
        if (ega && lo(r.bx) == 0x10) {
            bool mono = g_mode == 7 || g_mode == 0x0F;
            r.bx = word(mono ? 1 : 0, 3); // 256 KiB
            r.cx = word(0, mono ? 0x0B : 0x09);
        }
        break;
    default: break;
    }
}

} // namespace

void video_setup(const VideoSetup& s) {
    g_adapter = s.adapter;
    int rows = s.rows < 1 ? 1 : s.rows > MAX_ROWS ? MAX_ROWS : s.rows;
    // A text page is written whole below, so only a graphics mode is cleared first.
    set_mode(s.mode, rows, !is_text(s.mode));
    poke8(0xFFFF, 0x000E, s.model_byte);
    const bool text = is_text(g_mode);
    for (int r = 0; r < g_rows; ++r) {
        // The row's characters and attributes as given, blanks in `attr` beyond them.
        size_t chars = 0, attrs = 0;
        const char* line = nullptr;
        const uint8_t* attr_row = nullptr;
        if (size_t(r) < s.lines.size()) {
            line = s.lines[size_t(r)].data();
            chars = std::min(s.lines[size_t(r)].size(), size_t(g_cols));
        }
        if (size_t(r) < s.attrs.size()) {
            attr_row = s.attrs[size_t(r)].data();
            attrs = std::min(s.attrs[size_t(r)].size(), size_t(g_cols));
        }
        uint8_t* m = text ? mem() + text_cell(r, 0) : nullptr;
        for (size_t c = 0; c < size_t(g_cols); ++c) {
            uint8_t ch = c < chars ? uint8_t(line[c]) : ' ';
            uint8_t attr = c < attrs ? attr_row[c] : s.attr;
            if (!text) {
                set_cell(r, int(c), {ch, attr});
                continue;
            }
            m[2 * c] = ch;
            m[2 * c + 1] = attr;
        }
    }
    if (text) note_write(text_cell(0, 0), uint32_t(g_rows * g_cols * 2));
    put_cursor(s.cursor_row, s.cursor_col);
}

void video_direct(uint8_t ch) {
    teletype(ch, 0x07, false);
}

int video_columns() {
    return g_cols;
}
int video_rows() {
    return g_rows;
}
uint8_t video_mode() {
    return g_mode;
}
uint8_t video_char(int row, int col) {
    return get_cell(row, col).ch;
}
uint8_t video_attr(int row, int col) {
    return get_cell(row, col).attr;
}
void video_put(int row, int col, const std::string& text, uint8_t attr) {
    int pos = row * g_cols + col;
    for (unsigned char ch : text) {
        if (pos >= 0 && pos < g_rows * g_cols) set_cell(pos / g_cols, pos % g_cols, {ch, attr});
        ++pos;
    }
}
std::string video_row_text(int row) {
    std::string s;
    for (int c = 0; c < g_cols; ++c) s += char(get_cell(row, c).ch);
    return s;
}
void video_cursor(int* row, int* col) {
    *row = cursor_row();
    *col = cursor_col();
}
int video_calls(uint8_t ah) {
    return g_calls[ah];
}

void reset_video(bool draw) {
    std::memset(g_calls, 0, sizeof g_calls);
    g_adapter = Adapter::Ega;
    set_rom_service(0x10, int10);
    if (draw) {
        video_setup(VideoSetup());
        return;
    }
    VideoSetup s;
    g_mode = s.mode;
    g_cols = mode_columns(s.mode);
    g_rows = s.rows;
}

} // namespace sim

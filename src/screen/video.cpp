// Screen access: the BIOS video services on page 0 and the text cells of video memory.
#include "screen/video.h"

#include "platform/bios.h"
#include "platform/resident.h"

enum : uint16_t {
    VIDEO_INT = 0x10,
    MONO_TEXT_SEG = 0xB000,
    COLOUR_TEXT_SEG = 0xB800,
    MODEL_BYTE_SEG = 0xFFFF,
    MODEL_BYTE_OFF = 0x000E,
};
enum : uint8_t { MODEL_PC_JR = 0xFD, MODEL_PC_CONVERTIBLE = 0xF9 };

static void video_bios(BiosRegs& r) {
    bios_call(VIDEO_INT, r);
}

// The cursor of page 0, as the BIOS keeps it.
void video_get_cursor(int16_t* row, int16_t* col) {
    BiosRegs r{.ax = 0x0300};
    video_bios(r);
    *row = hi(r.dx);
    *col = lo(r.dx);
}

// Places the hardware cursor on the nearest cell of the screen; callers keep their
// own position, which may lie outside it.
void video_set_cursor(int16_t row, int16_t col) {
    uint8_t mode, cols;
    video_get_mode(&mode, &cols);
    if (row < 0)
        row = 0;
    else {
        int16_t rows = int16_t(screen_rows());
        if (row > rows - 1) row = int16_t(rows - 1);
    }
    if (col < 0)
        col = 0;
    else if (col > cols - 1)
        col = int16_t(cols - 1);
    BiosRegs r{.ax = 0x0200, .dx = word(uint8_t(row), uint8_t(col))};
    video_bios(r);
}

void video_get_mode(uint8_t* mode, uint8_t* cols) {
    BiosRegs r{.ax = 0x0F00};
    video_bios(r);
    *mode = lo(r.ax);
    *cols = hi(r.ax);
}

// The cell under the screen cursor; the attribute as foreground and background nibbles.
void video_read_cell(uint8_t* ch, uint8_t* fg, uint8_t* bg) {
    BiosRegs r{.ax = 0x0800};
    video_bios(r);
    *ch = lo(r.ax);
    *fg = uint8_t(hi(r.ax) & 0x0F);
    *bg = uint8_t(hi(r.ax) >> 4);
}

uint8_t video_cell_char() {
    BiosRegs r{.ax = 0x0800};
    video_bios(r);
    return lo(r.ax);
}

// The EGA BIOS's row count. A function of its own so that its register block is not
// on the stack while the detection runs: both lie deep in the hooks' call paths.
[[gnu::noinline]] static int ega_rows() {
    BiosRegs r{.ax = 0x1130};
    video_bios(r);
    return lo(r.dx) + 1;
}

[[gnu::noinline]] static void detect_adapter();

// Rows of the text screen: only an EGA-class BIOS knows any number but 25.
int screen_rows() {
    AdapterInfo& a = vr().screen.adapter;
    if (!a.detection_done) detect_adapter();
    if (!a.ega_present) return 25;
    return ega_rows();
}

// The whole text screen at once, for the screen watch's look.
bool video_text_screen(TextScreen* t) {
    video_get_mode(&t->mode, &t->cols);
    if (t->mode > VIDEO_MODE_LAST_COLOUR_TEXT && t->mode != VIDEO_MODE_MONO_TEXT) return false;
    t->seg = t->mode == VIDEO_MODE_MONO_TEXT ? MONO_TEXT_SEG : COLOUR_TEXT_SEG;
    t->rows = int16_t(screen_rows());
    return true;
}

// Where a text cell of page 0 lies in video memory, so a row can be copied at once.
bool video_cell_address(int16_t row, int16_t col, FarPtr* out) {
    uint8_t mode, cols;
    video_get_mode(&mode, &cols);
    if (mode > VIDEO_MODE_LAST_COLOUR_TEXT && mode != VIDEO_MODE_MONO_TEXT) return false;
    if (col < 0 || col >= cols) return false;
    if (row < 0 || row >= screen_rows()) return false;
    out->seg = mode == VIDEO_MODE_MONO_TEXT ? MONO_TEXT_SEG : COLOUR_TEXT_SEG;
    out->off = uint16_t((row * cols + col) * 2);
    return true;
}

// Decides once whether the EGA functions may be asked: the PCjr and the Convertible
// are never asked, other machines count as EGA-class when the EGA information
// function answers with sane values (an older BIOS leaves the registers as loaded).
static void detect_adapter() {
    AdapterInfo& a = vr().screen.adapter;
    far_copy(far_address(&a.model_byte), FarPtr{MODEL_BYTE_OFF, MODEL_BYTE_SEG}, 1);
    if (a.model_byte == MODEL_PC_JR || a.model_byte == MODEL_PC_CONVERTIBLE) {
        a.ega_present = 0;
    } else {
        BiosRegs r{.ax = 0x1200, .bx = 0xFF10, .cx = 0x000F};
        video_bios(r);
        a.ega_present = (lo(r.cx) < 0x0C && hi(r.bx) <= 1 && lo(r.bx) <= 3) ? 1 : 0;
    }
    a.detection_done = 1;
}

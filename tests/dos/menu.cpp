// A small full-screen menu for the highlight tests: it clears the screen, writes a title
// and six items straight into video memory, the selected one in black on white (70h)
// and the others in grey (07h), parks the cursor below the screen, and moves the bar on
// Down and Up, reading keys through the BIOS (INT 16h AH 00h), until Enter or Esc.
#include "dos_tool.h"

namespace {

const char* const ITEMS[] = {"Open file", "Save file", "Print", "Options", "About", "Quit"};
enum : int { ITEM_COUNT = 6, TOP = 5, LEFT = 30, WIDTH = 14 };
enum : uint16_t { SCAN_UP = 0x48, SCAN_DOWN = 0x50 };

void put_cell(int row, int col, uint8_t ch, uint8_t attr) {
    uint16_t cell = uint16_t(attr << 8 | ch);
    seam_far_copy({uint16_t((row * 80 + col) * 2), 0xB800}, seam_far_address(&cell), 2);
}

void put_text(int row, int col, const char* text, int width, uint8_t attr) {
    for (int i = 0; i < width; ++i) {
        uint8_t ch = *text ? uint8_t(*text++) : ' ';
        put_cell(row, col + i, ch, attr);
    }
}

void draw_item(int i, bool selected) {
    put_cell(TOP + i, LEFT, ' ', selected ? 0x70 : 0x07);
    put_text(TOP + i, LEFT + 1, ITEMS[i], WIDTH - 1, selected ? 0x70 : 0x07);
}

} // namespace

int vestrel_main() {
    for (int r = 0; r < 25; ++r) put_text(r, 0, "", 80, 0x07);
    put_text(TOP - 2, LEFT, "Main menu", 9, 0x07);
    for (int i = 0; i < ITEM_COUNT; ++i) draw_item(i, i == 0);
    tool_int(0x10, 0x0200, 0, 0, 0x1900); // the cursor parked on row 25, off the screen
    int at = 0;
    for (;;) {
        Regs r = {};
        seam_int(0x16, r);
        if (lo(r.ax) == 13 || lo(r.ax) == 27) break;
        int to = at;
        if (hi(r.ax) == SCAN_DOWN && at < ITEM_COUNT - 1) ++to;
        if (hi(r.ax) == SCAN_UP && at > 0) --to;
        draw_item(at, false);
        draw_item(to, true);
        at = to;
    }
    tool_int(0x10, 0x0200, 0, 0, 0x1700);
    return 0;
}

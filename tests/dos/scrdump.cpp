// Writes the text screen to a file (argument: its name): one line per screen row,
// trailing blanks removed, each ending with a line feed, trailing empty rows left
// out.
#include "dos_tool.h"

int vestrel_main() {
    if (seam_argc() < 1) {
        tool_put("usage: SCRDUMP file\r\n");
        return 1;
    }
    uint8_t mode = tool_peek8(BDA_SEG, BDA_MODE);
    uint16_t cols = tool_peek16(BDA_SEG, BDA_COLUMNS);
    uint16_t rows = uint16_t(tool_peek8(BDA_SEG, BDA_ROWS_MINUS_1) + 1);
    if (rows < 2 || rows > 60) rows = 25;
    if (cols < 40 || cols > 132) cols = 80;
    uint16_t seg = mode == 7 ? 0xB000 : 0xB800;
    uint16_t page = tool_peek16(BDA_SEG, BDA_PAGE_START);

    static char text[60 * 134];
    uint16_t n = 0, kept = 0;
    for (uint16_t row = 0; row < rows; ++row) {
        uint16_t line = n;
        for (uint16_t col = 0; col < cols; ++col) {
            uint8_t c = tool_peek8(seg, uint16_t(page + (row * cols + col) * 2));
            text[n++] = char(c ? c : ' ');
        }
        while (n > line && text[n - 1] == ' ') --n;
        text[n++] = '\n';
        if (n > line + 1) kept = n;
    }
    Regs r = tool_dos(0x3C00, 0, 0, seam_far_address(seam_argv(0)).off);
    if (r.flags & FLAG_CF) return 2;
    uint16_t h = r.ax;
    tool_write(h, text, kept);
    tool_dos(0x3E00, h);
    return 0;
}

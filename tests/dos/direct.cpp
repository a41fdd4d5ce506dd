// A small application for the screen-watch tests: it writes a line straight into video
// memory at the cursor, as most full-screen DOS programs write, with no BIOS call, and
// moves the cursor in the BIOS data area after it. It then waits a few ticks (argument:
// the number, 10 by default) so that the screen stands still while it runs.
#include "dos_tool.h"

int vestrel_main() {
    static const char text[] = "Straight into video memory";
    uint8_t mode = tool_peek8(BDA_SEG, BDA_MODE);
    uint16_t seg = mode == 7 ? 0xB000 : 0xB800;
    uint16_t cols = tool_peek16(BDA_SEG, BDA_COLUMNS);
    uint8_t col = tool_peek8(BDA_SEG, BDA_CURSOR), row = tool_peek8(BDA_SEG, BDA_CURSOR + 1);
    uint16_t at = uint16_t((row * cols + col) * 2);
    for (uint16_t i = 0; text[i]; ++i, at = uint16_t(at + 2))
        seam_far_copy({at, seg}, seam_far_address(&text[i]), 1);
    uint16_t cursor = uint16_t(row << 8 | (col + sizeof text - 1));
    seam_far_copy({BDA_CURSOR, BDA_SEG}, seam_far_address(&cursor), 2);
    int ticks = tool_number_arg(0, 10);
    seam_sti();
    uint16_t start = tool_peek16(BDA_SEG, BDA_TICKS);
    while (uint16_t(tool_peek16(BDA_SEG, BDA_TICKS) - start) < ticks) {
    }
    return 0;
}

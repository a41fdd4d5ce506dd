// Sets an 80-column text screen of 25, 43 or 50 rows through the video BIOS ("ROWS 50"),
// for runs on a taller screen: 43 rows are the 8x8 font on 350 scan lines, 50 rows the
// same font on 400. Prints the rows the BIOS data area then holds; exit code 1 on a bad
// argument.
#include "dos_tool.h"

namespace {

void video(uint16_t ax, uint16_t bx = 0) {
    tool_int(0x10, ax, bx);
}

} // namespace

int vestrel_main() {
    const char* a = seam_argc() == 1 ? seam_argv(0) : "";
    int rows = a[0] == '2' && a[1] == '5'   ? 25
               : a[0] == '4' && a[1] == '3' ? 43
               : a[0] == '5' && a[1] == '0' ? 50
                                            : 0;
    if (rows == 0 || a[2] != 0) {
        tool_put("usage: ROWS 25|43|50\r\n");
        return 1;
    }
    video(rows == 43 ? 0x1201 : 0x1202, 0x30); // scan lines of the next mode set: 350 or 400
    video(0x0003);
    if (rows != 25) video(0x1112); // the 8x8 font, rows recomputed by the BIOS
    uint8_t last = 0;
    seam_far_copy(seam_far_address(&last), FarPtr{.off = BDA_ROWS_MINUS_1, .seg = BDA_SEG}, 1);
    tool_put("rows ");
    tool_put_dec(uint16_t(last + 1));
    tool_put("\r\n");
    return 0;
}

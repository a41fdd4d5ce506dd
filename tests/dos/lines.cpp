// The teletype benchmark: writes N lines (first argument, 1000 by default) of text
// through the BIOS video services (INT 10h AH 0Eh, as programs that print through the
// BIOS do) and prints how long that took ("lines N us T").
#include "dos_clock.h"

int vestrel_main() {
    uint16_t n = uint16_t(tool_number_arg(0, 1000));
    static const char LINE[] = "The quick brown fox jumps over the lazy dog 0123\r\n";
    seam_sti();
    tool_clock_begin();
    uint32_t start = tool_clocks();
    for (uint16_t i = 0; i < n; ++i)
        for (const char* p = LINE; *p; ++p) {
            Regs r = {};
            r.ax = uint16_t(0x0E00 | uint8_t(*p));
            r.bx = 0x0007;
            r.ds = r.es = seam_ds();
            seam_int(0x10, r);
        }
    uint32_t ms = tool_clocks_ms(tool_clocks() - start);
    tool_clock_end();
    tool_put("lines ");
    tool_put_dec(n);
    tool_put(" ms ");
    tool_put_dec(uint16_t(ms > 65535 ? 65535 : ms));
    tool_put("\r\n");
    return 0;
}

// Output faster than speech, for the DOSBox tests. "FLOOD N" writes N numbered lines
// ("line 17 alpha beta gamma") through the BIOS teletype output (INT 10h AH 0Eh) as
// fast as it can, as every console write on a real DOS does; "FLOOD C" rewrites a status
// row straight in video memory once a second for ten seconds, as a program's clock does.
// With a second argument it then waits for a key.
// Both then wait five seconds for speech to catch up. COM1 carries "{" before and "}"
// after, sent through the BIOS as another program's bytes are.
#include "dos_tool.h"

namespace {

void wait_ticks(uint16_t n) {
    seam_sti();
    uint16_t start = tool_peek16(0x40, 0x6C);
    while (uint16_t(tool_peek16(0x40, 0x6C) - start) < n) {
    }
}

void teletype(const char* s) {
    for (; *s; ++s) tool_int(0x10, uint16_t(0x0E00 | uint8_t(*s)), 0x0007);
}

// n in decimal into p, at least `digits` digits; the end of the text.
char* decimal(char* p, uint16_t n, int digits) {
    char d[6];
    int k = 0;
    do d[k++] = char('0' + n % 10);
    while ((n /= 10) || k < digits);
    while (k) *p++ = d[--k];
    *p = 0;
    return p;
}

void lines(uint16_t n) {
    char text[48] = "line ";
    for (uint16_t i = 1; i <= n; ++i) {
        char* p = decimal(text + 5, i, 1);
        const char tail[] = " alpha beta gamma\r\n";
        for (uint16_t k = 0; k < sizeof tail; ++k) p[k] = tail[k];
        teletype(text);
    }
}

void clock() {
    static char row[] = "Status: ready. Up and Down move, Enter quits. Clock 00:00";
    uint16_t seg = tool_peek8(0x40, 0x49) == 7 ? 0xB000 : 0xB800;
    uint16_t at = uint16_t(tool_peek16(0x40, 0x4A) * 2 * 5); // row 5
    for (uint16_t s = 1; s <= 10; ++s) {
        decimal(row + sizeof row - 3, s, 2);
        for (uint16_t i = 0; row[i]; ++i)
            seam_far_copy({uint16_t(at + i * 2), seg}, seam_far_address(&row[i]), 1);
        wait_ticks(18);
    }
}

} // namespace

int vestrel_main() {
    tool_mark_com1('{');
    wait_ticks(20); // the port set up again after the BIOS's send
    int n = tool_number_arg(0, -1);
    if (n > 0)
        lines(uint16_t(n));
    else
        clock();
    if (seam_argc() > 1) tool_int(0x16, 0x0000); // a key, read as a program waits for one
    wait_ticks(91);
    tool_mark_com1('}');
    return 0;
}

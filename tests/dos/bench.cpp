// The CPU-cost benchmark: counts the turns of a busy loop over a number of timer
// ticks (first argument, 91 by default: 5 seconds), starting at a tick's edge, and
// prints "count N" (in thousands of turns: "count 1234k"). With a second argument K
// the loop also looks at the keyboard every K turns (INT 16h AH 01h), as a program
// that polls it does, reads each waiting key and writes it back through the BIOS
// video services (INT 10h teletype): the typing and screen echo then run as well;
// the keys it read are counted ("keys 12").
#include "dos_tool.h"

namespace {

uint16_t ticks_now() {
    uint16_t t;
    asm volatile("pushw %%es\n\t"
                 "pushw $0x40\n\t"
                 "popw %%es\n\t"
                 "movw %%es:0x6C, %0\n\t"
                 "popw %%es"
                 : "=r"(t));
    return t;
}

uint16_t g_keys;

// A key waiting in the BIOS buffer is read and written back.
void poll_keyboard() {
    Regs r = {};
    r.ax = 0x0100;
    r.ds = r.es = seam_ds();
    seam_int(0x16, r);
    if (r.flags & FLAG_ZF) return;
    r.ax = 0x0000;
    seam_int(0x16, r);
    ++g_keys;
    uint8_t c = lo(r.ax);
    if (c == 0) return;
    r.ax = uint16_t(0x0E00 | c);
    seam_int(0x10, r);
}

} // namespace

int vestrel_main() {
    uint16_t ticks = uint16_t(tool_number_arg(0, 91));
    uint32_t every = uint32_t(tool_number_arg(1, 0));
    seam_sti();
    uint16_t start = ticks_now();
    while (ticks_now() == start) {
    }
    start = ticks_now();
    uint32_t count = 0, until_poll = every;
    while (uint16_t(ticks_now() - start) < ticks) {
        ++count;
        if (every && --until_poll == 0) {
            until_poll = every;
            poll_keyboard();
        }
    }
    tool_put("count ");
    uint32_t k = count / 1000;
    char digits[10];
    int n = 0;
    do digits[n++] = char('0' + k % 10);
    while (k /= 10);
    while (n) tool_write(1, &digits[--n], 1);
    tool_put("k\r\nkeys ");
    tool_put_dec(g_keys);
    tool_put("\r\n");
    return 0;
}

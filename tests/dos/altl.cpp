// How long the hot key Alt+L holds a program: writes a row of 79 characters of text
// (second argument "p": punctuation, each read by name, several hundred bytes for the
// synthesizer, more than the transmit buffer holds), waits until COM1 is quiet, puts
// Alt+L into the BIOS keyboard buffer and times the
// program's next look at the keyboard (INT 16h AH 01h), which Vestrel answers after
// reading the line. Prints "altl us T".
#include "dos_clock.h"

int vestrel_main() {
    seam_sti();
    Regs r = {};
    r.ds = r.es = seam_ds();
    static const char TEXT[] = "Vestrel reads this row of text aloud when Alt+L is pressed. ";
    const char* from = seam_argc() > 0 && seam_argv(0)[0] == 'p' ? ",.;" : TEXT;
    int len = from == TEXT ? int(sizeof TEXT - 1) : 3;
    for (int i = 0; i < 79; ++i) {
        r.ax = uint16_t(0x0E00 | uint8_t(from[i % len]));
        r.bx = 0x0007;
        seam_int(0x10, r);
    }
    tool_drain_com1(3);
    r.ax = 0x0500; // store a key: Alt+L (scan 26h, no character)
    r.cx = 0x2600;
    seam_int(0x16, r);
    tool_clock_begin();
    uint32_t start = tool_clocks();
    r.ax = 0x0100;
    seam_int(0x16, r);
    uint32_t us = tool_clocks_us(tool_clocks() - start);
    tool_clock_end();
    tool_drain_com1(3);
    tool_put("\r\naltl us ");
    tool_put_dec(uint16_t(us > 65535 ? 65535 : us));
    tool_put("\r\n");
    return 0;
}

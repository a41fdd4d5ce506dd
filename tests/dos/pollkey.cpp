// Polls the keyboard as many programs do: INT 16h AH 01h (11h with the argument "e")
// until a key is reported, then reads it with AH 00h (10h). Prints "polling" (the cursor
// stays on that line until the first key), then "key SEEN READ" for each, until Enter
// is read. A resident reader that takes hot keys must never let a
// peek report one, and the read must return the key the peek reported.
#include "dos_tool.h"

int vestrel_main() {
    bool enhanced = seam_argc() > 0 && seam_argv(0)[0] == 'e';
    uint16_t peek = enhanced ? 0x1100 : 0x0100, read = enhanced ? 0x1000 : 0x0000;
    tool_put("polling");
    for (int n = 0; n < 64; ++n) {
        Regs r;
        do r = tool_int(0x16, peek);
        while (r.flags & FLAG_ZF);
        uint16_t seen = r.ax;
        r = tool_int(0x16, read);
        tool_put("\r\nkey ");
        tool_put_hex(seen, 4);
        tool_put(" ");
        tool_put_hex(r.ax, 4);
        if (lo(r.ax) == 13) break;
    }
    tool_put("\r\n");
    return 0;
}

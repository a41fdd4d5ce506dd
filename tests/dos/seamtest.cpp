// A DOS program of the tests that exercises the real-mode seam on its own: console
// output through INT 21h, the serial port through INT 14h, a file read, flags in and
// out of interrupts, ports, far copies and the memory functions (HOOKTEST covers the
// dispatcher). It prints one line per check; its exit code is 40 + its argument count.
#include "dos_tool.h"

// The program's own memory functions (platform/dos/memory.cpp).
extern "C" {
void* memcpy(void*, const void*, size_t);
void* memmove(void*, const void*, size_t);
void* memset(void*, int, size_t);
int memcmp(const void*, const void*, size_t);
}

namespace {

void put_yes(bool ok) {
    tool_put(ok ? " yes" : " NO");
}

void check_entry() {
    uint32_t esp;
    uint16_t ss;
    asm volatile("movl %%esp, %0\n\tmovw %%ss, %1" : "=r"(esp), "=r"(ss));
    tool_put("entry: esp high ");
    tool_put_hex(uint16_t(esp >> 16), 4);
    tool_put(", cs=ds=es=ss=psp");
    put_yes(seam_psp() == seam_ds() && seam_es() == seam_ds() && ss == seam_ds());
    tool_put("\r\nheap: aligned");
    put_yes(seam_heap_start() % 16 == 0);
    tool_put(", room");
    put_yes(seam_heap_end() > seam_heap_start() && seam_heap_end() + 4096 <= 0xFFF0);
    tool_put(", below the stack");
    put_yes(uint32_t(seam_heap_end()) + 4096 <= esp);
    tool_put("\r\n");
}

void check_args() {
    tool_put("args:");
    for (int i = 0; i < seam_argc(); ++i) {
        tool_put(" [");
        tool_put(seam_argv(i));
        tool_put("]");
    }
    tool_put(seam_argv(seam_argc()) ? " extra\r\n" : "\r\n");
}

// The serial port as the synthesizer channel uses it: initialised, then one BIOS
// call per byte.
void check_serial() {
    Regs r = {};
    r.ax = 0x00E3;
    seam_int(0x14, r);
    static const char bytes[] = "\x18\x01"
                                "0sAB\\\r\xff\n";
    uint16_t status = 0;
    for (const char* p = bytes; *p; ++p) {
        r = {};
        r.ax = uint16_t(0x0100 | uint8_t(*p));
        seam_int(0x14, r);
        status |= r.ax & 0x8000;
    }
    tool_put("serial: sent, time-out");
    tool_put(status ? " yes\r\n" : " no\r\n");
}

void check_file() {
    static const char name[] = "DATA.TXT";
    Regs r = tool_dos(0x3D00, 0, 0, seam_far_address(name).off);
    tool_put("file:");
    if (r.flags & FLAG_CF) {
        tool_put(" error ");
        tool_put_hex(r.ax, 2);
        tool_put("\r\n");
        return;
    }
    char buf[64];
    uint16_t h = r.ax;
    r = tool_dos(0x3F00, h, sizeof buf, seam_far_address(buf).off);
    tool_put(" ");
    if (!(r.flags & FLAG_CF)) tool_write(1, buf, r.ax);
    tool_dos(0x3E00, h);
    tool_put("|\r\n");
}

// A software interrupt keeps the caller's interrupt flag whatever the handler does,
// and gives back the handler's flags.
void check_flags() {
    Regs r = {};
    tool_put("interrupt flag:");
    seam_cli();
    put_yes(!seam_irq_enabled());
    r.ax = 0x0000;
    seam_int(0x1A, r);
    put_yes(!seam_irq_enabled());
    seam_sti();
    put_yes(seam_irq_enabled());
    r = {};
    seam_int(0x1A, r);
    put_yes(seam_irq_enabled());
    static const char missing[] = "NOFILE.XYZ";
    r = tool_dos(0x3D00, 0, 0, seam_far_address(missing).off);
    tool_put(", carry out");
    put_yes((r.flags & FLAG_CF) && r.ax == 2);
    r = tool_dos(0x3000);
    tool_put(", carry clear");
    put_yes(!(r.flags & FLAG_CF));
    // The handler sees the caller's registers, segment registers included.
    r = tool_dos(0x3525);
    FarPtr v;
    seam_far_copy(seam_far_address(&v), {0x25 * 4, 0}, 4);
    tool_put(", es:bx out");
    put_yes(r.bx == v.off && r.es == v.seg);
    tool_put("\r\n");
}

void check_ports() {
    tool_put("ports:");
    seam_out(0x3FF, 0x5A);
    tool_put(" ");
    tool_put_hex(seam_in(0x3FF), 2);
    seam_out(0x3FF, 0xA5);
    tool_put(" ");
    tool_put_hex(seam_in(0x3FF), 2);
    tool_put("\r\n");
}

void check_far_copy() {
    static const char text[] = "far";
    char back[4] = {};
    FarPtr video = {0x0F00, 0xB800};
    char cell[8];
    seam_far_copy(seam_far_address(cell), video, sizeof cell);
    seam_far_copy(video, seam_far_address(text), 3);
    seam_far_copy(seam_far_address(back), video, 3);
    seam_far_copy(video, seam_far_address(cell), sizeof cell);
    tool_put("far copy: ");
    tool_put(back);
    FarPtr near = seam_far_address(back);
    tool_put(", near");
    put_yes(seam_near(near.off) == back && near.seg == seam_ds());
    tool_put("\r\n");
}

// Through pointers, so that the program's own memory functions run, not inlined code.
void* (*volatile p_memmove)(void*, const void*, size_t) = memmove;
void* (*volatile p_memcpy)(void*, const void*, size_t) = memcpy;
void* (*volatile p_memset)(void*, int, size_t) = memset;
int (*volatile p_memcmp)(const void*, const void*, size_t) = memcmp;

void check_memory() {
    char a[12] = "abcdefghij";
    p_memmove(a + 2, a, 5);
    bool up = p_memcmp(a, "ababcdehij", 10) == 0;
    char b[12] = "abcdefghij";
    p_memmove(b, b + 3, 5);
    bool down = p_memcmp(b, "defghfghij", 10) == 0;
    char c[8];
    p_memset(c, 'x', 7);
    c[7] = 0;
    char d[8];
    p_memcpy(d, c, 8);
    bool order = p_memcmp("abc", "abd", 3) < 0 && p_memcmp("abd", "abc", 3) > 0 &&
                 p_memcmp("ab\x90", "ab\x10", 3) > 0;
    tool_put("memory: memmove up");
    put_yes(up);
    tool_put(", down");
    put_yes(down);
    tool_put(", memset/memcpy ");
    tool_put(d);
    tool_put(", memcmp");
    put_yes(order);
    tool_put("\r\n");
}

// The interrupt's handler entered directly, as chaining does.
void check_call_handler() {
    static const char text[] = "handler: direct call$";
    FarPtr v;
    seam_far_copy(seam_far_address(&v), {0x21 * 4, 0}, 4);
    Regs r = {};
    r.ax = 0x0900;
    r.dx = seam_far_address(text).off;
    r.ds = r.es = seam_ds();
    seam_call_handler(v, r);
    tool_put("\r\n");
}

} // namespace

int vestrel_main() {
    tool_put("seamtest\r\n");
    check_entry();
    check_args();
    check_serial();
    check_file();
    check_flags();
    check_ports();
    check_far_copy();
    check_memory();
    check_call_handler();
    return 40 + seam_argc();
}

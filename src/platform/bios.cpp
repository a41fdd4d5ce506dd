// BIOS, BIOS data area, keyboard buffer and interrupt-flag operations on the seam.
#include "platform/bios.h"

#include "platform/resident.h"

// The BIOS is reached through the vector table like an INT instruction, so hooks of
// these interrupts (the system's own included) see the call.
int bios_call(int n, BiosRegs& r) {
    if (n < 0x10 || n > 0x1C) return -1;
    return seam_bios_int(uint8_t(n), r);
}

// Keys with an ASCII code are handled by it, the others by their scan code.
int kbd_read_key(uint16_t* code) {
    BiosRegs r{.ax = 0x0000};
    bios_call(0x16, r);
    if (lo(r.ax) != 0) {
        *code = lo(r.ax);
        return 1;
    }
    *code = hi(r.ax);
    return 0;
}

int kbd_peek_key(uint8_t* ascii, uint8_t* scan) {
    BiosRegs r{.ax = 0x0100};
    bios_call(0x16, r);
    if (r.flags & FLAG_ZF) return 0;
    *ascii = lo(r.ax);
    *scan = hi(r.ax);
    return 1;
}

int kbd_flush() {
    int n = 0;
    uint8_t a, s;
    uint16_t code;
    while (kbd_peek_key(&a, &s)) {
        kbd_read_key(&code);
        ++n;
    }
    return n;
}

uint8_t kbd_shift_flags(uint16_t* w) {
    BiosRegs r{.ax = 0x0200};
    bios_call(0x16, r);
    if (w) *w = uint16_t((*w & 0xFF00) | lo(r.ax));
    return lo(r.ax);
}

static FarPtr bda(uint16_t off) {
    return {off, BDA_SEG};
}

// Interrupts are off so that the keyboard interrupt cannot move head or tail between
// the two reads.
int kbd_free_slots() {
    int was = interrupts_off();
    int head = far_peek16(bda(BDA_KBD_HEAD));
    int tail = far_peek16(bda(BDA_KBD_TAIL));
    interrupts_restore(was);
    int d = head - tail;
    if (head <= tail) d += 32;
    return d / 2 - 1;
}

// Puts a key before the first waiting key (front) or after the last one.
int kbd_stuff_key(int front, uint8_t ascii, uint8_t scan) {
    int was = interrupts_off();
    uint16_t head = far_peek16(bda(BDA_KBD_HEAD));
    uint16_t tail = far_peek16(bda(BDA_KBD_TAIL));
    int full = 0;
    if (front) {
        uint16_t nh = uint16_t(head - 2);
        if (nh < BDA_KBD_FIRST) nh = BDA_KBD_END - 2;
        if (nh == tail)
            full = 1;
        else {
            far_poke16(bda(nh), word(scan, ascii));
            far_poke16(bda(BDA_KBD_HEAD), nh);
        }
    } else {
        uint16_t nt = uint16_t(tail + 2);
        if (nt >= BDA_KBD_END) nt = BDA_KBD_FIRST;
        if (nt == head)
            full = 1;
        else {
            far_poke16(bda(tail), word(scan, ascii));
            far_poke16(bda(BDA_KBD_TAIL), nt);
        }
    }
    interrupts_restore(was);
    return full;
}

int interrupts_off() {
    int was = seam_irq_enabled() ? 1 : 0;
    seam_cli();
    return was;
}

int interrupts_on() {
    int was = seam_irq_enabled() ? 1 : 0;
    seam_sti();
    return was;
}

void interrupts_restore(int was) {
    if (was) seam_sti();
}

void far_copy(FarPtr dst, FarPtr src, uint16_t n) {
    seam_far_copy(dst, src, n);
}

FarPtr far_address(const void* p) {
    return seam_far_address(p);
}

// Single values go through a resident scratch pair because the far copy needs a real
// address at both ends; interrupts stay off so a hook cannot reuse it meanwhile.
uint16_t far_peek16(FarPtr p) {
    int was = interrupts_off();
    uint8_t* s = vr().platform.far_scratch;
    far_copy(far_address(s), p, 2);
    uint16_t v = word(s[1], s[0]);
    interrupts_restore(was);
    return v;
}

STARTUP_CODE uint8_t far_peek8(FarPtr p) {
    int was = interrupts_off();
    uint8_t* s = vr().platform.far_scratch;
    far_copy(far_address(s), p, 1);
    uint8_t v = s[0];
    interrupts_restore(was);
    return v;
}

void far_poke16(FarPtr p, uint16_t v) {
    int was = interrupts_off();
    uint8_t* s = vr().platform.far_scratch;
    s[0] = lo(v);
    s[1] = hi(v);
    far_copy(p, far_address(s), 2);
    interrupts_restore(was);
}

void far_poke8(FarPtr p, uint8_t v) {
    int was = interrupts_off();
    uint8_t* s = vr().platform.far_scratch;
    s[0] = v;
    far_copy(p, far_address(s), 1);
    interrupts_restore(was);
}

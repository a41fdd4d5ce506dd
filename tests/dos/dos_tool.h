// What the small DOS programs of the tests share: DOS calls straight through the
// seam (they use nothing of the system above it) and console output.
#pragma once
#include "platform/hw/bda.h"
#include "platform/hw/uart.h"
#include "platform/seam.h"

// Interrupt n with AX..DX, the other registers 0; DS and ES are the program's segment.
inline Regs tool_int(uint8_t n, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r = {};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.ds = r.es = seam_ds();
    seam_int(n, r);
    return r;
}

inline Regs tool_dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    return tool_int(0x21, ax, bx, cx, dx);
}

inline uint16_t tool_len(const char* s) {
    uint16_t n = 0;
    while (s[n]) ++n;
    return n;
}

inline void tool_write(uint16_t handle, const char* s, uint16_t n) {
    tool_dos(0x4000, handle, n, seam_far_address(s).off);
}

inline void tool_put(const char* s) {
    tool_write(1, s, tool_len(s));
}

inline void tool_put_hex(uint16_t v, int digits) {
    char b[4];
    for (int i = digits - 1; i >= 0; --i, v >>= 4) b[i] = "0123456789ABCDEF"[v & 15];
    tool_write(1, b, uint16_t(digits));
}

inline void tool_put_dec(uint16_t v) {
    char b[5];
    int n = 0;
    do b[4 - n++] = char('0' + v % 10);
    while (v /= 10);
    tool_write(1, b + 5 - n, uint16_t(n));
}

inline uint8_t tool_peek8(uint16_t seg, uint16_t off) {
    uint8_t v = 0;
    seam_far_copy(seam_far_address(&v), {off, seg}, 1);
    return v;
}

inline uint16_t tool_peek16(uint16_t seg, uint16_t off) {
    uint16_t v = 0;
    seam_far_copy(seam_far_address(&v), {off, seg}, 2);
    return v;
}

// A decimal argument, or `fallback` when there is none or it is not a number.
inline int tool_number_arg(int i, int fallback) {
    if (i >= seam_argc()) return fallback;
    int v = 0;
    for (const char* p = seam_argv(i); *p; ++p) {
        if (*p < '0' || *p > '9') return fallback;
        v = v * 10 + (*p - '0');
    }
    return v;
}

// Waits until COM1 has sent every byte (the UART's line status bit 6: holding and shift
// registers empty; Vestrel's transmit interrupt keeps them busy while its buffer holds
// bytes) and then `ticks` timer ticks more.
inline void tool_drain_com1(int ticks) {
    uint16_t base = tool_peek16(BDA_SEG, BDA_COM_BASE);
    for (long spins = 0;
         base && !(seam_in(uint16_t(base + UART_LSR)) & UART_LSR_TEMT) && spins < 1000000;
         ++spins) {
    }
    seam_sti();
    uint16_t start = tool_peek16(BDA_SEG, BDA_TICKS);
    while (uint16_t(tool_peek16(BDA_SEG, BDA_TICKS) - start) < ticks) {
    }
}

// A byte straight to COM1 through the BIOS (INT 14h), once what Vestrel queued before has
// gone out: it marks where a tool's part of the synthesizer's bytes begins or ends.
inline void tool_mark_com1(char c) {
    tool_drain_com1(2);
    tool_int(0x14, uint16_t(0x0100 | uint8_t(c)));
}

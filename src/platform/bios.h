// BIOS, BIOS data area, keyboard buffer and interrupt-flag operations, written once on
// the seam. Software interrupts go through the vector table, so the system's own
// keyboard and video calls pass through its own hooks.
#pragma once
#include "platform/hw/bda.h"
#include "platform/seam.h"

// Interrupt n (10h..1Ch only) with AX..DX; 0, or -1 and nothing called for other
// numbers and when the stack has no room for the call (r unchanged).
int bios_call(int n, BiosRegs& r);

// 16h AH 00h: waits for a key. 1 with the ASCII code, or 0 with the scan code (AL 0).
int kbd_read_key(uint16_t* code);
// 16h AH 01h: 0 when no key waits; else 1 with ASCII and scan, the key staying.
int kbd_peek_key(uint8_t* ascii, uint8_t* scan);
// Removes every waiting key; the number removed.
int kbd_flush();
// 16h AH 02h: the shift flags; also replaces the low byte of *w (if given) with them.
uint8_t kbd_shift_flags(uint16_t* w);
// Direct keyboard-buffer work, interrupts disabled around it.
int kbd_free_slots();
int kbd_stuff_key(int front, uint8_t ascii, uint8_t scan); // 0 stored, 1 full

// 1 if interrupts were enabled before, else 0.
int interrupts_off();
int interrupts_on();
// Re-enables interrupts only when `was` (a result of interrupts_off) says they were on.
void interrupts_restore(int was);

void far_copy(FarPtr dst, FarPtr src, uint16_t n);
FarPtr far_address(const void* p);
// One byte or word at any real-mode address (the BIOS data area, another copy's data).
uint8_t far_peek8(FarPtr p);
uint16_t far_peek16(FarPtr p);
void far_poke8(FarPtr p, uint8_t v);
void far_poke16(FarPtr p, uint16_t v);

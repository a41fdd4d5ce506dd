// The platform seam: the only operations that differ between the real DOS program
// (platform/dos/) and the simulated PC of the host build (platform/sim/). Everything
// else, BIOS and DOS calls included, is shared code written on top of these.
#pragma once
#include <stddef.h>
#include <stdint.h>

// A real-mode far address, stored offset first as the in-memory formats require.
struct FarPtr {
    uint16_t off;
    uint16_t seg;
};
static_assert(sizeof(FarPtr) == 4, "far address is two words");

inline bool far_is_null(FarPtr p) {
    return p.off == 0 && p.seg == 0;
}
inline bool far_equal(FarPtr a, FarPtr b) {
    return a.off == b.off && a.seg == b.seg;
}

// Register block for a software interrupt. `flags` goes in as the flags word the
// interrupt pushes and comes back as the flags the handler returned.
struct Regs {
    uint16_t ax, bx, cx, dx, si, di, bp, ds, es, flags;
};

enum : uint16_t {
    FLAG_CF = 0x0001,
    FLAG_ZF = 0x0040,
    FLAG_TF = 0x0100,
    FLAG_IF = 0x0200,
    FLAG_DF = 0x0400,
};

inline uint8_t lo(uint16_t w) {
    return static_cast<uint8_t>(w & 0xFF);
}
inline uint8_t hi(uint16_t w) {
    return static_cast<uint8_t>(w >> 8);
}
inline uint16_t word(uint8_t h, uint8_t l) {
    return static_cast<uint16_t>((h << 8) | l);
}

// The registers of a BIOS service call: AX..DX in and out, the flags out only.
struct BiosRegs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, flags = 0;
};

struct HookRegs;
struct HookBlock;
using HookHandler = void (*)(HookRegs* frame, HookBlock* block);

// Issues interrupt n through the interrupt vector table, as an INT instruction of the
// caller would: the handler's return frame holds r.flags with the caller's IF, and it
// runs with IF and TF clear. On return r holds the handler's registers and flags; the
// caller's IF is restored. Result 0; -1 when the stack has no room left above the
// current stack limit for the call (nothing called, r unchanged).
int seam_int(uint8_t n, Regs& r);

// Interrupt n as seam_int issues it, with AX..DX from r, SI, DI and BP 0, DS = ES = the
// program's data segment and no flags of the caller's but IF; AX..DX and the flags come
// back into r. What a BIOS service needs, without a full register block on the stack
// of the hooks that call it. Results as seam_int.
int seam_bios_int(uint8_t n, BiosRegs& r);

// Enters the interrupt handler at `target` as an INT instruction would with r.flags
// as the flags it pushes (used to chain to a previous handler); results as seam_int.
int seam_call_handler(FarPtr target, Regs& r);

uint8_t seam_in(uint16_t port);
void seam_out(uint16_t port, uint8_t value);

bool seam_irq_enabled();
void seam_cli();
void seam_sti();
// Enables interrupts and halts the processor until one has been served (sti; hlt).
void seam_halt();

void seam_far_copy(FarPtr dst, FarPtr src, uint16_t n);
// A hash of the characters of n text cells (character, attribute) at seg:off, the
// attributes left out: h = h * SEAM_CELLS_FACTOR + character, cell by cell, from 0.
// The screen watch's look, too hot a loop for a copy or a call per cell.
enum : uint32_t { SEAM_CELLS_FACTOR = 0x01000193 };
extern "C" uint32_t seam_cells_hash(uint16_t seg, uint16_t off, uint16_t n);

// The far address of a variable in the program's data segment. Only resident data
// (the Resident record, the heap) has one; anything passed to DOS or the BIOS by
// address must live there.
FarPtr seam_far_address(const void* p);
// The program's data at offset `off` of its data segment.
void* seam_near(uint16_t off);

uint16_t seam_psp();
uint16_t seam_ds();
uint16_t seam_es();

// Far address of the shared hook dispatcher, and of a hook handler of this program.
FarPtr seam_dispatch_entry();
// The keyboard-services hook's entry: the previous handler answers the peeks that need
// nothing of the hook (kbd_call_passes) unless it reports a key, which the dispatcher
// then sees first; the other calls go to the dispatcher.
FarPtr seam_kbd_entry();
// The video services' entry: calls other than character writes go straight to the
// previous handler, writes as video_call_path decides.
FarPtr seam_vid_entry();
FarPtr seam_handler_address(HookHandler h);
// Far address of this program's serial transmit-interrupt handler (not a hook block).
FarPtr seam_serial_entry();
// Far addresses of the handlers the program's own file work puts on DOS's critical-error
// interrupt (24h: the call fails, AL = 3) and on its Ctrl+C interrupt (23h: ignored).
FarPtr seam_critical_fail_entry();
FarPtr seam_break_ignore_entry();

// The program's free data space for start-up allocations: offsets [start, end) of DS.
uint16_t seam_heap_start();
uint16_t seam_heap_end();
// Where the resident part begins in the data segment (paragraph aligned): a copy of it
// from there to the heap in use is a whole resident program.
uint16_t seam_resident_start();

// The program's command line arguments (argv[0] is not included).
int seam_argc();
const char* seam_argv(int i);

// The program the seam starts; its result is the exit code. Vestrel's is the start-up
// sequence, each DOS test tool defines its own.
int vestrel_main();

// Besides these functions each target's folder supplies target.h, which says where the
// running copy's Resident record is (vr(), inline for speed); resident.h includes it.
// It also gives seam_far_byte(seg, off), one byte of any real-mode address read in
// place (inline in real mode), for loops too hot for a far copy per byte.

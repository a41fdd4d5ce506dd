// The machinery the five interrupt hooks share: the 68-byte control block that the
// vector points at (a fixed in-memory format that a later copy reads), the register
// frame a handler gets, installation, detection and chaining.
#pragma once
#include "platform/seam.h"

#include <stddef.h>

enum : uint16_t {
    HOOK_STACK_SIZE = 1600,
    HOOK_SLICE_SIZE = 400,
    HOOK_NESTING_LIMIT = 4,
    HOOK_IDENT_SIZE = 16,
    HOOK_SIGNATURE = 0x5652, // "RV"
    HOOK_SIGNATURE_CHECK = uint16_t(~HOOK_SIGNATURE),
};

struct HookBlock {
    uint8_t entry_nop;  // 0x90
    uint8_t entry_call; // 0x9A, far call to dispatch_target
    FarPtr dispatch_target;
    uint8_t exit_code[2]; // 0xCF 0xCB, never executed
    FarPtr stack_base;
    uint16_t slice_size;
    uint16_t stack_top;
    uint16_t handler_ds;
    uint16_t handler_es;
    FarPtr handler;
    uint16_t owner_psp;
    FarPtr prev_vector;
    uint16_t nesting;
    uint16_t nesting_limit;
    uint16_t signature;
    uint16_t signature_check;
    char ident[HOOK_IDENT_SIZE];
    uint16_t reserved54;
    uint16_t reserved56;
    uint8_t reserved58[4];
    uint8_t reserved62[6];
};
static_assert(sizeof(HookBlock) == 68, "hook block is 68 bytes");
static_assert(offsetof(HookBlock, entry_nop) == 0 && offsetof(HookBlock, entry_call) == 1 &&
                  offsetof(HookBlock, dispatch_target) == 2 &&
                  offsetof(HookBlock, exit_code) == 6 && offsetof(HookBlock, stack_base) == 8 &&
                  offsetof(HookBlock, slice_size) == 12 && offsetof(HookBlock, stack_top) == 14 &&
                  offsetof(HookBlock, handler_ds) == 16 && offsetof(HookBlock, handler_es) == 18 &&
                  offsetof(HookBlock, handler) == 20 && offsetof(HookBlock, owner_psp) == 24 &&
                  offsetof(HookBlock, prev_vector) == 26 && offsetof(HookBlock, nesting) == 30 &&
                  offsetof(HookBlock, nesting_limit) == 32 &&
                  offsetof(HookBlock, signature) == 34 &&
                  offsetof(HookBlock, signature_check) == 36 && offsetof(HookBlock, ident) == 38 &&
                  offsetof(HookBlock, reserved54) == 54 && offsetof(HookBlock, reserved56) == 56 &&
                  offsetof(HookBlock, reserved58) == 58 && offsetof(HookBlock, reserved62) == 62,
              "hook block offsets are fixed");

// The sixth vector, the serial port's transmit interrupt, has no hook block: its
// handler is a few instructions of its own. This record (right after the five blocks,
// so a later copy finds it from the keyboard hook's block) says what was hooked and how
// the port and the PIC were before; it is a fixed format that a later copy reads.
enum : uint16_t {
    SERIAL_HOOK_SIGNATURE = 0x5352, // "RS"
    SERIAL_HOOK_SIGNATURE_CHECK = uint16_t(~SERIAL_HOOK_SIGNATURE),
};
struct SerialHook {
    uint16_t signature;
    uint16_t signature_check;
    uint16_t owner_psp;
    uint8_t vector;             // 0Ch (IRQ 4) or 0Bh (IRQ 3); 0: nothing hooked
    uint8_t irq_bit;            // the IRQ's bit in the PIC's mask register
    uint16_t base;              // the UART's I/O address
    uint8_t ier, mcr, pic_mask; // as they were before installation
    uint8_t reserved;
    FarPtr entry; // what the vector holds while hooked
    FarPtr prev_vector;
};
static_assert(sizeof(SerialHook) == 22 && offsetof(SerialHook, owner_psp) == 4 &&
                  offsetof(SerialHook, vector) == 6 && offsetof(SerialHook, base) == 8 &&
                  offsetof(SerialHook, ier) == 10 && offsetof(SerialHook, entry) == 14 &&
                  offsetof(SerialHook, prev_vector) == 18,
              "serial hook record offsets are fixed");

struct HookRegs {
    uint16_t ax, bx, cx, dx, si, di, ds, es, ss, cs, flags, bp, sp, ip;
};
static_assert(sizeof(HookRegs) == 28, "fourteen words");
static_assert(offsetof(HookRegs, ax) == 0 && offsetof(HookRegs, di) == 10 &&
                  offsetof(HookRegs, ds) == 12 && offsetof(HookRegs, es) == 14 &&
                  offsetof(HookRegs, ss) == 16 && offsetof(HookRegs, cs) == 18 &&
                  offsetof(HookRegs, flags) == 20 && offsetof(HookRegs, bp) == 22 &&
                  offsetof(HookRegs, sp) == 24 && offsetof(HookRegs, ip) == 26,
              "frame words in order");

// The general and segment registers and flags of a frame, as an interrupt handler
// receives them, and back; ss, cs, ip and sp stay with the frame.
inline Regs hook_frame_regs(const HookRegs& f) {
    return Regs{f.ax, f.bx, f.cx, f.dx, f.si, f.di, f.bp, f.ds, f.es, f.flags};
}
inline void hook_frame_take(HookRegs& f, const Regs& r) {
    f.ax = r.ax;
    f.bx = r.bx;
    f.cx = r.cx;
    f.dx = r.dx;
    f.si = r.si;
    f.di = r.di;
    f.bp = r.bp;
    f.ds = r.ds;
    f.es = r.es;
    f.flags = r.flags;
}

int hook_install(int n, HookHandler handler, const char* ident, HookBlock* block, void* stack,
                 uint16_t slice_size, uint16_t nesting_limit);

// Where the copy a block belongs to runs: its data segment (its code and stacks move
// with it), the segment of the memory block that holds it (its PSP, or its own
// upper-memory block), and the dispatcher entry its vector's far call enters, as this
// program has it before any move.
struct HookPlace {
    uint16_t seg;
    uint16_t owner;
    FarPtr entry;
};
HookPlace hook_place_here(FarPtr entry);
// The two halves of hook_install, for a copy that moves before its vectors are set:
// fill the block (in this program's memory, before the copy is taken), then take the
// vector for the block where it ended up.
void hook_fill(HookBlock* block, const HookPlace& at, HookHandler handler, const char* ident,
               void* stack, uint16_t slice_size, uint16_t nesting_limit);
int hook_take_vector(int n, FarPtr block);
int hook_detect(int n, const char* ident, FarPtr* prev_vector, uint16_t* owner_psp);
// Whether the memory at `target` holds an installed hook block with this ident (its
// signature, check word and ident), wherever it is and whatever points at it.
bool hook_block_carries(FarPtr target, const char* ident);
int hook_chain(FarPtr* prev_vector, HookRegs* frame);

// The first thing every hook handler asks: until start-up has finished, a hook only
// passes the interrupt on (done here), and the handler returns at once when told so.
bool hook_held_back(HookRegs* frame, HookBlock* block);
// Start-up says here when it has finished (and, when DOS refused to keep the program,
// that the hooks' work stops again).
void hook_set_live(bool live);

// DOS services (interrupt 21h) on the seam.
#include "platform/dos.h"

#include "platform/bios.h"
#include "platform/hw/mcb.h"
#include "platform/resident.h"

// The block goes to the interrupt as it is: a copy of it would cost the stack of every
// hook that reaches DOS (the settings dialogue's file calls) twenty bytes more.
using DosRegs = Regs;

// Clears the flags (the direction flag included) and issues 21h through the vector
// table with the block; every register comes back. 0 when DOS returned with carry
// clear, else the DOS error code (AX); -1 when the stack had no room for the call.
static int dos_call(DosRegs& r) {
    r.flags = 0;
    if (seam_int(0x21, r) != 0) return -1; // no room on the stack: nothing called
    return (r.flags & FLAG_CF) ? r.ax : 0;
}

static DosRegs dos_regs(uint16_t ax) {
    DosRegs r{};
    r.ax = ax;
    r.ds = r.es = seam_ds();
    return r;
}

STARTUP_CODE int get_vector(int n, FarPtr* out) {
    if (n < 0 || n > 255) return 1;
    DosRegs r = dos_regs(uint16_t(0x3500 | n));
    dos_call(r);
    *out = {r.bx, r.es};
    return 0;
}

STARTUP_CODE int set_vector(int n, FarPtr p) {
    if (n < 0 || n > 255) return 1;
    DosRegs r = dos_regs(uint16_t(0x2500 | n));
    r.ds = p.seg;
    r.dx = p.off;
    dos_call(r);
    return 0;
}

STARTUP_CODE FarPtr dos_indos_address() {
    DosRegs r = dos_regs(0x3400);
    dos_call(r);
    return {r.bx, r.es};
}

// The list of lists (function 52h) holds the first MCB's segment in the word before it.
STARTUP_CODE uint16_t dos_first_mcb() {
    DosRegs r = dos_regs(0x5200);
    dos_call(r);
    return far_peek16({uint16_t(r.bx - 2), r.es});
}

// DOS reads a name by address, so it must be resident: the caller's text is copied
// into the scratch area (unless it already is there). Too long a name is no valid path.
static int name_to_scratch(const char* name) {
    char* s = vr().platform.io_scratch;
    if (name == s) return 0;
    for (uint16_t i = 0; i < IO_SCRATCH_SIZE; ++i) {
        s[i] = name[i];
        if (name[i] == 0) return 0;
    }
    s[0] = 0;
    return 3; // path not found
}

static int open_like(uint16_t ax, uint16_t cx, const char* name, int* handle) {
    *handle = -1;
    if (int e = name_to_scratch(name)) return e;
    DosRegs r = dos_regs(ax);
    r.cx = cx;
    r.dx = far_address(vr().platform.io_scratch).off;
    int e = dos_call(r);
    if (e == 0) *handle = r.ax;
    return e;
}

STARTUP_CODE int dos_open_resident(const char* name, int mode, int* handle) {
    *handle = -1;
    DosRegs r = dos_regs(uint16_t(0x3D00 | (mode & 0xFF)));
    r.dx = far_address(name).off;
    int e = dos_call(r);
    if (e == 0) *handle = r.ax;
    return e;
}

int dos_create(const char* name, int* handle) {
    return open_like(0x3C00, 0, name, handle);
}

int dos_open(const char* name, int mode, int* handle) {
    return open_like(uint16_t(0x3D00 | (mode & 0xFF)), 0, name, handle);
}

static int transfer(uint16_t ax, int handle, const void* buf, uint16_t count, uint16_t* count_out) {
    DosRegs r = dos_regs(ax);
    FarPtr b = far_address(buf);
    r.bx = uint16_t(handle);
    r.cx = count;
    r.dx = b.off;
    r.ds = b.seg;
    int e = dos_call(r);
    if (count_out) *count_out = r.ax;
    return e;
}

int dos_read(int handle, void* buf, uint16_t count, uint16_t* count_out) {
    return transfer(0x3F00, handle, buf, count, count_out);
}

int dos_write(int handle, const void* buf, uint16_t count, uint16_t* count_out) {
    return transfer(0x4000, handle, buf, count, count_out);
}

int dos_close(int handle) {
    DosRegs r = dos_regs(0x3E00);
    r.bx = uint16_t(handle);
    return dos_call(r);
}

enum : uint16_t { IOCTL_IS_DEVICE = 0x80 };

int dos_is_device(int handle) {
    DosRegs r = dos_regs(0x4400);
    r.bx = uint16_t(handle);
    if (dos_call(r)) return -1;
    return (r.dx & IOCTL_IS_DEVICE) ? 1 : 0;
}

int dos_create_unique(int* handle) {
    return open_like(0x5A00, 0, vr().platform.io_scratch, handle); // the folder is there
}

int dos_delete(const char* name) {
    DosRegs r = dos_regs(0x4100);
    r.dx = far_address(name).off;
    return dos_call(r);
}

int dos_rename(const char* from, const char* to) {
    DosRegs r = dos_regs(0x5600);
    r.dx = far_address(from).off;
    r.di = far_address(to).off;
    return dos_call(r);
}

enum : uint8_t { INT_BREAK = 0x23, INT_CRITICAL = 0x24 };

// One register block for all the calls of the file work's set-up and end: these run in
// the timer and idle hooks, whose stack has no room for a block per call.
static void put_vector(DosRegs& r, uint8_t n, FarPtr to) {
    r.ax = uint16_t(0x2500 | n);
    r.ds = to.seg;
    r.dx = to.off;
    dos_call(r);
}

static void swap_vector(DosRegs& r, uint8_t n, FarPtr* saved, FarPtr to) {
    r.ax = uint16_t(0x3500 | n);
    dos_call(r);
    *saved = {r.bx, r.es};
    put_vector(r, n, to);
}

// The PSP is made afresh each time: no handle stays open from one piece of work to the
// next, and DOS finds its handle table through the pointer at 34h.
void dos_file_work_begin() {
    FileWorkSaved& w = vr().platform.file_work;
    FarPtr room = far_address(vr().platform.own_psp);
    uint16_t seg = uint16_t(room.seg + (room.off + 15) / 16);
    uint8_t* psp = vr().platform.own_psp + ((16 - room.off % 16) % 16);
    for (uint16_t i = 0; i < OWN_PSP_SIZE; ++i) psp[i] = 0;
    psp[0x00] = 0xCD; // INT 20h
    psp[0x01] = 0x20;
    for (int i = 0; i < 20; ++i) psp[0x18 + i] = 0xFF;       // no handle open
    psp[0x16] = uint8_t(seg), psp[0x17] = uint8_t(seg >> 8); // its own parent
    psp[0x32] = 20;
    psp[0x34] = 0x18;
    psp[0x36] = uint8_t(seg), psp[0x37] = uint8_t(seg >> 8);
    DosRegs r = dos_regs(0x5100);
    dos_call(r);
    w.psp = r.bx;
    r.ax = 0x5000;
    r.bx = seg;
    dos_call(r);
    r.ax = 0x3300;
    dos_call(r);
    w.break_check = lo(r.dx);
    r.ax = 0x3301; // DL 0: no break checks
    r.dx = 0;
    dos_call(r);
    swap_vector(r, INT_BREAK, &w.break_vector, seam_break_ignore_entry());
    swap_vector(r, INT_CRITICAL, &w.critical_vector, seam_critical_fail_entry());
}

void dos_file_work_end() {
    const FileWorkSaved& w = vr().platform.file_work;
    DosRegs r = dos_regs(0x3301);
    r.dx = w.break_check;
    dos_call(r);
    r.ax = 0x5000;
    r.bx = w.psp;
    dos_call(r);
    put_vector(r, INT_CRITICAL, w.critical_vector);
    put_vector(r, INT_BREAK, w.break_vector);
}

STARTUP_CODE static int dos_free_block(uint16_t seg) {
    DosRegs r = dos_regs(0x4900);
    r.es = seg;
    return dos_call(r);
}

enum : uint16_t {
    PSP_SIGNATURE = 0x20CD, // INT 20h, a program segment prefix's first word
    STRATEGY_HIGH_FIRST = 0x80,
};

// The environment goes first; the program block only when that worked, so a failure
// leaves the copy whole. A copy in upper memory has no environment: its block starts
// with its code, never with a PSP's INT 20h.
STARTUP_CODE int free_program_memory(uint16_t owner) {
    if (far_peek16({0x0000, owner}) == PSP_SIGNATURE) {
        uint16_t env = far_peek16({0x002C, owner});
        if (int e = dos_free_block(env)) return e;
    }
    return dos_free_block(owner);
}

STARTUP_CODE static uint16_t dos_get(uint16_t ax) {
    DosRegs r = dos_regs(ax);
    return dos_call(r) ? 0xFFFF : r.ax;
}

STARTUP_CODE static void dos_set(uint16_t ax, uint16_t bx) {
    DosRegs r = dos_regs(ax);
    r.bx = bx;
    dos_call(r);
}

STARTUP_CODE uint16_t dos_alloc_upper(uint16_t paras) {
    uint16_t strategy = dos_get(0x5800);
    uint16_t linked = dos_get(0x5802);
    if (strategy == 0xFFFF || linked == 0xFFFF) return 0;
    DosRegs r = dos_regs(0x5803);
    r.bx = 1;
    if (dos_call(r)) return 0; // no upper memory to link
    dos_set(0x5801, STRATEGY_HIGH_FIRST);
    r = dos_regs(0x4800);
    r.bx = paras;
    uint16_t seg = dos_call(r) ? 0 : r.ax;
    dos_set(0x5801, strategy);
    dos_set(0x5803, lo(linked));
    if (seg && seg < DOS_UPPER_MEMORY_SEG) { // high-first falls back to low memory
        dos_free_block(seg);
        seg = 0;
    }
    return seg;
}

STARTUP_CODE uint16_t dos_link_upper(uint16_t on) {
    uint16_t was = dos_get(0x5802);
    if (was == 0xFFFF) return was;
    dos_set(0x5803, on);
    return lo(was);
}

STARTUP_CODE void dos_own_block(uint16_t seg) {
    STARTUP_DATA static const char NAME[8] = {'V', 'E', 'S', 'T', 'R', 'E', 'L', 0};
    uint16_t mcb = uint16_t(seg - 1);
    far_poke16({MCB_OWNER, mcb}, seg);
    for (uint16_t i = 0; i < sizeof(Mcb::name); ++i)
        far_poke8({uint16_t(MCB_NAME + i), mcb}, uint8_t(NAME[i]));
}

// Everything from the PSP up to the paragraph past the heap in use stays resident.
STARTUP_CODE uint16_t resident_paragraphs() {
    uint16_t brk = vr().platform.heap_break;
    uint32_t top;
    if (brk)
        top = uint32_t(seam_ds()) + (uint32_t(brk) + 15) / 16;
    else
        top = far_peek16({0x0002, seam_psp()});
    return uint16_t(top - seam_psp());
}

STARTUP_CODE void go_resident(int code) {
    DosRegs r = dos_regs(uint16_t(0x3100 | (code & 0xFF)));
    r.dx = resident_paragraphs();
    dos_call(r);
}

STARTUP_CODE void dos_exit(int code) {
    DosRegs r = dos_regs(uint16_t(0x4C00 | (code & 0xFF)));
    for (;;) dos_call(r); // DOS does not come back from 4Ch
}

// The platform seam on the simulated PC.
#include "platform/resident.h"
#include "platform/sim/sim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

// The program's stack is the simulated one (the handlers' own frames live on the
// host's): a call is refused as the real seam refuses it, when SS:SP has too little
// room above the stack limit.
int seam_call_handler(FarPtr target, Regs& r) {
    if (!sim::stack_has_room()) return -1;
    sim::call_target(target, r);
    return 0;
}

int seam_bios_int(uint8_t n, BiosRegs& r) {
    // Every field named: a zeroed whole is a memset call under AddressSanitizer.
    const uint16_t ds = seam_ds();
    Regs x{.ax = r.ax,
           .bx = r.bx,
           .cx = r.cx,
           .dx = r.dx,
           .si = 0,
           .di = 0,
           .bp = 0,
           .ds = ds,
           .es = ds,
           .flags = 0};
    if (seam_int(n, x) != 0) return -1;
    r.ax = x.ax;
    r.bx = x.bx;
    r.cx = x.cx;
    r.dx = x.dx;
    r.flags = x.flags;
    return 0;
}

int seam_int(uint8_t n, Regs& r) {
    if (!sim::stack_has_room()) return -1;
    sim::interrupt(n, r);
    return 0;
}

uint8_t seam_in(uint16_t port) {
    return sim::port_in(port);
}
void seam_out(uint16_t port, uint8_t value) {
    sim::port_out(port, value);
}

bool seam_irq_enabled() {
    return sim::irq_enabled();
}
void seam_cli() {
    sim::set_irq(false);
}
void seam_sti() {
    sim::set_irq(true);
}

namespace {
sim::FarCopyWatch g_far_copy_watch;
}
void sim::watch_far_copies(FarCopyWatch w) {
    g_far_copy_watch = std::move(w);
}

void seam_far_copy(FarPtr dst, FarPtr src, uint16_t n) {
    if (g_far_copy_watch) g_far_copy_watch(dst, src, n);
    uint8_t* m = sim::mem();
    // The destination, in the two pieces its offset may wrap into.
    uint32_t first = std::min<uint32_t>(n, 0x10000u - dst.off);
    sim::note_write(sim::linear(dst), first);
    sim::note_write(sim::linear({0, dst.seg}), n - first);
    // Byte by byte, as a forward string move would, so overlapping copies behave alike.
    for (uint16_t i = 0; i < n; ++i)
        m[sim::linear({uint16_t(dst.off + i), dst.seg})] =
            m[sim::linear({uint16_t(src.off + i), src.seg})];
}

extern "C" uint32_t seam_cells_hash(uint16_t seg, uint16_t off, uint16_t n) {
    uint32_t h = 0;
    for (uint16_t i = 0; i < n; ++i)
        h = h * SEAM_CELLS_FACTOR + seam_far_byte(seg, uint16_t(off + 2 * i));
    return h;
}

uint8_t seam_far_byte(uint16_t seg, uint16_t off) {
    return sim::mem()[sim::linear({off, seg})];
}

FarPtr seam_far_address(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    uint16_t ds = sim::current_ds();
    long off = long(b - sim::mem()) - long(ds) * 16;
    if (b < sim::mem() || off < 0 || off > 0xFFFF) {
        std::fprintf(stderr, "sim: far address of data outside the program's segment\n");
        std::abort();
    }
    return {uint16_t(off), ds};
}

void* seam_near(uint16_t off) {
    return &sim::mem()[sim::linear({off, sim::current_ds()})];
}

uint16_t seam_psp() {
    return sim::current_ds();
} // tiny model: PSP = DS
uint16_t seam_ds() {
    return sim::current_ds();
}
uint16_t seam_es() {
    return sim::current_ds();
}

// Native code has no segment of its own; handlers are numbered in a code segment
// that holds nothing else, the same for every copy as the real program's code is.
enum : uint16_t {
    SIM_CODE_SEG = 0xF100,
    SIM_DISPATCH_OFF = 0x0010,
    SIM_KBD_ENTRY_OFF = 0x0020,
    SIM_VID_ENTRY_OFF = 0x0030,
};
static std::vector<HookHandler>& handlers() {
    static std::vector<HookHandler> h;
    return h;
}

FarPtr seam_dispatch_entry() {
    return {SIM_DISPATCH_OFF, SIM_CODE_SEG};
}

// The simulated dispatcher models the keyboard and video services' own entries too
// (sim_hooks.cpp).
FarPtr seam_kbd_entry() {
    return {SIM_KBD_ENTRY_OFF, SIM_CODE_SEG};
}

FarPtr seam_vid_entry() {
    return {SIM_VID_ENTRY_OFF, SIM_CODE_SEG};
}

// The file work's own handlers, in a code segment that holds nothing else; placed
// afresh each time, as a reset clears the machine's code.
enum : uint16_t { SIM_FILE_GUARD_SEG = 0xF300 };

FarPtr seam_critical_fail_entry() {
    FarPtr at = {0x0000, SIM_FILE_GUARD_SEG};
    sim::place_code(at, [](Regs& r) { r.ax = word(hi(r.ax), 3); });
    return at;
}

FarPtr seam_break_ignore_entry() {
    FarPtr at = {0x0010, SIM_FILE_GUARD_SEG};
    sim::place_code(at, [](Regs&) {});
    return at;
}

FarPtr seam_handler_address(HookHandler h) {
    auto& hs = handlers();
    for (size_t i = 0; i < hs.size(); ++i)
        if (hs[i] == h) return {uint16_t(0x100 + i * 4), SIM_CODE_SEG};
    hs.push_back(h);
    return {uint16_t(0x100 + (hs.size() - 1) * 4), SIM_CODE_SEG};
}

namespace sim {
HookHandler handler_at(FarPtr p) {
    auto& hs = handlers();
    if (p.seg != SIM_CODE_SEG || p.off < 0x100 || (p.off - 0x100) % 4) return nullptr;
    size_t i = size_t(p.off - 0x100) / 4;
    return i < hs.size() ? hs[i] : nullptr;
}
} // namespace sim

uint16_t seam_heap_start() {
    return uint16_t((sim::RESIDENT_OFF + sizeof(Resident) + 15) & ~15u);
}
uint16_t seam_resident_start() {
    return 0x0100;
}

uint16_t seam_heap_end() {
    uint16_t limit = sim::config().heap_limit;
    return limit ? limit : 0xFF00; // the top of the segment holds the start-up stack
}

int seam_argc() {
    return sim::program_argc();
}
const char* seam_argv(int i) {
    return sim::program_argv(i);
}

// A DOS program of the tests: the hook framework and the real-mode dispatcher on the
// emulated processor. It hooks the spare interrupts 60h..62h with the framework (its
// handlers only record and change what they are given), issues interrupts through
// probe.S with every register set, and checks what the interrupted code sees again:
// the fifth nested entry dismissed untouched, the slices of nested calls, the frame
// and its write-back, chaining, detection, installation refused for 256, the full
// 32-bit registers, the bytes used on the interrupted stack, the stack limit, and the
// keyboard and video services' own entries deciding the unit tests' cases.
// It prints a line for each failed check and ends with "N passed, M failed".
#include "../../kbd_fast_cases.h"
#include "../../vid_fast_cases.h"
#include "../dos_tool.h"
#include "probe.h"
#include "probe_offsets_values.h"
#include "hooks/dispatch_frame.h"
#include "hooks/hook_framework.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/resident.h"

extern "C" {
// The stack checks' limit in the Resident record (seam_dos.cpp names it).
extern uint16_t dos_stack_limit;
}

// probe_offsets.h, which probe.S includes, as the records say.
#define PROBE_OFFSET_CHECK(name, value)                                                            \
    static_assert(probe_offsets::name == (value), "probe_offsets.h: " #name " differs from C++");
PROBE_ASM_OFFSETS(PROBE_OFFSET_CHECK)

namespace {

// The flags a test can set and read back (TF left out: it would trap).
constexpr uint16_t FLAGS_SEEN = 0x0FD5;
// Bytes the dispatcher may use on the interrupted stack, the interrupt's own 6 included.
constexpr uint16_t INTERRUPTED_USE = sizeof(InterruptFrame) + sizeof(DispatchSlots);
// What the video entry alone takes there while the BIOS writes for it, the interrupt's
// own 6 included: the block's far call and the flags and far call of its own call of
// the BIOS.
constexpr uint16_t VIDEO_FAST_USE = sizeof(InterruptFrame) + 10;
constexpr uint16_t FILL = 256;
// Two fill patterns, so that a byte written with the value of one is seen by the other.
constexpr uint8_t PATTERNS[] = {0xA5, 0x5A};

const char IDENT60[HOOK_IDENT_SIZE] = "QZ.VORAN.00 T60";
const char IDENT61[HOOK_IDENT_SIZE] = "QZ.VORAN.00 T61";
const char IDENT62[HOOK_IDENT_SIZE] = "QZ.VORAN.00 T62";
const char IDENT64[HOOK_IDENT_SIZE] = "QZ.VORAN.00 T64";
const char IDENT65[HOOK_IDENT_SIZE] = "QZ.VORAN.00 T65";

int g_passed, g_failed;

HookBlock g_blk60, g_blk61, g_blk62;
uint8_t g_stack60[HOOK_STACK_SIZE], g_stack61[HOOK_STACK_SIZE], g_stack62[HOOK_STACK_SIZE];
uint8_t g_stack64[HOOK_STACK_SIZE], g_stack65[HOOK_STACK_SIZE];
FarPtr g_saved_vectors[6];

enum Mode : uint16_t {
    M_QUIET,
    M_NEST,
    M_SEE,
    M_WRITE,
    M_SKIP,
    M_MOVE_SP,
    M_CLOBBER,
    M_WAIT,
    M_LIMIT
};
volatile uint16_t g_mode;
uint16_t g_calls;

struct Seen {
    uint16_t nesting, stack_top, sp, limit;
};
Seen g_seen[6];
ProbeRegs g_nest_in, g_nest_out[6];

struct Env {
    uint32_t esp;
    uint16_t ds, es, ss, flags;
};
HookRegs g_frame;
Env g_env;
uint16_t g_frame_below_top; // how far below the slice's top the handler found its frame

struct LimitSeen {
    int refused_int, refused_calls, refused_chain, frame_kept, issued_int, issued_calls;
    uint16_t issued_ax;
};
LimitSeen g_limit;

struct ChainSeen {
    uint16_t if_before;
    int result, if_after;
    HookRegs before, after;
};
ChainSeen g_chain;

void put(const char* s) {
    tool_put(s);
}

void check(bool ok, const char* what) {
    if (ok) {
        ++g_passed;
        return;
    }
    ++g_failed;
    put("FAIL ");
    put(what);
    put("\r\n");
}

uint16_t sp_now() {
    uint32_t esp;
    asm volatile("movl %%esp, %0" : "=r"(esp));
    return uint16_t(esp);
}

Env env_now() {
    Env e;
    asm volatile("movl %%esp, %0" : "=r"(e.esp));
    asm volatile("movw %%ds, %0\n\tmovw %%es, %1\n\tmovw %%ss, %2"
                 : "=r"(e.ds), "=r"(e.es), "=r"(e.ss));
    asm volatile("pushfw\n\tpopw %0" : "=r"(e.flags));
    return e;
}

uint16_t cs_now() {
    uint16_t v;
    asm("movw %%cs, %0" : "=r"(v));
    return v;
}

FarPtr code_address(void (*f)()) {
    return {uint16_t(uintptr_t(f)), cs_now()};
}

bool bytes_equal(const void* a, const void* b, unsigned n) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (unsigned i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// Every register at once: upper halves, segments and flags of the interrupted code.
bool same_registers(const ProbeRegs& a, const ProbeRegs& b) {
    return a.eax == b.eax && a.ebx == b.ebx && a.ecx == b.ecx && a.edx == b.edx && a.esi == b.esi &&
           a.edi == b.edi && a.ebp == b.ebp && a.ds == b.ds && a.es == b.es && a.fs == b.fs &&
           a.gs == b.gs && (a.flags & FLAGS_SEEN) == (b.flags & FLAGS_SEEN);
}

// What an interrupted program loads before its INT: every byte distinct, upper halves
// set, DF and the arithmetic flags set, interrupts off (so that no hardware interrupt
// writes below its SP while the probe measures).
ProbeRegs probe_input(uint16_t flags, uint16_t fill = 0, uint8_t pattern = 0) {
    ProbeRegs in = {};
    in.eax = 0xA1B2C3D4;
    in.ebx = 0xB1C2D3E4;
    in.ecx = 0xC1D2E3F4;
    in.edx = 0xD1E2F304;
    in.esi = 0xE1F20314;
    in.edi = 0xF1021324;
    in.ebp = 0x01122334;
    in.esp = 0x5EAD0000;
    in.ds = 0x1357;
    in.es = 0x2468;
    in.fs = 0x369C;
    in.gs = 0x48AE;
    in.flags = flags;
    in.fill = fill;
    in.pattern = pattern;
    return in;
}

// The slice a call at `level` runs on, as offsets in the stack's segment.
uint16_t slice_low(const uint8_t* stack, int level) {
    return uint16_t(far_address(stack).off + (level - 1) * HOOK_SLICE_SIZE);
}

void wait_ticks(uint16_t n) {
    uint16_t t0 = tool_peek16(BDA_SEG, BDA_TICKS);
    while (uint16_t(tool_peek16(BDA_SEG, BDA_TICKS) - t0) < n) {
    }
}

// Stands for a handler that changes the interrupted code's upper register halves and
// FS/GS; the dispatcher must put them back.
void clobber_registers() {
    asm volatile("movl $0x7E577E57, %%eax\n\t"
                 "movl %%eax, %%ebx\n\t"
                 "movl %%eax, %%ecx\n\t"
                 "movl %%eax, %%edx\n\t"
                 "movl %%eax, %%esi\n\t"
                 "movl %%eax, %%edi\n\t"
                 "movw %%ax, %%fs\n\t"
                 "movw %%ax, %%gs"
                 :
                 :
                 : "eax", "ebx", "ecx", "edx", "esi", "edi", "memory");
}

// Inside a handler: a stack limit above SP makes the seam refuse interrupts and
// chaining; at the real limit both go through.
void limit_checks(HookRegs* f) {
    uint16_t limit = dos_stack_limit;
    FarPtr target = code_address(fake_prev);
    uint16_t calls = prev_seen.calls;
    Regs r = {};
    r.ax = 0x0101;
    dos_stack_limit = sp_now();
    g_limit.refused_int = seam_int(0x63, r);
    HookRegs before = *f;
    g_limit.refused_chain = hook_chain(&target, f);
    g_limit.refused_calls = prev_seen.calls - calls;
    g_limit.frame_kept = bytes_equal(&before, f, sizeof before);
    dos_stack_limit = limit;
    r.ax = 0x0101;
    g_limit.issued_int = seam_int(0x63, r);
    g_limit.issued_calls = prev_seen.calls - calls;
    g_limit.issued_ax = r.ax;
}

void handler60(HookRegs* f, HookBlock* b) {
    uint16_t level = b->nesting;
    ++g_calls;
    if (level < 6) g_seen[level] = {b->nesting, b->stack_top, sp_now(), dos_stack_limit};
    switch (g_mode) {
    case M_QUIET: break;
    case M_NEST:
        if (level <= HOOK_NESTING_LIMIT) probe_int(0x60, &g_nest_in, &g_nest_out[level]);
        break;
    case M_SEE:
        g_frame = *f;
        g_env = env_now();
        g_frame_below_top = uint16_t(b->stack_top - far_address(f).off);
        break;
    case M_WRITE:
        f->ax = 0;
        f->bx = 0x1111;
        f->cx = 0x2222;
        f->dx = 0x3333;
        f->si = 0x4444;
        f->di = 0x5555;
        f->bp = 0x6666;
        f->ds = 0x7777;
        f->es = 0x8888;
        f->flags |= FLAG_ZF | FLAG_CF;
        break;
    case M_SKIP: f->ip = uint16_t(f->ip + 6); break;
    case M_MOVE_SP: f->sp = uint16_t(f->sp - 2); break;
    case M_CLOBBER: clobber_registers(); break;
    case M_WAIT:
        seam_sti();
        wait_ticks(2);
        seam_cli();
        break;
    case M_LIMIT: limit_checks(f); break;
    }
}

void handler61(HookRegs* f, HookBlock* b) {
    if (g_chain.if_before)
        seam_sti();
    else
        seam_cli();
    g_chain.before = *f;
    g_chain.result = hook_chain(&b->prev_vector, f);
    g_chain.if_after = seam_irq_enabled();
    g_chain.after = *f;
    seam_cli();
}

void handler62(HookRegs*, HookBlock*) {}

// A quiet call probed with a filled stack: the lowest byte it changed below SP.
uint16_t interrupted_depth(uint8_t n, uint16_t mode) {
    uint16_t deepest = 0;
    for (uint8_t pattern : PATTERNS) {
        ProbeRegs in = probe_input(0x0CD7, FILL, pattern), out;
        g_mode = mode;
        probe_int(n, &in, &out);
        if (out.depth > deepest) deepest = out.depth;
    }
    g_mode = M_QUIET;
    return deepest;
}

// ESP right after the INT is what it was at the INT, upper half included.
bool esp_kept(const ProbeRegs& in, const ProbeRegs& out) {
    return out.esp == ((in.esp & 0xFFFF0000) | out.sp_int);
}

void test_nesting() {
    put("case nesting\r\n");
    g_nest_in = probe_input(0x0CD7);
    ProbeRegs in = probe_input(0x0CD7, FILL, 0xA5), out;
    g_mode = M_NEST;
    g_calls = 0;
    probe_int(0x60, &in, &out);
    g_mode = M_QUIET;
    check(g_calls == 4, "nesting: four handler calls, the fifth entry dismissed");
    check(same_registers(g_nest_out[4], g_nest_in) && esp_kept(g_nest_in, g_nest_out[4]) &&
              g_nest_out[4].marker == 1,
          "nesting: the fifth entry returns at once with every register and the flags");
    bool inner = true;
    for (int level = 1; level <= 3; ++level)
        inner = inner && same_registers(g_nest_out[level], g_nest_in) &&
                esp_kept(g_nest_in, g_nest_out[level]);
    check(inner, "nesting: the inner calls keep every register");
    check(same_registers(out, in) && esp_kept(in, out),
          "nesting: the outer call keeps every register");
    bool tops = true, sps = true, limits = true;
    for (int level = 1; level <= 4; ++level) {
        uint16_t low = slice_low(g_stack60, level);
        tops = tops && g_seen[level].stack_top == low + HOOK_SLICE_SIZE &&
               g_seen[level].nesting == level;
        uint16_t limit = uint16_t(low + DISPATCH_LIMIT_ABOVE_SLICE);
        sps = sps && g_seen[level].sp > limit && g_seen[level].sp < low + HOOK_SLICE_SIZE;
        limits = limits && g_seen[level].limit == limit;
    }
    check(tops, "nesting: stack tops at base + 400, + 800, + 1200, + 1600");
    check(sps, "nesting: each level's handler runs on its own slice");
    check(limits, "nesting: the stack limit is each slice's low end + 6");
    check(g_blk60.nesting == 0 && g_blk60.stack_top == g_blk60.stack_base.off,
          "nesting: back to nesting 0 and the stack top at the base");
    check(dos_stack_limit == 0, "nesting: the stack limit restored afterwards");
    check(out.depth == INTERRUPTED_USE, "nesting: 28 bytes used beyond the interrupt's 6");
}

// A call that finds the nesting limit reached returns at once, untouched.
void test_dismissal() {
    put("case dismissal\r\n");
    g_calls = 0;
    g_blk60.nesting = HOOK_NESTING_LIMIT;
    bool kept = true, stack = true;
    static constexpr uint16_t flag_words[] = {0x0CD7, 0x0002, 0x08C3};
    for (uint16_t flags : flag_words) {
        for (uint8_t pattern : PATTERNS) {
            ProbeRegs in = probe_input(flags, FILL, pattern), out;
            probe_int(0x60, &in, &out);
            kept = kept && same_registers(out, in) && esp_kept(in, out) && out.marker == 1;
            stack = stack && out.depth <= INTERRUPTED_USE;
        }
    }
    check(kept, "dismissal: every register, ESP and the flags kept");
    check(stack, "dismissal: at most 28 bytes used beyond the interrupt's 6");
    check(g_calls == 0, "dismissal: the handler is not called");
    check(g_blk60.nesting == HOOK_NESTING_LIMIT && g_blk60.stack_top == g_blk60.stack_base.off,
          "dismissal: nesting and stack top untouched");
    g_blk60.nesting = 0;
}

// The frame holds the interrupted code's registers and return frame; the handler runs
// on the slice with the block's segments, DF clear and interrupts as at entry.
void test_frame() {
    put("case frame\r\n");
    static constexpr uint16_t flag_words[] = {0x0CD7, 0x0202};
    for (uint16_t flags : flag_words) {
        ProbeRegs in = probe_input(flags), out;
        g_mode = M_SEE;
        probe_int(0x60, &in, &out);
        g_mode = M_QUIET;
        const HookRegs& f = g_frame;
        check(f.ax == uint16_t(in.eax) && f.bx == uint16_t(in.ebx) && f.cx == uint16_t(in.ecx) &&
                  f.dx == uint16_t(in.edx) && f.si == uint16_t(in.esi) &&
                  f.di == uint16_t(in.edi) && f.bp == uint16_t(in.ebp),
              "frame: general registers");
        check(f.ds == in.ds && f.es == in.es && f.ss == out.ss, "frame: segment registers");
        check(f.cs == cs_now() && f.ip == uint16_t(uintptr_t(probe_next)),
              "frame: cs:ip of the instruction after the INT");
        check((f.flags & FLAGS_SEEN) == (flags & FLAGS_SEEN), "frame: the interrupted flags");
        check(f.sp == uint16_t(out.sp_int - 6), "frame: sp is the return frame's address");
        check(g_frame_below_top == sizeof(DispatchTop),
              "frame: at the low end of the dispatcher's record at the slice's top");
        check(g_env.ds == g_blk60.handler_ds && g_env.es == g_blk60.handler_es &&
                  g_env.ss == g_blk60.stack_base.seg,
              "frame: the handler's DS, ES and SS");
        check((g_env.flags & (FLAG_DF | FLAG_IF)) == 0,
              "frame: DF clear, interrupts off as at entry");
        check(g_env.esp < 0x10000, "frame: the handler's ESP has its upper half clear");
        check(same_registers(out, in) && esp_kept(in, out),
              "frame: an unchanged frame changes nothing");
    }
}

// What the handler writes into the frame is what the interrupted code sees.
void test_write_back() {
    put("case write-back\r\n");
    ProbeRegs in = probe_input(0x0002), out;
    g_mode = M_WRITE;
    probe_int(0x60, &in, &out);
    check(uint16_t(out.eax) == 0 && (out.flags & FLAG_ZF) && (out.flags & FLAG_CF),
          "write-back: AX 0 and the zero and carry flags");
    check(out.ebx == ((in.ebx & 0xFFFF0000) | 0x1111) &&
              out.ecx == ((in.ecx & 0xFFFF0000) | 0x2222) &&
              out.edx == ((in.edx & 0xFFFF0000) | 0x3333) &&
              out.esi == ((in.esi & 0xFFFF0000) | 0x4444) &&
              out.edi == ((in.edi & 0xFFFF0000) | 0x5555) &&
              out.ebp == ((in.ebp & 0xFFFF0000) | 0x6666) && out.eax >> 16 == in.eax >> 16,
          "write-back: the other registers, upper halves kept");
    check(out.ds == 0x7777 && out.es == 0x8888 && out.fs == in.fs && out.gs == in.gs,
          "write-back: DS and ES; FS and GS kept");
    g_mode = M_SKIP;
    probe_int(0x60, &in, &out);
    check(out.marker == 0 && same_registers(out, in), "write-back: ip into the return frame");
    g_mode = M_MOVE_SP;
    probe_int(0x60, &in, &out);
    check(uint16_t(out.esp) == uint16_t(out.sp_int - 2) && out.esp >> 16 == in.esp >> 16 &&
              out.marker == 1 && same_registers(out, in),
          "write-back: the return frame popped from the frame's sp");
    g_mode = M_QUIET;
}

// Whatever the handler does to 32-bit registers and FS/GS, the interrupted code's
// come back; interrupts taken while the handler runs use the private stack only.
void test_registers() {
    put("case registers\r\n");
    ProbeRegs in = probe_input(0x0CD7), out;
    g_mode = M_CLOBBER;
    probe_int(0x60, &in, &out);
    g_mode = M_QUIET;
    check(same_registers(out, in) && esp_kept(in, out), "registers: 32-bit registers and FS/GS");
    check(interrupted_depth(0x60, M_QUIET) == INTERRUPTED_USE,
          "registers: a quiet call uses 28 bytes beyond the interrupt's 6");
    check(interrupted_depth(0x60, M_WAIT) == INTERRUPTED_USE,
          "registers: timer ticks during the handler do not touch the interrupted stack");
}

// hook_chain enters the previous handler as an INT would, returns its registers and
// flags in the frame, and leaves the caller's interrupt flag as it was.
void test_chain() {
    put("case chain\r\n");
    struct Case {
        uint16_t if_before, mode, return_if, flags;
    };
    static constexpr Case cases[] = {
        {0, 0, 0, 0x0CD6},       {0, 0, FLAG_IF, 0x0202},
        {FLAG_IF, 0, 0, 0x0CD6}, {FLAG_IF, 0, FLAG_IF, 0x0002},
        {0, 1, FLAG_IF, 0x0CD6}, {FLAG_IF, 1, 0, 0x0202},
    };
    for (const Case& c : cases) {
        g_chain.if_before = c.if_before;
        prev_mode = c.mode;
        prev_return_if = c.return_if;
        uint16_t calls = prev_seen.calls;
        ProbeRegs in = probe_input(c.flags), out;
        probe_int(0x61, &in, &out);
        const HookRegs& b = g_chain.before;
        const HookRegs& a = g_chain.after;
        check(g_chain.result == 0 && prev_seen.calls == calls + 1,
              "chain: the previous handler ran");
        check(prev_seen.ax == b.ax && prev_seen.bx == b.bx && prev_seen.cx == b.cx &&
                  prev_seen.dx == b.dx && prev_seen.si == b.si && prev_seen.di == b.di &&
                  prev_seen.bp == b.bp && prev_seen.ds == b.ds && prev_seen.es == b.es,
              "chain: entered with the frame's registers");
        check((prev_seen.frame_flags & FLAGS_SEEN) == (b.flags & FLAGS_SEEN),
              "chain: its return frame holds the frame's flags");
        check((prev_seen.entry_flags & FLAGS_SEEN) == (b.flags & 0xFCFF & FLAGS_SEEN),
              "chain: entered with the frame's flags less IF and TF");
        check(a.ax == 0x1234 && a.bx == 0x2345 && a.cx == 0x3456 && a.dx == 0x4567 &&
                  a.si == 0x5678 && a.di == 0x6789 && a.bp == 0x789A && a.es == 0x0040 &&
                  a.ds == b.ds,
              "chain: its registers in the frame");
        uint16_t want = c.mode == 0 ? uint16_t((b.flags & ~FLAG_IF) | c.return_if | FLAG_CF)
                                    : uint16_t(c.return_if | FLAG_CF);
        uint16_t mask = c.mode == 0 ? FLAGS_SEEN : uint16_t(FLAG_IF | FLAG_CF);
        check((a.flags & mask) == (want & mask), "chain: the flags it returned in the frame");
        check(a.ss == b.ss && a.cs == b.cs && a.ip == b.ip && a.sp == b.sp,
              "chain: ss, cs, ip and sp untouched");
        check(g_chain.if_after == (c.if_before != 0),
              "chain: the interrupt flag as before the call");
        check(uint16_t(out.eax) == 0x1234 && (out.flags & mask) == (want & mask),
              "chain: the interrupted code sees the previous handler's results");
    }
    prev_mode = 0;
    prev_return_if = 0;
    HookRegs f = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, g = f;
    FarPtr none = {0, 0};
    uint16_t calls = prev_seen.calls;
    int r = hook_chain(&none, &f);
    check(r == 1 && bytes_equal(&f, &g, sizeof f) && prev_seen.calls == calls,
          "chain: a null previous vector calls nothing");
}

// Detection follows the vector and checks the signature words and all 16 bytes of text.
void test_detect() {
    put("case detect\r\n");
    static HookBlock look_alike;
    look_alike = g_blk62;
    look_alike.ident[14] = 'X';
    set_vector(0x64, {0xE000, 0xF000});
    set_vector(0x65, far_address(&look_alike));
    char last_byte[HOOK_IDENT_SIZE];
    for (int i = 0; i < HOOK_IDENT_SIZE; ++i) last_byte[i] = IDENT62[i];
    last_byte[15] = 'X';
    struct Case {
        int n;
        const char* ident;
        int want;
    };
    const Case cases[] = {
        {0x62, IDENT62, 0},          {0x62, last_byte, 1}, {0x62, IDENT61, 1},
        {0x63, IDENT62, 1},          {0x64, IDENT62, 1},   {0x65, IDENT62, 1},
        {0x65, look_alike.ident, 0}, {256, IDENT62, 2},    {-1, IDENT62, 2},
    };
    for (const Case& c : cases) {
        FarPtr prev = {0xBEEF, 0xBEEF};
        uint16_t owner = 0xBEEF;
        int r = hook_detect(c.n, c.ident, &prev, &owner);
        check(r == c.want, "detect: result");
        if (c.want == 0)
            check(far_equal(prev, g_saved_vectors[2]) && owner == seam_psp(),
                  "detect: the block's previous vector and owner");
        else
            check(prev.off == 0xBEEF && prev.seg == 0xBEEF && owner == 0xBEEF,
                  "detect: nothing written when it does not match");
    }
}

// Interrupt number 256 is refused before anything is touched.
void test_install_range() {
    put("case install range\r\n");
    static uint8_t before[1024], after[1024];
    static HookBlock untouched;
    static constexpr int numbers[] = {256, -1, 1000};
    for (int n : numbers) {
        for (unsigned i = 0; i < sizeof untouched; ++i)
            reinterpret_cast<uint8_t*>(&untouched)[i] = 0xEE;
        int was = interrupts_off();
        far_copy(far_address(before), {0, 0}, sizeof before);
        int r = hook_install(n, handler62, IDENT62, &untouched, g_stack62, HOOK_SLICE_SIZE,
                             HOOK_NESTING_LIMIT);
        far_copy(far_address(after), {0, 0}, sizeof after);
        interrupts_restore(was);
        static HookBlock filled;
        for (unsigned i = 0; i < sizeof filled; ++i) reinterpret_cast<uint8_t*>(&filled)[i] = 0xEE;
        check(r == 1 && bytes_equal(before, after, sizeof before) &&
                  bytes_equal(&untouched, &filled, sizeof filled),
              "install: out-of-range number refused, nothing changed");
    }
}

// The seam refuses interrupts and chaining below the stack limit, and issues them above.
void test_stack_limit() {
    put("case stack limit\r\n");
    ProbeRegs in = probe_input(0x0CD7), out;
    g_mode = M_LIMIT;
    probe_int(0x60, &in, &out);
    g_mode = M_QUIET;
    check(g_limit.refused_int == -1 && g_limit.refused_chain == 1 && g_limit.refused_calls == 0,
          "stack limit: below it nothing is called");
    check(g_limit.frame_kept == 1, "stack limit: a refused chain leaves the frame");
    check(g_limit.issued_int == 0 && g_limit.issued_calls == 1 && g_limit.issued_ax == 0x1234,
          "stack limit: at the slice's limit the interrupt is issued");
    check(same_registers(out, in), "stack limit: the interrupted code is untouched");
}

// kbd_entry (dispatch.S) on the cases the unit tests give kbd_call_passes: a peek that
// passes is answered by the previous handler (fake_peek) with ZF set and counts; every
// other call goes into the hook (handler64) and reaches nothing else. The block is the
// record's keyboard block, whose fields kbd_entry reads.
uint16_t g_kbd_dispatched, g_kbd_ax;
void handler64(HookRegs* f, HookBlock*) {
    ++g_kbd_dispatched;
    g_kbd_ax = f->ax;
}

// One call of INT 64h in the state a case gives; r is what the caller gets back.
void kbd_entry_call(const KbdFastCase& c, Regs& r) {
    Resident& res = vr();
    res.settings.rs.pending_read = c.pending_read;
    res.commands.reading_active = c.reading;
    res.commands.kbd_hook_busy = c.busy;
    res.settings.delay = c.delay;
    res.commands.poll_count = c.polls;
    // A key waits when the buffer's tail is a slot past its head; interrupts stay off,
    // so the BIOS takes nothing meanwhile.
    seam_cli();
    uint16_t head = far_peek16({BDA_KBD_HEAD, BDA_SEG});
    uint16_t tail = far_peek16({BDA_KBD_TAIL, BDA_SEG});
    if (c.key_waiting)
        far_poke16({BDA_KBD_TAIL, BDA_SEG},
                   uint16_t(head + 2 >= BDA_KBD_END ? BDA_KBD_FIRST : head + 2));
    else
        far_poke16({BDA_KBD_TAIL, BDA_SEG}, head);
    r = {};
    r.ax = word(c.fn, 0);
    r.ds = r.es = seam_ds();
    seam_int(0x64, r);
    far_poke16({BDA_KBD_TAIL, BDA_SEG}, tail);
    seam_sti();
}

void test_kbd_fast() {
    put("case keyboard entry\r\n");
    Resident& res = vr();
    HookBlock& b = res.hooks.blocks[KBD_HOOK];
    set_vector(0x64, code_address(fake_peek));
    hook_fill(&b, hook_place_here(seam_kbd_entry()), handler64, IDENT64, g_stack64, HOOK_SLICE_SIZE,
              HOOK_NESTING_LIMIT);
    hook_take_vector(0x64, far_address(&b));
    for (const KbdFastCase& c : KBD_FAST_CASES) {
        uint16_t peeks = peek_calls, dispatched = g_kbd_dispatched;
        Regs r;
        kbd_entry_call(c, r);
        bool passed = peek_calls == peeks + 1 && g_kbd_dispatched == dispatched;
        bool entered = peek_calls == peeks && g_kbd_dispatched == dispatched + 1;
        bool ok = c.passes ? passed && (r.flags & FLAG_ZF) : entered;
        ok = ok && res.commands.poll_count == c.polls + (c.passes && c.counts ? 1 : 0);
        check(ok, c.passes ? "keyboard entry: passes to the previous handler, counted"
                           : "keyboard entry: goes into the hook");
        if (!ok) {
            put("  the case: ");
            put(c.what);
            put("\r\n");
        }
    }
    // A peek that passes, while the BIOS reports a key that came in as it looked: the
    // call goes into the hook after all, as the caller made it.
    uint16_t peeks = peek_calls, dispatched = g_kbd_dispatched;
    peek_key = 1;
    Regs r;
    kbd_entry_call(KBD_FAST_CASES[0], r);
    peek_key = 0;
    check(peek_calls == peeks + 1 && g_kbd_dispatched == dispatched + 1 &&
              g_kbd_ax == word(KBD_FAST_CASES[0].fn, 0),
          "keyboard entry: a key the BIOS reports sends the peek into the hook as it came");
    res.hooks.blocks[KBD_HOOK] = HookBlock{};
    res.commands = CommandsState{};
    res.settings.rs.pending_read = CURSOR_READ_OFF;
}

// vid_entry (dispatch.S) on the cases the unit tests give the rule's C++: the BIOS
// (fake_video) takes every call but a write without the fast flag; the hook
// (handler65) takes those and the fast writes that leave the cursor in column 0, the
// latter marked for its level; what the entry writes into the record; and the caller
// gets every register back, its stack used only as far as the path allows. The block
// is the record's video block, whose fields vid_entry reads.
uint16_t g_vid_dispatched, g_vid_ax, g_vid_marked;
void handler65(HookRegs* f, HookBlock* b) {
    ++g_vid_dispatched;
    g_vid_ax = f->ax;
    g_vid_marked = vr().commands.video_written == b->nesting;
}

void test_vid_fast() {
    put("case video entry\r\n");
    Resident& res = vr();
    HookBlock& b = res.hooks.blocks[VID_HOOK];
    set_vector(0x65, code_address(fake_video));
    hook_fill(&b, hook_place_here(seam_vid_entry()), handler65, IDENT65, g_stack65, HOOK_SLICE_SIZE,
              HOOK_NESTING_LIMIT);
    hook_take_vector(0x65, far_address(&b));
    for (const VidFastCase& c : VID_FAST_CASES) {
        res.commands.video_fast_writes = c.fast;
        res.commands.video_written = 0;
        res.commands.last_typed = 'x';
        res.screen.review = {.row = 7, .column = 7};
        res.screen.watch.blank_start = 0;
        b.nesting = c.nesting;
        video_cursor = c.cursor;
        uint16_t calls = video_calls, dispatched = g_vid_dispatched;
        ProbeRegs in = probe_input(0x0CD7, FILL, PATTERNS[0]), out;
        in.eax = (in.eax & 0xFFFF0000) | c.ax;
        // Interrupts stay off while page 0's cursor is the case's, so that nothing
        // prints there meanwhile.
        seam_cli();
        uint16_t cursor = far_peek16({BDA_CURSOR, BDA_SEG});
        probe_int(0x65, &in, &out);
        uint16_t left = far_peek16({BDA_CURSOR, BDA_SEG});
        far_poke16({BDA_CURSOR, BDA_SEG}, cursor);
        seam_sti();
        b.nesting = 0;
        bool bios = c.path != VIDEO_HANDLER, entered = c.path == VIDEO_HANDLER || c.follow_up;
        bool follows = c.path == VIDEO_FAST_WRITE;
        bool ok = video_calls == calls + (bios ? 1 : 0) &&
                  g_vid_dispatched == dispatched + (entered ? 1 : 0);
        check(ok, "video entry: the BIOS or the hook, as the rule says");
        bool seen = (!bios || (video_ax == c.ax && left == c.cursor)) &&
                    (!entered || (g_vid_ax == c.ax && g_vid_marked == (c.follow_up ? 1 : 0)));
        check(seen, "video entry: the call as made, marked for the handler's level after a write");
        bool record = res.commands.video_written == (c.follow_up ? c.nesting + 1 : 0) &&
                      res.screen.review.row == (follows ? hi(c.cursor) : 7) &&
                      res.screen.review.column == (follows ? lo(c.cursor) : 7) &&
                      res.commands.last_typed == (follows ? 0 : 'x') &&
                      res.screen.watch.blank_start == (c.blank ? 1 : 0);
        check(record, "video entry: the review position, typed key, mark and blank screen");
        bool kept = same_registers(out, in) && esp_kept(in, out) && out.marker == 1 &&
                    (entered ? out.depth == INTERRUPTED_USE : out.depth <= VIDEO_FAST_USE);
        check(kept, "video entry: every register back, the interrupted stack within its use");
        ok = ok && seen && record && kept;
        if (!ok) {
            put("  the case: ");
            put(c.what);
            put("\r\n");
        }
    }
    res.hooks.blocks[VID_HOOK] = HookBlock{};
    res.commands = CommandsState{};
    res.screen.review = {};
    res.screen.watch.blank_start = 0;
}

} // namespace

int vestrel_main() {
    put("hooktest\r\n");
    for (int i = 0; i < 6; ++i) get_vector(0x60 + i, &g_saved_vectors[i]);
    set_vector(0x61, code_address(fake_prev));
    set_vector(0x63, code_address(fake_prev));
    int r = hook_install(0x60, handler60, IDENT60, &g_blk60, g_stack60, HOOK_SLICE_SIZE,
                         HOOK_NESTING_LIMIT) |
            hook_install(0x61, handler61, IDENT61, &g_blk61, g_stack61, HOOK_SLICE_SIZE,
                         HOOK_NESTING_LIMIT) |
            hook_install(0x62, handler62, IDENT62, &g_blk62, g_stack62, HOOK_SLICE_SIZE,
                         HOOK_NESTING_LIMIT);
    check(r == 0, "install: three hooks");
    check(far_equal(g_blk61.prev_vector, code_address(fake_prev)),
          "install: the previous vector kept");

    test_nesting();
    test_dismissal();
    test_frame();
    test_write_back();
    test_registers();
    test_chain();
    test_detect();
    test_install_range();
    test_stack_limit();
    test_kbd_fast();
    test_vid_fast();

    for (int i = 0; i < 6; ++i) set_vector(0x60 + i, g_saved_vectors[i]);
    tool_put_dec(uint16_t(g_passed));
    put(" passed, ");
    tool_put_dec(uint16_t(g_failed));
    put(" failed\r\n");
    return g_failed ? 1 : 0;
}

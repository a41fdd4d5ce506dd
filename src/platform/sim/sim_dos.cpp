// The simulated DOS: interrupt 21h (vectors, InDOS, memory blocks and their chain,
// console output, exit and stay resident) on the simulated memory.
#include "platform/hw/mcb.h"
#include "platform/sim/sim.h"

#include <algorithm>

namespace sim {
namespace {

enum : uint16_t {
    FIRST_FREE_SEG = 0x0800, // above DOS itself
    TOP_SEG = 0xA000,        // 640 KiB
    DOS_DATA_SEG = 0x0070,
    INDOS_OFF = 0x0100,
    LIST_OF_LISTS_OFF = 0x0200, // function 52h's ES:BX; the word before it: the first MCB
};

std::vector<Block> g_blocks;
int g_alloc_count = 0;
uint16_t g_current_psp = FOREGROUND_PSP;
bool g_break_check = false;

void set_carry(Regs& r, uint16_t error) {
    r.ax = error;
    r.flags |= FLAG_CF;
}

} // namespace

uint16_t dos_current_psp() {
    return g_current_psp;
}
void dos_set_current_psp(uint16_t psp) {
    g_current_psp = psp;
}
bool dos_break_check() {
    return g_break_check;
}

const std::vector<Block>& blocks() {
    return g_blocks;
}
void restore_blocks(const std::vector<Block>& b) {
    g_blocks = b;
}

uint16_t dos_alloc(uint16_t paras, uint16_t owner) {
    ++g_alloc_count;
    if (config().fail_alloc_n && g_alloc_count == config().fail_alloc_n) return 0;
    uint32_t at = FIRST_FREE_SEG;
    for (const Block& b : g_blocks) {
        if (b.seg >= at + paras + 1) break;
        at = uint32_t(b.seg) + b.paras + 1; // one paragraph for the arena header
    }
    if (at + paras > TOP_SEG) return 0;
    Block nb{uint16_t(at), paras, owner};
    g_blocks.insert(std::upper_bound(g_blocks.begin(), g_blocks.end(), nb,
                                     [](const Block& a, const Block& b) { return a.seg < b.seg; }),
                    nb);
    return uint16_t(at);
}

void dos_set_owner(uint16_t seg, uint16_t owner) {
    for (Block& b : g_blocks)
        if (b.seg == seg) b.owner = owner;
}

int dos_free(uint16_t seg) {
    for (auto it = g_blocks.begin(); it != g_blocks.end(); ++it)
        if (it->seg == seg) {
            g_blocks.erase(it);
            return 0;
        }
    return 9; // invalid memory block address
}

int dos_resize(uint16_t seg, uint16_t paras) {
    for (size_t i = 0; i < g_blocks.size(); ++i)
        if (g_blocks[i].seg == seg) {
            uint32_t limit = i + 1 < g_blocks.size() ? g_blocks[i + 1].seg - 1u : TOP_SEG - 0u;
            if (uint32_t(seg) + paras > limit) return 8;
            g_blocks[i].paras = paras;
            return 0;
        }
    return 9;
}

// DOS's memory chain as a program walking it finds it: an arena header (MCB) in the
// paragraph before each block ('M', owner, size), the free room between blocks as
// blocks of owner 0, and a 'Z' header on the last. Written when a program asks where the
// chain starts (function 52h), from the blocks as they are then.
static void write_memory_chain() {
    uint16_t header = FIRST_FREE_SEG - 1;
    auto put = [&header](uint16_t owner, uint16_t paras) {
        poke8(header, MCB_KIND, MCB_MIDDLE);
        poke16(header, MCB_OWNER, owner);
        poke16(header, MCB_PARAS, paras);
        uint16_t last = header;
        header = uint16_t(header + paras + 1);
        return last;
    };
    uint16_t last = header;
    for (const Block& b : g_blocks) {
        if (b.seg - 1 > header) last = put(0, uint16_t(b.seg - 1 - header - 1));
        last = put(b.owner, b.paras);
    }
    if (header < TOP_SEG - 1) last = put(0, uint16_t(TOP_SEG - header - 1));
    poke8(last, MCB_KIND, MCB_LAST);
}

uint8_t& indos_flag() {
    return mem()[linear({INDOS_OFF, DOS_DATA_SEG})];
}

// Console input without echo (functions 07h and 08h), as DOS's console device gives it:
// InDOS is raised for the call; while no key waits, DOS peeks through INT 16h and issues
// the idle interrupt 28h with interrupts enabled, and time goes on. An extended key
// comes as 0, and its scan code at the next call.
namespace {
uint8_t g_pending_scan = 0;
} // namespace

static void dos_console_input(Regs& r) {
    if (g_pending_scan) {
        r.ax = word(hi(r.ax), g_pending_scan);
        g_pending_scan = 0;
        return;
    }
    uint8_t& indos = indos_flag();
    ++indos;
    bool was = irq_enabled();
    set_irq(true);
    for (;;) {
        Regs k{};
        k.ax = 0x0100;
        seam_int(0x16, k);
        if (!(k.flags & FLAG_ZF)) break;
        Regs idle{};
        seam_int(0x28, idle);
        if (!run_next_input()) {
            --indos;
            set_irq(was);
            input_ran_out(); // back only with more input queued
            ++indos;
            set_irq(true);
        }
    }
    Regs k{};
    seam_int(0x16, k);
    --indos;
    set_irq(was);
    if (lo(k.ax) == 0) g_pending_scan = hi(k.ax);
    r.ax = word(hi(r.ax), lo(k.ax));
}

static void int21(Regs& r) {
    r.flags &= uint16_t(~FLAG_CF);
    uint8_t ah = hi(r.ax);
    switch (ah) {
    case 0x02: log_bytes(Ev::Console, lo(r.dx)); return;
    case 0x07:
    case 0x08: dos_console_input(r); return;
    case 0x25: set_vector_raw(lo(r.ax), {r.dx, r.ds}); return;
    case 0x35: {
        FarPtr v = vector(lo(r.ax));
        r.bx = v.off;
        r.es = v.seg;
        return;
    }
    case 0x50: g_current_psp = r.bx; return;
    case 0x51:
    case 0x62: r.bx = g_current_psp; return;
    case 0x33:
        if (lo(r.ax) == 0x00)
            r.dx = word(hi(r.dx), g_break_check ? 1 : 0);
        else if (lo(r.ax) == 0x01)
            g_break_check = lo(r.dx) != 0;
        else
            set_carry(r, 1);
        return;
    case 0x34:
        r.bx = INDOS_OFF;
        r.es = DOS_DATA_SEG;
        return;
    case 0x52:
        write_memory_chain();
        poke16(DOS_DATA_SEG, LIST_OF_LISTS_OFF - 2, FIRST_FREE_SEG - 1);
        r.bx = LIST_OF_LISTS_OFF;
        r.es = DOS_DATA_SEG;
        return;
    case 0x31: {
        uint16_t psp = current_ds();
        if (config().refuse_resident) {
            set_carry(r, 8);
            return;
        }
        if (int e = dos_resize(psp, r.dx)) {
            set_carry(r, uint16_t(e));
            return;
        }
        end_program(lo(r.ax), true);
    }
    case 0x4C: {
        uint16_t psp = current_ds();
        for (const Block& b : std::vector<Block>(g_blocks))
            if (b.owner == psp) dos_free(b.seg);
        end_program(lo(r.ax), false);
    }
    case 0x48: {
        uint16_t seg = dos_alloc(r.bx, current_ds());
        if (!seg)
            set_carry(r, 8);
        else
            r.ax = seg;
        return;
    }
    case 0x49:
        if (int e = dos_free(r.es)) set_carry(r, uint16_t(e));
        return;
    case 0x4A:
        if (int e = dos_resize(r.es, r.bx)) set_carry(r, uint16_t(e));
        return;
    default:
        if (!dos_file_service(r)) set_carry(r, 1); // invalid function
        return;
    }
}

void reset_dos() {
    g_blocks.clear();
    g_alloc_count = 0;
    g_pending_scan = 0;
    g_current_psp = FOREGROUND_PSP;
    g_break_check = false;
    reset_dos_files();
    set_rom_service(0x21, int21);
}

} // namespace sim

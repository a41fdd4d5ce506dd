// The simulated PC's memory, vector table, native code, ports and processor flag, and
// the reset of the whole machine.
#include "platform/sim/sim.h"
#include "platform/sim/sim_app.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

namespace sim {
namespace {

uint8_t g_mem[MEM_SIZE];
// Native code at the ROM's service entries (most of what interrupts reach) by entry
// number, the rest by linear address.
constexpr uint32_t ROM_ENTRIES = (uint32_t(ROM_SEG) << 4) + ROM_ENTRY;
NativeCode g_rom_code[256];
// What rewind() must copy back: pages of the memory from A0000h up, and blocks of
// ports, written since the checkpoint.
constexpr uint32_t UPPER_START = 0xA0000, PAGE_SHIFT = 10,
                   UPPER_PAGES = (MEM_SIZE - UPPER_START) >> PAGE_SHIFT, PORT_SHIFT = 8,
                   PORT_BLOCKS = 0x10000 >> PORT_SHIFT;
static_assert((MEM_SIZE - UPPER_START) % (1u << PAGE_SHIFT) == 0, "whole pages");
bool g_page_written[UPPER_PAGES];
bool g_ports_written[PORT_BLOCKS];
std::map<uint32_t, NativeCode> g_code;
BlockDispatcher g_dispatcher = nullptr;
bool g_if = true;
std::deque<uint8_t> g_pending_irqs;
uint64_t g_delivered = 0;
bool g_delivering = false;
Config g_config;
uint8_t g_ports[0x10000];
struct PortDevice {
    uint16_t port;
    std::function<uint8_t()> in;
    std::function<void(uint8_t)> out;
};
// The devices, and by port the place of its device in the list plus one (0: none).
// The list's room is set once, so a device placed during another's call moves nothing.
constexpr size_t MAX_DEVICES = 255;
std::vector<PortDevice> g_devices;
uint8_t g_device_at[0x10000];

} // namespace

uint8_t* mem() {
    return g_mem;
}
void note_write(uint32_t at, uint32_t n) {
    uint32_t end = std::min(at + n, uint32_t(MEM_SIZE));
    if (n == 0 || end <= UPPER_START) return;
    at = std::max(at, uint32_t(UPPER_START));
    uint32_t last = (end - 1 - UPPER_START) >> PAGE_SHIFT;
    for (uint32_t p = (at - UPPER_START) >> PAGE_SHIFT; p <= last; ++p) g_page_written[p] = true;
}
static void write8(uint32_t a, uint8_t v) {
    g_mem[a] = v;
    if (a >= UPPER_START) g_page_written[(a - UPPER_START) >> PAGE_SHIFT] = true;
}
uint8_t peek8(uint16_t seg, uint16_t off) {
    return g_mem[linear({off, seg})];
}
uint16_t peek16(uint16_t seg, uint16_t off) {
    return uint16_t(peek8(seg, off) | (peek8(seg, uint16_t(off + 1)) << 8));
}
void poke8(uint16_t seg, uint16_t off, uint8_t v) {
    write8(linear({off, seg}), v);
}
void poke16(uint16_t seg, uint16_t off, uint16_t v) {
    poke8(seg, off, lo(v));
    poke8(seg, uint16_t(off + 1), hi(v));
}
FarPtr vector(uint8_t n) {
    return {peek16(0, uint16_t(n * 4)), peek16(0, uint16_t(n * 4 + 2))};
}
void set_vector_raw(uint8_t n, FarPtr p) {
    poke16(0, uint16_t(n * 4), p.off);
    poke16(0, uint16_t(n * 4 + 2), p.seg);
}

// The ROM entry's slot for a linear address, or null.
static NativeCode* rom_slot(uint32_t at) {
    uint32_t i = at - ROM_ENTRIES;
    return at >= ROM_ENTRIES && i < 4 * 256 && i % 4 == 0 ? &g_rom_code[i / 4] : nullptr;
}

void place_code(FarPtr at, NativeCode code) {
    write8(linear(at), 0xCF); // whatever looks at the bytes sees an interrupt return
    if (NativeCode* slot = rom_slot(linear(at)))
        *slot = std::move(code);
    else
        g_code[linear(at)] = std::move(code);
}
FarPtr rom_entry(uint8_t n) {
    return {uint16_t(ROM_ENTRY + 4 * n), ROM_SEG};
}
void set_rom_service(uint8_t n, NativeCode code) {
    place_code(rom_entry(n), std::move(code));
    set_vector_raw(n, rom_entry(n));
}
void set_block_dispatcher(BlockDispatcher d) {
    g_dispatcher = d;
}

bool irq_enabled() {
    return g_if;
}
void set_irq(bool on) {
    g_if = on;
    if (on && !g_pending_irqs.empty()) deliver_pending_irqs();
}
void raise_irq(uint8_t n) {
    g_pending_irqs.push_back(n);
    if (g_if) deliver_pending_irqs();
}
// A handler that enables interrupts gets the pending ones delivered inside it, as on a
// PC whose BIOS handlers acknowledge their interrupt before returning: a timer hook that
// waits for ticks with interrupts enabled (a tone, reading mode) sees them arrive.
uint64_t interrupts_delivered() {
    return g_delivered;
}

void deliver_pending_irqs() {
    bool outer = g_delivering;
    g_delivering = true;
    while (g_if && !g_pending_irqs.empty()) {
        uint8_t n = g_pending_irqs.front();
        g_pending_irqs.pop_front();
        ++g_delivered;
        if (n == 0x08) time_to_next_tick();
        // As the processor enters it, with no room check: the frame goes wherever
        // SS:SP points.
        // Every field named: a zeroed whole is a memset call under AddressSanitizer.
        const uint16_t ds = current_ds();
        Regs r{.ax = 0,
               .bx = 0,
               .cx = 0,
               .dx = 0,
               .si = 0,
               .di = 0,
               .bp = 0,
               .ds = ds,
               .es = ds,
               .flags = FLAG_IF};
        set_irq(false);
        run_target(vector(n), r);
        set_irq(true);
    }
    g_delivering = outer;
}

ProcessorState processor_state() {
    return {g_if, g_delivering};
}
void restore_processor_state(ProcessorState s) {
    g_if = s.irq_enabled;
    g_delivering = s.delivering;
}

void on_port(uint16_t port, std::function<uint8_t()> in, std::function<void(uint8_t)> out) {
    if (uint8_t i = g_device_at[port]) {
        g_devices[i - 1] = {port, std::move(in), std::move(out)};
        return;
    }
    if (g_devices.size() >= MAX_DEVICES) std::abort();
    g_devices.reserve(MAX_DEVICES);
    g_devices.push_back({port, std::move(in), std::move(out)});
    g_device_at[port] = uint8_t(g_devices.size());
}
uint8_t port_in(uint16_t port) {
    uint8_t i = g_device_at[port];
    return i ? g_devices[i - 1].in() : g_ports[port];
}
void port_out(uint16_t port, uint8_t value) {
    if (uint8_t i = g_device_at[port]) {
        g_devices[i - 1].out(value);
    } else {
        g_ports[port] = value;
        g_ports_written[port >> PORT_SHIFT] = true;
    }
}

// Enters whatever the far address holds: a hook block, native code, or (anything
// else) an interrupt return.
void run_target(FarPtr target, Regs& r) {
    uint32_t at = linear(target);
    if (NativeCode* slot = rom_slot(at); slot && *slot) {
        (*slot)(r);
        return;
    }
    auto it = g_code.find(at);
    if (it != g_code.end()) {
        it->second(r); // map nodes stay put while code is placed during a call
        return;
    }
    if (g_dispatcher && at + 6 <= MEM_SIZE && g_mem[at] == 0x90 && g_mem[at + 1] == 0x9A) {
        FarPtr called = {peek16(target.seg, uint16_t(target.off + 2)),
                         peek16(target.seg, uint16_t(target.off + 4))};
        if (far_equal(called, seam_dispatch_entry()) || far_equal(called, seam_kbd_entry()) ||
            far_equal(called, seam_vid_entry())) {
            g_dispatcher(target, r);
            return;
        }
    }
}

void call_target(FarPtr target, Regs& r) {
    bool was = g_if;
    g_if = false;
    run_target(target, r);
    set_irq(was);
}

void interrupt(uint8_t n, Regs& r) {
    r.flags = uint16_t((r.flags & ~FLAG_IF) | (g_if ? FLAG_IF : 0));
    call_target(vector(n), r);
}

Config& config() {
    return g_config;
}

// Every device in its start state, every vector at an interrupt return in ROM; the
// memory beyond them and the programs are left to the caller. A rewind copies the
// memory and the ports back afterwards, so they need not be cleared nor the screen
// drawn.
static void reset_devices(bool rewinding) {
    watch_far_copies({});
    g_code.clear();
    for (NativeCode& c : g_rom_code) c = nullptr;
    g_if = true;
    g_pending_irqs.clear();
    g_delivered = 0;
    if (!rewinding) std::memset(g_ports, 0, sizeof g_ports);
    for (const PortDevice& d : g_devices) g_device_at[d.port] = 0;
    g_devices.clear();
    clear_events();
    for (int n = 0; n < 256; ++n) {
        FarPtr p = rom_entry(uint8_t(n));
        write8(linear(p), 0xCF);
        set_vector_raw(uint8_t(n), p);
    }
    reset_bios();
    reset_uart();
    reset_keyboard();
    reset_time();
    reset_video(!rewinding);
    reset_dos();
    reset_hooks();
    reset_app();
}

void reset(const Config& cfg) {
    g_config = cfg;
    keep_log(true);
    std::memset(g_mem, 0, sizeof g_mem);
    // Everything differs from a checkpoint taken before.
    std::fill(std::begin(g_page_written), std::end(g_page_written), true);
    std::fill(std::begin(g_ports_written), std::end(g_ports_written), true);
    clear_memory_files();
    reset_programs();
    reset_devices(false);
}

namespace {
struct Checkpoint {
    std::vector<uint8_t> mem, ports;
    std::vector<Block> blocks;
    std::vector<Copy> copies;
    uint16_t running_ds = 0;
};
Checkpoint g_checkpoint;
} // namespace

void checkpoint() {
    Checkpoint& c = g_checkpoint;
    c.mem.assign(g_mem, g_mem + MEM_SIZE);
    c.ports.assign(g_ports, g_ports + sizeof g_ports);
    c.blocks = blocks();
    c.copies = copies();
    c.running_ds = current_ds();
    std::fill(std::begin(g_page_written), std::end(g_page_written), false);
    std::fill(std::begin(g_ports_written), std::end(g_ports_written), false);
}

void rewind() {
    const Checkpoint& c = g_checkpoint;
    if (c.mem.size() != MEM_SIZE) std::abort(); // no checkpoint taken
    reset_devices(true);
    // Conventional memory up to the end of the last DOS block, whole (a program writes
    // its own segment directly); the free memory beyond holds nothing that a program
    // put there. From A0000h up only the pages written since.
    uint32_t used = 0;
    for (const Block& b : c.blocks) used = std::max(used, (uint32_t(b.seg) + b.paras) << 4);
    std::memcpy(g_mem, c.mem.data(), std::min(used, uint32_t(MEM_SIZE)));
    for (uint32_t p = 0; p < UPPER_PAGES; ++p) {
        if (!g_page_written[p]) continue;
        uint32_t at = UPPER_START + (p << PAGE_SHIFT);
        std::memcpy(g_mem + at, c.mem.data() + at, 1u << PAGE_SHIFT);
        g_page_written[p] = false;
    }
    for (uint32_t b = 0; b < PORT_BLOCKS; ++b) {
        if (!g_ports_written[b]) continue;
        std::memcpy(g_ports + (b << PORT_SHIFT), c.ports.data() + (b << PORT_SHIFT),
                    1u << PORT_SHIFT);
        g_ports_written[b] = false;
    }
    restore_blocks(c.blocks);
    restore_programs(c.copies, c.running_ds);
}

} // namespace sim

// The simulated PC's memory, vector table, native code, processor flag, event log
// and program copies.
#include "platform/sim/sim.h"
#include "platform/sim/sim_app.h"

#include "platform/resident.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <new>

Resident* g_resident_current = nullptr;

namespace sim {
namespace {

uint8_t g_mem[MEM_SIZE];
std::map<uint32_t, NativeCode> g_code;
BlockDispatcher g_dispatcher = nullptr;
bool g_if = true;
std::deque<uint8_t> g_pending_irqs;
bool g_delivering = false;
std::vector<Event> g_events;
std::vector<Copy> g_copies;
uint16_t g_cur_ds = 0;
Config g_config;

// Start-up of the copy being run, so that DOS exit and stay-resident can leave it.
std::jmp_buf* g_exit_jump = nullptr;
int g_exit_code = 0;
bool g_exit_resident = false;

} // namespace

uint8_t* mem() {
    return g_mem;
}
uint8_t peek8(uint16_t seg, uint16_t off) {
    return g_mem[linear({off, seg})];
}
uint16_t peek16(uint16_t seg, uint16_t off) {
    return uint16_t(peek8(seg, off) | (peek8(seg, uint16_t(off + 1)) << 8));
}
void poke8(uint16_t seg, uint16_t off, uint8_t v) {
    g_mem[linear({off, seg})] = v;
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

void place_code(FarPtr at, NativeCode code) {
    g_mem[linear(at)] = 0xCF; // whatever looks at the bytes sees an interrupt return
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
    if (on) deliver_pending_irqs();
}
void raise_irq(uint8_t n) {
    g_pending_irqs.push_back(n);
    if (g_if) deliver_pending_irqs();
}
// A handler that enables interrupts gets the pending ones delivered inside it, as on a
// PC whose BIOS handlers acknowledge their interrupt before returning: a timer hook that
// waits for ticks with interrupts enabled (a tone, reading mode) sees them arrive.
void deliver_pending_irqs() {
    bool outer = g_delivering;
    g_delivering = true;
    while (g_if && !g_pending_irqs.empty()) {
        uint8_t n = g_pending_irqs.front();
        g_pending_irqs.pop_front();
        Regs r{};
        r.ds = r.es = g_cur_ds;
        seam_int(n, r);
    }
    g_delivering = outer;
}

// Enters whatever the far address holds: a hook block, native code, or (anything
// else) an interrupt return.
void run_target(FarPtr target, Regs& r) {
    uint32_t at = linear(target);
    auto it = g_code.find(at);
    if (it != g_code.end()) {
        it->second(r); // map nodes stay put while code is placed during a call
        return;
    }
    if (g_dispatcher && at + 6 <= MEM_SIZE && g_mem[at] == 0x90 && g_mem[at + 1] == 0x9A) {
        FarPtr entry = seam_dispatch_entry();
        if (peek16(target.seg, uint16_t(target.off + 2)) == entry.off &&
            peek16(target.seg, uint16_t(target.off + 4)) == entry.seg) {
            g_dispatcher(target, r);
            return;
        }
    }
}

const std::vector<Event>& events() {
    return g_events;
}
void clear_events() {
    g_events.clear();
}
void log_event(const Event& e) {
    g_events.push_back(e);
}
void log_bytes(Ev kind, uint8_t byte, int port) {
    if (!g_events.empty()) {
        Event& last = g_events.back();
        bool ended = !last.bytes.empty() &&
                     (kind == Ev::Synth ? last.bytes.back() == '\r' : last.bytes.back() == '\n');
        if (last.kind == kind && last.b == port && !ended) {
            last.bytes.push_back(char(byte));
            return;
        }
    }
    Event e{kind, std::string(1, char(byte)), 0, port};
    g_events.push_back(e);
}

std::string escape(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\\')
            out += "\\\\";
        else if (c == 13)
            out += "\\r";
        else if (c == 10)
            out += "\\n";
        else if (c >= 32 && c <= 126)
            out += char(c);
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string render_log() {
    std::string out;
    for (const Event& e : g_events) {
        char buf[64];
        switch (e.kind) {
        case Ev::Console: out += "console: " + escape(e.bytes) + "\n"; break;
        case Ev::Synth: out += "synth: " + escape(e.bytes) + "\n"; break;
        case Ev::Note: out += e.bytes + "\n"; break;
        case Ev::Serial:
            std::snprintf(buf, sizeof buf, "serial: init %d %02X\n", e.a, unsigned(e.b));
            out += buf;
            break;
        case Ev::Tone:
            std::snprintf(buf, sizeof buf, "tone: %d %d\n", e.a, e.b);
            out += buf;
            break;
        case Ev::Exit:
            if (e.a < 0)
                out += "exit: resident\n";
            else {
                std::snprintf(buf, sizeof buf, "exit: %d\n", e.a);
                out += buf;
            }
            break;
        }
    }
    return out;
}

static std::string joined(Ev kind) {
    std::string s;
    for (const Event& e : g_events)
        if (e.kind == kind) s += e.bytes;
    return s;
}
std::string synth_bytes() {
    return joined(Ev::Synth);
}
std::string console_text() {
    std::string raw = joined(Ev::Console), text;
    for (size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) text += raw[i];
    return text;
}

const std::vector<Copy>& copies() {
    return g_copies;
}
uint16_t current_ds() {
    return g_cur_ds;
}
void enter_copy(uint16_t ds) {
    g_cur_ds = ds;
    g_resident_current = reinterpret_cast<Resident*>(&g_mem[linear({RESIDENT_OFF, ds})]);
}

namespace {
std::vector<std::string> g_args;
}
int program_argc() {
    return int(g_args.size());
}
const char* program_argv(int i) {
    return g_args[size_t(i)].c_str();
}

uint16_t load_program(const std::vector<std::string>& args) {
    // A .COM program gets an environment block and the largest free block.
    uint16_t env = dos_alloc(0x10, 0);
    uint16_t psp = dos_alloc(0x1000, 0);
    if (!env || !psp) {
        if (env) dos_free(env);
        if (psp) dos_free(psp);
        log_event({Ev::Note, "note: no memory to load the program"});
        return 0;
    }
    for (auto& b : const_cast<std::vector<Block>&>(blocks()))
        if (b.seg == env || b.seg == psp) b.owner = psp;
    std::memset(&g_mem[linear({0, psp})], 0, 0x10000);
    poke16(psp, 0x00, 0x20CD);
    poke16(psp, 0x02, uint16_t(psp + 0x1000)); // memory top
    poke16(psp, 0x2C, env);
    g_copies.push_back({psp, false, 0});
    enter_copy(psp);
    new (g_resident_current) Resident();
    g_resident_current->platform.heap_break = seam_heap_start();
    g_args = args;
    return psp;
}

// Runs the running copy's start-up until it returns, exits or stays resident.
static void run_main(uint16_t psp) {
    std::jmp_buf here;
    std::jmp_buf* outer = g_exit_jump;
    g_exit_jump = &here;
    if (setjmp(here) == 0) {
        int code = vestrel_main();
        g_exit_code = code;
        g_exit_resident = false;
        // Returning from main is an ordinary DOS exit.
        for (const Block& b : std::vector<Block>(blocks()))
            if (b.owner == psp) dos_free(b.seg);
    }
    g_exit_jump = outer;
}

int start_program(const std::vector<std::string>& args) {
    uint16_t saved_ds = g_cur_ds;
    Resident* saved_res = g_resident_current;
    uint16_t psp = load_program(args);
    if (!psp) return 8;
    size_t index = g_copies.size() - 1;
    FarPtr saved_stack = stack_pointer();
    FarPtr saved_code = code_position();
    size_t hook_calls = hook_calls_in_progress();
    set_stack_pointer({0xFFFE, psp}); // a .COM program starts on the top of its segment
    set_code_position({0x0100, psp});
    run_main(psp);
    abandon_hook_calls(hook_calls); // a start-up that ended inside a hook left them
    g_copies[index].resident = g_exit_resident;
    g_copies[index].exit_code = g_exit_code;
    log_event({Ev::Exit, "", g_exit_resident ? -1 : g_exit_code});
    set_stack_pointer(saved_stack);
    set_code_position(saved_code);
    set_irq(true); // the shell runs on with interrupts enabled, whatever the exit left
    if (saved_res)
        enter_copy(saved_ds);
    else
        g_resident_current = saved_res;
    return g_exit_resident ? -1 : g_exit_code;
}

void end_program(int code, bool resident) {
    g_exit_code = code;
    g_exit_resident = resident;
    if (!g_exit_jump) {
        std::fprintf(stderr, "sim: program ended outside start-up\n");
        std::abort();
    }
    std::longjmp(*g_exit_jump, 1);
}

Config& config() {
    return g_config;
}

bool run_until_input_end(const std::function<void()>& body) {
    std::jmp_buf here;
    std::function<void()> outer_handler = input_end_handler();
    std::jmp_buf* outer_exit = g_exit_jump;
    bool was_if = g_if;
    bool was_delivering = g_delivering;
    uint16_t was_ds = g_cur_ds;
    Resident* was_res = g_resident_current;
    size_t was_hook_calls = hook_calls_in_progress();
    FarPtr was_stack = stack_pointer(), was_code = code_position();
    // This frame stays alive; only the frames between body and the wait are abandoned.
    set_input_end_handler([&here] { std::longjmp(here, 1); });
    bool ran_out = false;
    if (setjmp(here) == 0)
        body();
    else
        ran_out = true;
    set_input_end_handler(outer_handler);
    if (ran_out) {
        g_exit_jump = outer_exit;
        g_delivering = was_delivering;
        g_cur_ds = was_ds;
        g_resident_current = was_res;
        g_if = was_if;
        // The hook calls abandoned with those frames give their slices back; what the
        // handlers themselves had under way (their busy words) stays as it was, which
        // the log says, since later input then meets hooks that only pass calls on.
        if (hook_calls_in_progress() > was_hook_calls)
            log_event({Ev::Note, "note: the input ran out inside a hook call, which is "
                                 "abandoned as it stands"});
        abandon_hook_calls(was_hook_calls);
        set_stack_pointer(was_stack);
        set_code_position(was_code);
    }
    return ran_out;
}

void reset(const Config& cfg) {
    g_config = cfg;
    watch_far_copies({});
    std::memset(g_mem, 0, sizeof g_mem);
    g_code.clear();
    g_if = true;
    g_pending_irqs.clear();
    g_events.clear();
    g_copies.clear();
    g_cur_ds = 0;
    g_resident_current = nullptr;
    // Every vector starts at an interrupt return in ROM, as unused vectors do.
    for (int n = 0; n < 256; ++n) {
        FarPtr p = rom_entry(uint8_t(n));
        g_mem[linear(p)] = 0xCF;
        set_vector_raw(uint8_t(n), p);
    }
    reset_bios();
    reset_keyboard();
    reset_time();
    reset_video();
    reset_dos();
    reset_hooks();
    reset_app();
}

} // namespace sim

// Programs on the simulated PC: copies of Vestrel loaded into DOS memory blocks, their
// start-ups, and runs that end when the scripted input is used up.
#include "platform/sim/sim.h"

#include "platform/resident.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

Resident* g_resident_current = nullptr;

namespace sim {
namespace {

std::vector<Copy> g_copies;
uint16_t g_cur_ds = 0;
std::vector<std::string> g_args;

// Start-up of the copy being run, so that DOS exit and stay-resident can leave it.
std::jmp_buf* g_exit_jump = nullptr;
int g_exit_code = 0;
bool g_exit_resident = false;

} // namespace

const std::vector<Copy>& copies() {
    return g_copies;
}
uint16_t current_ds() {
    return g_cur_ds;
}
void enter_copy(uint16_t ds) {
    g_cur_ds = ds;
    g_resident_current = reinterpret_cast<Resident*>(&mem()[linear({RESIDENT_OFF, ds})]);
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
    std::memset(&mem()[linear({0, psp})], 0, 0x10000);
    poke16(psp, 0x00, 0x20CD);
    poke16(psp, 0x02, uint16_t(psp + 0x1000)); // memory top
    poke16(psp, 0x2C, env);
    // One string, the empty one that ends the list, then (DOS 3 and later) a count of 1
    // and the program file's path.
    std::string block = std::string("COMSPEC=C:\\COMMAND.COM") + '\0' + '\0';
    if (!config().program_path.empty())
        block += std::string("\x01\x00", 2) + config().program_path + '\0';
    else
        block += std::string(2, '\0');
    for (size_t i = 0; i < block.size() && i < 0x100; ++i)
        poke8(env, uint16_t(i), uint8_t(block[i]));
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
    uint16_t parent_psp = dos_current_psp();
    dos_set_current_psp(psp);
    run_main(psp);
    dos_set_current_psp(parent_psp);
    abandon_hook_calls(hook_calls); // a start-up that ended inside a hook left them
    // What the start-up said is on the line before the shell goes on (as far as the
    // log shows: a test or script that comes next finds it there).
    drain_serial();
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

// How a run ends when the scripted input is used up.
//
// The simulated PC runs the program's code as host code: an application's loop, the
// hook handler its interrupt reached, the BIOS wait the handler chained to, nested on
// the host stack as the interrupts nest. A wait that finds no scripted input left (the
// BIOS keyboard services, DOS console input, a polling application) calls
// input_ran_out(), which has two ways out:
//  - Inside a hook call that the run entered, when the input source (the scenario
//    runner's next script lines) queues more input, it returns and the wait goes on
//    with that input. A hook is thus not left half-way through its work (its busy word
//    set, reading mode active) between two lines of a script, which would make it pass
//    every later call on unexamined.
//  - Otherwise it longjmps to the setjmp below, abandoning the frames between body and
//    the wait: nothing on them is destroyed, and the code after the wait never runs.
//    What that code would have put back on its way out is put back here: the interrupt
//    flag and the delivery of pending interrupts, the running copy, the exit path of a
//    start-up that body entered (end_program's jump), the stack and code position; the
//    hook calls abandoned give their slices and the stack limit back as their returns
//    would (abandon_hook_calls). What the handlers themselves had under way stays as it
//    was, and a note in the log says so. (The applications of sim_app end their run
//    before a call that could only wait, so that their own waits end at this level.)
// Runs nest; input_ran_out leaves to the innermost. The other longjmp of the simulated
// PC, end_program's, ends a start-up inside run_main, after which start_program puts
// back what the start-up interrupted in the same way.
namespace {
struct InputRun {
    std::jmp_buf jump;
    size_t hook_calls; // in progress when the run began
};
InputRun* g_input_run = nullptr;
InputSource g_input_source;
} // namespace

bool run_until_input_end(const std::function<void()>& body) {
    InputRun run;
    run.hook_calls = hook_calls_in_progress();
    InputRun* const outer = g_input_run;
    std::jmp_buf* const outer_exit = g_exit_jump;
    const ProcessorState was_processor = processor_state();
    const uint16_t was_ds = g_cur_ds;
    Resident* const was_res = g_resident_current;
    const FarPtr was_stack = stack_pointer(), was_code = code_position();
    g_input_run = &run;
    bool ran_out = false;
    if (setjmp(run.jump) == 0)
        body();
    else
        ran_out = true;
    g_input_run = outer;
    if (ran_out) {
        g_exit_jump = outer_exit;
        g_cur_ds = was_ds;
        g_resident_current = was_res;
        restore_processor_state(was_processor);
        if (hook_calls_in_progress() > run.hook_calls)
            log_event({Ev::Note, "note: the input ran out inside a hook call, which is "
                                 "abandoned as it stands"});
        abandon_hook_calls(run.hook_calls);
        set_stack_pointer(was_stack);
        set_code_position(was_code);
    }
    return ran_out;
}

void set_input_source(InputSource source) {
    g_input_source = std::move(source);
}

void input_ran_out() {
    InputRun* run = g_input_run;
    if (!run) {
        std::fprintf(stderr, "sim: a wait found no scripted input left\n");
        std::abort();
    }
    if (hook_calls_in_progress() > run->hook_calls && g_input_source && g_input_source()) return;
    std::longjmp(run->jump, 1);
}

void reset_programs() {
    g_copies.clear();
    g_cur_ds = 0;
    g_resident_current = nullptr;
}
void restore_programs(const std::vector<Copy>& c, uint16_t ds) {
    g_copies = c;
    g_cur_ds = 0;
    g_resident_current = nullptr;
    if (ds) enter_copy(ds);
}

} // namespace sim

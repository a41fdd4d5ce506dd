// Programs on the simulated PC: copies of Vestrel with their start-ups and Resident
// records, and runs that end when the scripted input is used up.
#pragma once
#include "platform/seam.h"

#include <functional>
#include <string>
#include <vector>

namespace sim {

struct Copy {
    uint16_t psp = 0;
    bool resident = false;
    int exit_code = 0;
};
// Starts one copy of the program with these arguments and runs its start-up until it
// exits or stays resident. Returns the exit code, or -1 when it went resident.
int start_program(const std::vector<std::string>& args);
// Loads a copy (environment and program block, Resident record constructed) and makes
// it the running one without starting it, for tests of single operations. Its PSP
// segment, or 0 when memory is short.
uint16_t load_program(const std::vector<std::string>& args = {});
const std::vector<Copy>& copies();
// Makes the copy whose data segment is ds the running one (its Resident record).
void enter_copy(uint16_t ds);
uint16_t current_ds();
// Ends the running start-up (DOS exit / stay resident). Does not return.
[[noreturn]] void end_program(int code, bool resident);
// The program's arguments while its start-up runs.
int program_argc();
const char* program_argv(int i);
// No copies, none running: part of reset().
void reset_programs();
// Puts back the copies that copies() gave and makes the one at ds the running one (the
// machine's rewind; their memory comes back with the machine's).
void restore_programs(const std::vector<Copy>& c, uint16_t ds);

// Runs body; returns true when a keyboard wait inside it ran out of scripted input,
// false when body returned. Running out abandons body's frames with longjmp, so keep
// no C++ objects with destructors alive on them; what is put back then, and when a
// wait inside a hook call goes on instead, is told at its definition (sim_program.cpp).
bool run_until_input_end(const std::function<void()>& body);
// Where more scripted input comes from when a wait inside a hook call finds none left:
// the scenario runner queues the keys of its next script lines. True when it queued
// some. An empty function: no source (the wait's run ends).
using InputSource = std::function<bool()>;
void set_input_source(InputSource source);
// What a wait does when no scripted input is left: returns once the input source has
// queued more (for a wait inside a hook call), else ends the innermost
// run_until_input_end. Outside one the sim aborts.
void input_ran_out();

} // namespace sim

// The program's start-up, shared by both targets (startup/).
int vestrel_main();

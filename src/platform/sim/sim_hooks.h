// The simulated PC's hook dispatcher: what the real-mode dispatcher does when an
// interrupt reaches a hook block, with the running code's stack and code position and
// the stack limit the seam checks its calls against.
#pragma once
#include "platform/dos/layout.h"
#include "platform/seam.h"

#include <stddef.h>

namespace sim {

// The hook handler whose address seam_handler_address gave, or null.
HookHandler handler_at(FarPtr p);

// SS:SP of the code that is running. An interrupt that reaches a hook block pushes its
// return frame and the dispatcher's saved registers here; while a hook's handler runs
// it points into the hook's private slice, so nested interrupts land there.
FarPtr stack_pointer();
void set_stack_pointer(FarPtr sp);
// CS:IP of the code that is running, as an interrupt's return frame records it.
FarPtr code_position();
void set_code_position(FarPtr ip);
// The lowest offset of SS that the seam's calls may reach, as on the real PC: 0 outside
// hook handlers; while one runs, its slice's low end plus 6 bytes (the dispatcher sets
// it around the handler). A call that finds fewer than SEAM_CALL_ROOM bytes between SP
// and the limit is refused: seam_int and seam_call_handler give -1, nothing is called.
uint16_t stack_limit();
void set_stack_limit(uint16_t limit);
// The room the real seam's check demands: its own saved registers and the interrupt
// frame, and the share of the stack the called handler may use.
enum : uint16_t {
    SEAM_OWN_BYTES = DOS_SEAM_CALL_BYTES,
    SEAM_CALL_ROOM = SEAM_OWN_BYTES + DOS_BIOS_STACK_SHARE,
};
bool stack_has_room();
// Hook calls the dispatcher has entered and not yet left.
size_t hook_calls_in_progress();
// Leaves every hook call beyond the first `keep` (innermost first) as its return would:
// nesting, stack_top, the interrupted stack and code position. For runs that abandon
// their frames with longjmp (run_until_input_end, sim_program.h).
void abandon_hook_calls(size_t keep);

void reset_hooks();

} // namespace sim

// The foreground application of the simulated PC, and scripted runs that drive one
// simulated PC through starts of the program, keys, ticks and screen output.
#pragma once
#include "platform/sim/sim.h"

#include <iosfwd>
#include <string>

namespace sim {

// How the application in the foreground reads keys: function 00h; 01h until a key
// waits, then 00h; 11h until a key waits, then 10h; through DOS (INT 21h function 08h,
// waiting inside DOS, which issues the idle interrupt); not at all.
enum class AppKind { Reader, Peeker, Enhanced, Dos, None };
// With echo, it writes each character it gets through INT 10h teletype output.
void app_set(AppKind kind, bool echo);
AppKind app_kind();
// Runs the application until the scripted input (queue_key, queue_ticks) is used up.
void app_run();
// The application writes text through INT 10h teletype output.
void app_type(const std::string& text);
// n timer ticks pass while the application is idle.
void app_ticks(int n);
void reset_app(); // called by reset(): a reader without echo

// Runs a script, one command a line (blank lines and lines starting with # are
// skipped), on the machine as it is (reset and set up by the caller):
//   start [ARG...] | keys K [K...] | app reader|peeker|enhanced|dos|none [echo] |
//   type TEXT | ticks N | dos busy|free | hook NN | show vectors | show memory
// Writes the event log to out after each command; a bad line stops the run with a
// message naming `name` and the line on err. 0, or 2 for a bad line.
int run_script(std::istream& in, const std::string& name, std::ostream& out, std::ostream& err);

} // namespace sim

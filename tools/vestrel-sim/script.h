// The runner's scripts: one simulated PC driven line by line through starts of the
// program, the foreground application's keys and output, time, DOS's state and other
// resident programs.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace runner {

// Runs a script, one command a line (blank lines and lines starting with # are
// skipped), on the machine as it is (reset and set up by the caller):
//   start [ARG...] | keys K [K...] | app reader|peeker|enhanced|dos|none [echo|direct] |
//   type TEXT | direct TEXT | ticks N | dos busy|free | hook NN | show vectors |
//   show memory
// Writes the event log to out after each command; a bad line stops the run with a
// message naming `name` and the line on err. 0, or 2 for a bad line.
int run_script(std::istream& in, const std::string& name, std::ostream& out, std::ostream& err);

// Whether arguments fit DOS's command tail (a blank before each, DOS_TAIL_MAX characters).
enum : size_t { DOS_TAIL_MAX = 126 };
bool command_tail_fits(const std::vector<std::string>& args);

} // namespace runner

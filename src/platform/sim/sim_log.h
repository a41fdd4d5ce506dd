// The simulated PC's event log: one ordered record of everything a user or a test
// could observe (console output, synthesizer bytes, tones, exits, serial set-up, notes).
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

namespace sim {

enum class Ev { Console, Synth, Tone, Exit, Note, Serial };
struct Event {
    Ev kind;
    std::string bytes; // Console, Synth, Note
    int a = 0;         // Tone: Hz; Exit: code (-1 resident); Serial: port
    int b = 0;         // Tone: ticks; Synth: port; Serial: the line settings byte (AL)
};
const std::vector<Event>& events();
void clear_events();
// Whether events are kept (the default, and after reset). Without the log only the
// synthesizer's bytes are collected, for synth_bytes(): long runs of short inputs (the
// fuzz targets) need nothing else and skip the cost of a record per byte.
void keep_log(bool on);
void log_bytes(Ev kind, uint8_t byte, int port = 0);
void log_event(const Event& e);
// The log in the scenario runner's line format (console:, synth:, tone:, exit: ...).
std::string render_log();
// Everything sent to the synthesizer since the last clear, as one byte string.
std::string synth_bytes();
// How many bytes synth_bytes() holds, without joining them.
size_t synth_count();
// The console output with each CR LF line end shown as LF.
std::string console_text();
std::string escape(const std::string& bytes);

} // namespace sim

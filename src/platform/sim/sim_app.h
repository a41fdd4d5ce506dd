// The foreground application of the simulated PC: a program that reads keys in one of
// the common ways and writes text through the BIOS.
#pragma once
#include "platform/sim/sim.h"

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

} // namespace sim

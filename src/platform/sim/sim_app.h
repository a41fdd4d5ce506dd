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
// What it does with each character it gets: nothing, write it through INT 10h teletype
// output, or write it straight into video memory (video_direct).
enum class AppEcho { None, Bios, Direct };
void app_set(AppKind kind, AppEcho echo);
AppKind app_kind();
// Runs the application until the scripted input (queue_key, queue_ticks) is used up.
void app_run();
// The application writes text through INT 10h teletype output.
void app_type(const std::string& text);
// The application writes text straight into video memory.
void app_direct(const std::string& text);
// n timer ticks pass while the application is idle.
void app_ticks(int n);
void reset_app(); // called by reset(): a reader without echo

} // namespace sim

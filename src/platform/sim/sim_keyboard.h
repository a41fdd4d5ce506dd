// The simulated keyboard: the controller latch on port 60h, the BIOS keyboard
// interrupt 09h and services 16h, scripted input and the names of scripted keys.
#pragma once
#include "platform/seam.h"

#include <stddef.h>
#include <string>

namespace sim {

// A key as the BIOS reports it through INT 16h AH 00h, the shift-flag bits (0-3) held
// while it is pressed, and whether it is a grey cursor/editing key (stored with
// ASCII E0h, reported so by the enhanced functions 10h/11h only).
struct Key {
    uint8_t ascii = 0;
    uint8_t scan = 0;
    uint8_t shifts = 0;
    bool grey = false;
};
enum : uint8_t {
    SCAN_CAPS_LOCK = 0x3A,
    SCAN_NUM_LOCK = 0x45,
    SCAN_SCROLL_LOCK = 0x46,
    SCAN_INSERT = 0x52,
};
// Names for scripted keys: single printable characters, space, enter, esc, backspace,
// tab, del, ins, up, down, left, right, home, end, pgup, pgdn, f1..f10, ctrl+X and
// alt+X (letters and digits), ctrl+left, ctrl+right, capslock, numlock, scrolllock.
// False for an unknown name. A Ctrl+digit that the BIOS gives no code (all but 2 and
// 6) is a key with ASCII and scan 0: its interrupt happens, nothing is stored.
bool key_by_name(const std::string& name, Key* out);
// Presses a key now: the keyboard controller latches it (port 60h reads its scan
// code) and raises the keyboard interrupt 09h, which reaches the BIOS handler through
// the vector table (and through any hook of it). The BIOS handler toggles the lock
// flags for the lock keys (Insert is also stored), stores other keys at the buffer's
// tail and drops a key when the buffer is full.
void press_key(const Key& k);
void press_key(uint8_t ascii, uint8_t scan, uint8_t shifts = 0, bool grey = false);
// Whether the BIOS keyboard buffer holds no key.
bool keys_buffer_empty();

// Scripted input, run when a program waits for a key (INT 16h 00h/10h with an empty
// buffer, or SPIN_PEEKS peeks in a row that find none) or when a driver asks for it.
// Each key press comes after KEY_GAP_TICKS timer ticks, so time passes while a program
// waits.
enum : int { KEY_GAP_TICKS = 2, SPIN_PEEKS = 1000 };
void queue_key(const Key& k);
void queue_key(uint8_t ascii, uint8_t scan, uint8_t shifts = 0, bool grey = false);
void queue_ticks(int n);
size_t input_left();
// Runs the next scripted event with interrupts enabled; false when none is left.
bool run_next_input();
// What a wait does for its next event: runs it; when none is left, input_ran_out()
// first (sim_program.h), which returns only once more input is queued.
void await_input();

void reset_keyboard();

} // namespace sim

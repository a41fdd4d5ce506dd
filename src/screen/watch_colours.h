// The screen watch's highlight tracking: after a key the program was given, a run of
// cells that took the highlight another run lost is spoken; so is the highlighted run of
// a screen that appears, after its rows.
#pragma once
#include <stdint.h>

// The program was given a key: each watched row's colours and characters as they are
// now, before the program answers it.
void colours_key_given();
// Looks for the highlight the key moved: rows whose colours changed while their
// characters did not. settled: the program waits for its next key, so its answer is
// complete; otherwise it may still be drawing, and the look comes again at the next
// tick while the key is recent.
void colours_check(bool settled);
// A report is about to speak rows, each marked as it is spoken; once it has, when the
// screen's highlighted run lies on a marked row, that run is spoken once more.
void colours_mark(uint8_t row);
void colours_after_report();
// A new screen shape: nothing is known of its colours.
void colours_reset();
// The watched cells of a row, their characters (which 0) or colours (1), hashed.
uint32_t watch_cells_hash(uint8_t row, uint8_t which);

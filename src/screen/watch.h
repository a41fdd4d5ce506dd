// The screen watch: new text on the screen is spoken, whatever way a program put it
// there, once the screen has stood still for a moment.
#pragma once
#include <stdint.h>

// From the timer and DOS-idle hooks: a look at the screen at most every other tick.
void watch_tick();
// The screen as it is now becomes the starting point (installation, or reading mode
// or the settings dialogue has ended).
void watch_restart();
// The screen echo has dealt with a character a program wrote through the BIOS to
// (row, col), and spoken it when `spoken`; teletype output may have scrolled the screen.
void watch_echoed(uint8_t ch, int16_t row, int16_t col, bool teletype, bool spoken);
// Before the screen echo speaks a character written to (row, col): true when the watch
// speaks that row itself, because text before the cell has not been spoken yet (a label
// written through DOS, a value through the BIOS), so that the row is heard in order.
bool watch_takes(int16_t row, int16_t col);
// Cells (row, from..to) are no longer marked heard: the screen echo took its words back.
void watch_unheard(int16_t row, int16_t from, int16_t to);
// The screen echo has started to drop lines: they are the watch's to speak, and until
// it has, watch_owes says so (false with the watch off).
void watch_echo_skips(int16_t row);
bool watch_owes();
// The typing echo spoke ch; KEY_BACKSPACE stands for an editing key (Backspace, Del).
void watch_typed(uint16_t ch);
// The program was given a key: a highlight it moves in answer is spoken.
void watch_key_given();
// The program waits for its next key: its answer to the last one is on the screen.
void watch_key_wait();
// The automatic read after a cursor key has said 1 + this row (COLOURS_SAID_ALL: the
// highlighted text; 0: a character or a word): a highlight moved there is not said
// again; unless the cursor is below the screen or the row read is blank, the screen as
// it is becomes the starting point.
void watch_auto_read(uint8_t said);
// A key was typed: the watch's speech still going out is cut off.
void watch_cut_off();
// After a key's work: when it cut speech off, what the watch still held is dropped and
// the screen as it is now becomes its starting point.
void watch_key_done();

// The review position, the screen geometry taken with it, and moves within a window.
#pragma once
#include <stdint.h>

#include "settings/settings_state.h"

// The tone that tells what kind of move a command made, as review_show gives it.
enum ReviewTone : uint8_t { SHOW_SILENT, SHOW_COLUMN_TONE, SHOW_ROW_TONE, SHOW_CHAR_TONE };

void review_sync();
void review_show(ReviewTone kind);
void review_up();
void review_down();
void review_left();
void review_right();
void review_top();
void review_bottom();
void review_line_start();
void review_line_end();
void review_to_cursor();
void review_prev_word();
void review_next_word(bool speak);
bool is_word_char(uint16_t c);
// Entry n of the window table; a number outside 0..9 (from a settings file) means
// window 0, the screen.
ScreenWindow review_window(int n);
// The window the review moves are bounded by (current_window of the settings).
ScreenWindow review_current_window();

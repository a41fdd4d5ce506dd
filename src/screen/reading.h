// Turning screen cells into speech.
#pragma once

void read_word();
// Alt+O: the word, the review position staying where it was, with the column tone.
void read_word_in_place();
// Alt+I: the character under the screen cursor; with `spell`, a letter's phonetic word.
void read_cursor_char(bool spell);
// The review row from its first column up to, not including, the review column, cell
// by cell through the screen cursor.
void read_row_to_review_column();
void read_char_before_cursor();
void read_line();
void read_line_advance();
void read_screen_line();
void read_highlighted();
void describe_cell();
void say_row_column();
void say_review_column();
void say_review_row();
void say_colour(int n);

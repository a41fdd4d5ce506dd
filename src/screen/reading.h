// Turning screen cells into speech.
#pragma once

void read_word();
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

// Single-key setting changes with their spoken confirmation, and small reports.
#pragma once

#define PRODUCT_VERSION_TEXT "Vestrel V1.00A"

void capitals_toggle();
void delay_toggle();
void echo_mode_cycle();
void say_version();
void screen_echo_cycle();
void screen_watch_toggle();
void punctuation_toggle();
void compress_toggle();
void sounds_cycle();
void cursor_read_cycle();
void keys_on_report();
void delete_mode_toggle();
void say_lock_state(int was_on);

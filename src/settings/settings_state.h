#pragma once
#include <stdint.h>

// The user's settings; field order is the record's, defaults as installed.
struct ReaderSettings {
    uint8_t echo_mode = 1;
    uint8_t delete_reads_previous = 0;
    uint8_t compress = 0xFF;
    uint8_t pending_read = 0;
    uint8_t cursor_read_mode = 3;
    uint8_t spare_mode_1 = 0;
    uint8_t spare_mode_2 = 0;
    uint8_t output_window = 0;
    uint8_t find_window = 0;
    uint8_t highlight_window = 0;
    uint8_t spare_byte = 2;
    uint8_t punctuation = 0xFF;
    uint8_t cut_off_mode = 0;
    uint8_t screen_echo = 2;
    uint8_t capitals = 0;
    uint8_t sounds = 2;
    int8_t highlight_type = 0;
    uint8_t attributes = 0;
    int8_t current_window = 0;
};
static_assert(sizeof(ReaderSettings) == 19, "19 one-byte settings");

// Inclusive on all sides.
struct ScreenWindow {
    int8_t left, right, top, bottom;
};

enum : int { WINDOW_COUNT = 10, MARKER_COUNT = 26 };

struct Marker {
    uint8_t row, column;
};

struct SettingsState {
    ReaderSettings rs;
    ScreenWindow windows[WINDOW_COUNT] = {};
    Marker markers[MARKER_COUNT] = {};
    char file_name[41] = {}; // SettingsFileName
    uint16_t load_save_request = 0;
    uint16_t delay = 0xFFFF; // not saved
};
static_assert(sizeof(ScreenWindow) * WINDOW_COUNT == 40, "window table is 40 bytes");
static_assert(sizeof(Marker) * MARKER_COUNT == 52, "marker table is 52 bytes");

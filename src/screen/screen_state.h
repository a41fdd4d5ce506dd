// The screen part of the Resident record: the review position, the screen geometry
// taken with it, the adapter found, and the row buffer for copies of video memory.
#pragma once
#include <stdint.h>

struct ScreenPos {
    int16_t row = 0, column = 0;
};

struct ScreenGeometry {
    uint8_t mode = 0;
    int16_t last_col = 0;
    int16_t last_row = 0;
};

struct AdapterInfo {
    uint16_t detection_done = 0;
    uint8_t model_byte = 0;
    uint16_t ega_present = 0;
};

enum : int { ROW_BUFFER_CELLS = 80 };

struct ScreenState {
    ScreenPos review; // ReviewPos
    ScreenPos sync;   // SyncPos
    ScreenGeometry geometry;
    AdapterInfo adapter;
    uint8_t row_buffer[ROW_BUFFER_CELLS * 2] = {}; // RowBuffer: character, attribute
    uint8_t announced_attr = 0x07;
};

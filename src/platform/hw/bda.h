// The BIOS data area at 0040:0000, as far as the program and the simulated PC use it.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct [[gnu::packed]] BiosDataArea {
    uint16_t com_base[4]; // 00h: the serial ports' I/O addresses, 0 where none
    uint16_t lpt_base[3];
    uint16_t ebda_seg;
    uint16_t equipment; // 10h
    uint8_t reserved12[5];
    uint8_t shift_flags;  // 17h (hw/keyboard.h)
    uint8_t shift_flags2; // 18h: the keys held, of the enhanced keyboard
    uint8_t alt_keypad;
    uint16_t kbd_head; // 1Ah: offsets in this segment
    uint16_t kbd_tail;
    uint16_t kbd_buffer[16]; // 1Eh..3Dh: scan code high, ASCII low
    uint8_t reserved3e[11];
    uint8_t video_mode; // 49h
    uint16_t columns;
    uint16_t page_size;  // bytes
    uint16_t page_start; // the active page's offset in video memory
    uint16_t cursor[8];  // 50h: each page's cursor, column low, row high
    uint16_t cursor_shape;
    uint8_t active_page; // 62h
    uint16_t crtc_base;  // 63h
    uint8_t mode_control;
    uint8_t palette;
    uint8_t reserved67[5];
    uint32_t ticks;   // 6Ch: since midnight
    uint8_t midnight; // 70h: set when the tick count wraps
    uint8_t reserved71[15];
    uint16_t kbd_start; // 80h: the keyboard buffer's bounds, on AT BIOSes
    uint16_t kbd_end;
    uint8_t rows_minus_1; // 84h: EGA and later
    uint16_t char_height;
};
static_assert(
    offsetof(BiosDataArea, equipment) == 0x10 && offsetof(BiosDataArea, shift_flags) == 0x17 &&
        offsetof(BiosDataArea, kbd_head) == 0x1A && offsetof(BiosDataArea, kbd_buffer) == 0x1E &&
        offsetof(BiosDataArea, video_mode) == 0x49 && offsetof(BiosDataArea, cursor) == 0x50 &&
        offsetof(BiosDataArea, active_page) == 0x62 && offsetof(BiosDataArea, ticks) == 0x6C &&
        offsetof(BiosDataArea, midnight) == 0x70 && offsetof(BiosDataArea, kbd_start) == 0x80 &&
        offsetof(BiosDataArea, rows_minus_1) == 0x84 && sizeof(BiosDataArea) == 0x87,
    "the BIOS data area's fields where every PC BIOS has them");

enum : uint16_t {
    BDA_SEG = 0x0040,
    BDA_COM_BASE = offsetof(BiosDataArea, com_base),
    BDA_LPT_BASE = offsetof(BiosDataArea, lpt_base),
    BDA_EQUIPMENT = offsetof(BiosDataArea, equipment),
    BDA_SHIFT_FLAGS = offsetof(BiosDataArea, shift_flags),
    BDA_SHIFT_FLAGS2 = offsetof(BiosDataArea, shift_flags2),
    BDA_KBD_HEAD = offsetof(BiosDataArea, kbd_head),
    BDA_KBD_TAIL = offsetof(BiosDataArea, kbd_tail),
    BDA_KBD_FIRST = offsetof(BiosDataArea, kbd_buffer),
    BDA_KBD_END = offsetof(BiosDataArea, kbd_buffer) + sizeof(BiosDataArea::kbd_buffer),
    BDA_MODE = offsetof(BiosDataArea, video_mode),
    BDA_COLUMNS = offsetof(BiosDataArea, columns),
    BDA_PAGE_SIZE = offsetof(BiosDataArea, page_size),
    BDA_PAGE_START = offsetof(BiosDataArea, page_start),
    BDA_CURSOR = offsetof(BiosDataArea, cursor), // page 0: column, then row
    BDA_CURSOR_SHAPE = offsetof(BiosDataArea, cursor_shape),
    BDA_PAGE = offsetof(BiosDataArea, active_page),
    BDA_CRTC = offsetof(BiosDataArea, crtc_base),
    BDA_TICKS = offsetof(BiosDataArea, ticks),
    BDA_MIDNIGHT = offsetof(BiosDataArea, midnight),
    BDA_KBD_BUF_START = offsetof(BiosDataArea, kbd_start),
    BDA_KBD_BUF_END = offsetof(BiosDataArea, kbd_end),
    BDA_ROWS_MINUS_1 = offsetof(BiosDataArea, rows_minus_1),
    BDA_CHAR_HEIGHT = offsetof(BiosDataArea, char_height),
};

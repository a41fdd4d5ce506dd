// The user's settings, the window and marker tables, and the values the multi-valued
// settings take.
#pragma once
#include <stdint.h>

// The settings are single bytes of the settings file, so a loaded file may hold any
// value; each byte is compared against these names, and a value without one is
// treated as the code that reads it says (mostly as off).

// echo_mode: how typed characters are echoed.
enum EchoMode : uint8_t { ECHO_OFF, ECHO_CHARACTERS, ECHO_WORDS, ECHO_MODE_COUNT };

// screen_echo: what of the text programs write through the BIOS is spoken; auto leaves
// out the echo of a key just typed.
enum ScreenEcho : uint8_t { SCREEN_ECHO_OFF, SCREEN_ECHO_ON, SCREEN_ECHO_AUTO, SCREEN_ECHO_COUNT };

// cut_off_mode: which commands silence the speech in progress before they act.
enum CutOffMode : uint8_t { CUT_OFF_NONE, CUT_OFF_CURSOR_KEYS, CUT_OFF_ALL_KEYS };

// sounds: which speaker tones sound; beeps are the error beep alone.
enum Sounds : uint8_t { SOUNDS_OFF, SOUNDS_BEEPS, SOUNDS_ALL, SOUNDS_COUNT };

// cursor_read_mode: what the Up and Down keys read once the application has moved the
// cursor; pending_read: the read a cursor key left for the application's next key
// request. The reading-mode cycle steps through the first CURSOR_READ_CYCLE values;
// highlighted (which replaces the reads of every cursor key) and the row up to the
// cursor come only from a settings file.
enum CursorRead : uint8_t {
    CURSOR_READ_OFF,
    CURSOR_READ_CHAR,
    CURSOR_READ_WORD,
    CURSOR_READ_LINE,
    CURSOR_READ_HIGHLIGHTED,
    CURSOR_READ_TO_CURSOR,
    CURSOR_READ_CYCLE = CURSOR_READ_HIGHLIGHTED,
};

// highlight_type: which cells highlighted reading takes; 0 to 7 name a foreground
// colour, and any other value takes no cell.
enum HighlightType : int8_t {
    HIGHLIGHT_COLOUR_LAST = 7,
    HIGHLIGHT_BLINKING = 'B',
    HIGHLIGHT_INVERSE = 'I',
    HIGHLIGHT_UNDERLINED = 'U',
};

// screen_watch: whether text that appears on the screen is spoken, however it got there.
enum ScreenWatch : uint8_t { SCREEN_WATCH_OFF, SCREEN_WATCH_ON };

// The user's settings; field order is the record's, defaults as installed.
struct ReaderSettings {
    uint8_t echo_mode = ECHO_CHARACTERS;
    uint8_t delete_reads_previous = 0;
    uint8_t compress = 0xFF;
    uint8_t pending_read = CURSOR_READ_OFF;
    uint8_t cursor_read_mode = CURSOR_READ_LINE;
    uint8_t screen_watch = SCREEN_WATCH_OFF;
    uint8_t spare_mode_2 = 0;
    uint8_t output_window = 0;
    uint8_t find_window = 0;
    uint8_t highlight_window = 0;
    uint8_t spare_byte = 2;
    uint8_t punctuation = 0xFF;
    uint8_t cut_off_mode = CUT_OFF_NONE;
    uint8_t screen_echo = SCREEN_ECHO_AUTO;
    uint8_t capitals = 0;
    uint8_t sounds = SOUNDS_ALL;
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

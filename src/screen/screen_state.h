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

// Page 0 of a text mode: where its cells lie and how many there are.
struct TextScreen {
    uint16_t seg = 0;
    uint8_t mode = 0, cols = 0;
    int16_t rows = 0;
};

// The screen watch keeps a signature of each watched row, never the text itself, and a
// bit for each cell whose text has been heard since the row was signed.
// Typed keys are kept from one report to the next: at 40 keys a second, half a second's
// (the longest a report waits while the screen keeps changing) is 20.
enum : int { WATCH_ROWS = 50, WATCH_TYPED = 32, WATCH_COLS = 80, WATCH_ROW_BITS = WATCH_COLS / 8 };

// The text screen the signatures belong to, and the part of it watched (the output
// window, clamped to the screen).
struct WatchShape {
    TextScreen screen;
    uint8_t left = 0, right = 0, top = 0, bottom = 0;
};

// A row a program keeps rewriting in place (a clock, a counter): its text as last
// spoken, so that only the words that changed are spoken, and when.
enum : int { WATCH_LIVE_ROWS = 2 };
enum : uint8_t { WATCH_NO_ROW = 0xFF };
struct LiveRow {
    uint8_t row = WATCH_NO_ROW;
    uint8_t run = 0;      // reports at which it had changed, in a row
    uint16_t seen = 0;    // its signature at the last report
    uint16_t said = 0;    // the tick count when it was last spoken
    uint16_t changed = 0; // and when it last changed
    uint8_t text[WATCH_COLS] = {};
};

// A key the typing echo spoke, and the cell the program echoes it to: the cursor then.
struct TypedKey {
    uint8_t ch = 0, row = 0, col = 0;
};

struct WatchState {
    uint16_t sig[WATCH_ROWS] = {}; // each row as it was when the watch last reported
    uint32_t sig_total = 0;        // the whole watched screen then, as a look hashes it
    uint32_t look_total = 0;       // the whole watched screen at the previous look
    WatchShape shape;
    uint8_t last_tick = 0;   // the low byte of the tick count at the last look
    uint8_t fresh = 1;       // the next look takes the screen as its starting point
    uint8_t blank_start = 0; // the next look in a text mode starts from a blank screen
    uint8_t busy = 0;        // a look is running
    uint8_t waited = 0;      // ticks since the screen first differed from the signatures
    uint8_t quiet = 0xFF;    // ticks since the watch last spoke
    uint8_t spoke = 0;       // the watch's speech may still be going out
    uint8_t edited = 0;      // 1 + the row Backspace or Del was typed on since the last report
    uint8_t typed_count = 0; // characters the typing echo spoke since the last report
    TypedKey typed[WATCH_TYPED];
    uint8_t append_at = 0; // of the row just signed: the column after its old text
    uint8_t last_col = 0;  // and its last non-blank column
    uint16_t row_at = 0;   // and where its first cell lies in video memory
    uint8_t started = 0;   // of the row being spoken
    uint8_t at = 0;        // the old row a report compares the row with
    uint8_t marked = 0;    // a cell is marked heard
    // The row the screen echo wrote last (0xFF: none since a scroll), and whether the
    // watch speaks that row instead, in column order, with text before the write that
    // has not been spoken.
    uint8_t echo_row = 0xFF, echo_left = 0;
    uint8_t echo_owes = 0; // lines the screen echo dropped are still to be reported
    uint8_t cuts = 0;      // the transmit buffer's cut-off count the watch has seen
    // Output gone by unheard: the topmost row with text no one has spoken yet (the
    // screen echo dropped it, or a report found no room for it), lines scrolled away
    // unheard (lost, said before the next row spoken), a scroll the screen echo saw
    // since the last report; judged: the report has looked for lines lost; held: a live
    // row's change waits for its turn.
    uint8_t owed = WATCH_NO_ROW;
    uint8_t lost = 0, scrolled = 0, judged = 0, held = 0;
    LiveRow live[WATCH_LIVE_ROWS];
    // By old row, as sig: the cells the screen echo has spoken since the row was signed.
    uint8_t heard[WATCH_ROWS][WATCH_ROW_BITS] = {};
};

// What the watch knows of the screen's colours: each row as the program had it when it
// was given its last key, so that a highlight the key moved can be found, and the
// highlighted run found last.
enum : uint8_t { COLOURS_NO_ROW = 0xFF, COLOURS_SAID_ALL = 0xFF };
struct WatchColours {
    uint16_t attrs[WATCH_ROWS] = {}; // each row's colours then
    uint16_t chars[WATCH_ROWS] = {}; // and its characters
    uint8_t key = 0;                 // a colour change after that key is still looked for
    uint8_t key_tick = 0;            // the low byte of the tick count then
    uint8_t said = 0;                // the automatic read after it said 1 + this row, or everything
    uint8_t row = COLOURS_NO_ROW, left = 0, right = 0; // the highlighted run found last
    uint8_t rows[(WATCH_ROWS + 7) / 8] = {};           // rows a run is looked for on
};

struct ScreenState {
    ScreenPos review; // ReviewPos
    ScreenPos sync;   // SyncPos
    ScreenGeometry geometry;
    AdapterInfo adapter;
    uint8_t row_buffer[ROW_BUFFER_CELLS * 2] = {}; // RowBuffer: character, attribute
    uint8_t announced_attr = 0x07;
    WatchState watch;
    WatchColours colours;
};

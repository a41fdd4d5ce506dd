// The synthesizer byte channel and the eight parameter lines of the parameter file.
#pragma once
#include <stdint.h>

// A line is read into PARAM_LINE_SIZE bytes: at most PARAM_LINE_MAX characters, its line
// feed among them when it fits, and the zero byte.
// The loader's room while it reads (PARAM_LINES_ROOM): every line at its longest and the
// last one's zero byte, rounded up to the heap's alignment.
enum : int {
    PARAM_LINE_COUNT = 8,
    PARAM_LINE_SIZE = 256,
    PARAM_LINE_MAX = PARAM_LINE_SIZE - 2,
    PARAM_LINES_ROOM = (PARAM_LINE_COUNT * PARAM_LINE_MAX + 1 + 3) & ~3,
    VOICE_INDEX_COUNT = 6
};
// Line 0 holds the speech rates, the list every cut-off sends again; lines 1 to 4 the
// further voice lists (F3 to F10 in reading mode).
enum : int { PARAM_LINE_RATE = 0 };
#define PARAM_FILE_NAME "default.VRL"

// Where the item of a parameter line starting at p ends (a comma or `end`), without
// sending; an escape cut by `end` is no part of the item. Inline: the settings tool
// finds the installed rate position with it.
inline int param_item_end(const char* l, int p, int end) {
    while (p < end && l[p] != ',') {
        if (l[p] != '\\')
            ++p;
        else if (p + 3 < end)
            p += 4;
        else
            return end;
    }
    return p;
}

// Reads the eight lines of the parameter file and keeps, packed, only the characters
// of each before its first line feed or zero byte; without the file every line is empty.
void load_param_file();
// Line n (0..7) as loaded: *len characters, no line feed or zero byte among them.
const char* param_line(int n, int* len);
void synth_send(uint16_t b);

// The transmit buffer of the serial channels: synth_send queues a byte and returns, and
// the port's transmit interrupt sends it. Without the buffer (the printer port, no UART,
// no transmit interrupt) every byte goes through the BIOS at once and nothing waits.
enum : int { SYNTH_BUFFER_SIZE = 512, SYNTH_BUFFER_ROOM = SYNTH_BUFFER_SIZE - 1 };
// Bytes waiting to be sent (0 without the buffer).
int synth_queued();
// Whether n more bytes would fit without waiting (always without the buffer).
bool synth_room(int n);
// Waits until n more bytes fit (at most SYNTH_BUFFER_ROOM), as the speech a user
// asked for does byte by byte; returns at once without the buffer.
void synth_wait_room(int n);
// Speech the program can do without (the screen echo, the screen watch): what is sent
// between synth_optional_begin and synth_optional_end goes whole or not at all, so a
// command string is never cut. Nothing waits for room; the end says whether it went.
// With the buffer the pair keeps interrupts disabled in between, so nothing else can
// send meanwhile.
void synth_optional_begin();
bool synth_optional_end();
// Drops what is still queued (a cut-off: synth_reset).
void synth_drop_queued();
// The cut-offs so far, counting on (wrapping): a change means speech was cut off.
uint8_t synth_cuts();
// Where the next byte queued goes (inside droppable speech, its next byte), and taking
// back the bytes queued from such a place on, when none of them has gone out yet:
// false then, and nothing changes. Without the buffer nothing can be taken back.
uint16_t synth_position();
bool synth_take_back(uint16_t from);
// Every timer tick: a transmit interrupt that does not come within a few ticks means
// the port's IRQ line is not there; what is queued then goes through the BIOS, and so
// does every later byte.
void synth_tick();
void send_param_line(int n);
void phrase_end();
void synth_reset();
void voice_next(int n, bool wrap);
void voice_prev(int n);
void voice_back(int n);

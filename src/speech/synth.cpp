// The synthesizer byte channel and the parameter lines: loading, escapes, and the
// voice-setting steps through the item lists.
//
// Every walk over a line stays within the characters loaded (param_line): those before
// the line's first line feed or zero byte. An escape whose three characters do not all
// lie before that end sends nothing and ends the walk there.
//
// VoiceIndex holds positions 0..127 only. An item that ends beyond position 127
// cannot be recorded, so it cannot be reached: a forward step treats the last item
// ending at or before 127 as the end of the list (wrapping, or sending that item
// again), and a position outside its line (negative, or past the line's end) counts
// as 0.
#include "speech/synth.h"

#include "platform/bios.h"
#include "platform/resident.h"
#include "platform/runtime.h"

enum : int { VOICE_POS_MAX = 127 };
enum : int { LINE_CUT_OFF = 5, LINE_END_OF_PHRASE = 7 };

static_assert(sizeof(SpeechState::param_at) / sizeof(SpeechState::param_at[0]) ==
                      PARAM_LINE_COUNT &&
                  sizeof(SpeechState::param_len) == PARAM_LINE_COUNT,
              "a place for each parameter line");
static_assert(PARAM_LINE_MAX <= 0xFF, "a line's length fits its byte");
static_assert(sizeof(SpeechState::voice_index) == VOICE_INDEX_COUNT, "voice index entries");

const char* param_line(int n, int* len) {
    const SpeechState& s = vr().speech;
    *len = s.param_len[n];
    return static_cast<const char*>(seam_near(s.param_at[n]));
}

// The length of line n: where every walk over it must stop.
static int line_end(int n) {
    int len;
    param_line(n, &len);
    return len;
}

static uint8_t escape_byte(const char* c) {
    int v = 100 * (static_cast<unsigned char>(c[0]) - 48) +
            10 * (static_cast<unsigned char>(c[1]) - 48) + (static_cast<unsigned char>(c[2]) - 48);
    return uint8_t(v & 0xFF);
}

// Sends characters [p, stop) of a line, escapes decoded; stop never splits an escape.
static void send_range(const char* l, int p, int stop) {
    while (p < stop) {
        if (l[p] == '\\') {
            if (p + 3 >= stop) return;
            synth_send(escape_byte(l + p + 1));
            p += 4;
        } else {
            synth_send(static_cast<unsigned char>(l[p]));
            ++p;
        }
    }
}

void send_param_line(int n) {
    if (n < 0 || n >= PARAM_LINE_COUNT) return;
    int len;
    const char* l = param_line(n, &len);
    send_range(l, 0, len);
}

void phrase_end() {
    if (line_end(LINE_END_OF_PHRASE) == 0)
        synth_send(13);
    else
        send_param_line(LINE_END_OF_PHRASE);
}

void synth_reset() {
    synth_drop_queued(); // that speech is cut off anyway
    send_param_line(LINE_CUT_OFF);
    voice_back(PARAM_LINE_RATE);
    voice_next(PARAM_LINE_RATE, false);
}

static bool voice_line(int n) {
    return n >= 0 && n < VOICE_INDEX_COUNT - 1;
}

// The stored position of line n, or 0 when it lies outside the line.
static int voice_pos(int n, int end) {
    int p = vr().speech.voice_index[n];
    return (p < 0 || p > end) ? 0 : p;
}

static int back_from(const char* l, int p) {
    while (p > 0) {
        --p;
        if (l[p] == ',') break;
    }
    return p;
}

void voice_back(int n) {
    if (!voice_line(n)) return;
    int end;
    const char* l = param_line(n, &end);
    if (end == 0) return;
    vr().speech.voice_index[n] = int8_t(back_from(l, voice_pos(n, end)));
}

void voice_next(int n, bool wrap) {
    if (!voice_line(n)) return;
    int end;
    const char* l = param_line(n, &end);
    if (end == 0) return;
    int p = voice_pos(n, end);
    // Two tries: the step itself, then, when the next item is out of reach, the
    // same step as at the end of the list.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool at_last = p == end || attempt == 1;
        if (at_last) p = wrap ? 0 : back_from(l, p);
        int start = (p < end && l[p] == ',') ? p + 1 : p;
        int stop = param_item_end(l, start, end);
        if (stop <= VOICE_POS_MAX) {
            send_range(l, start, stop);
            vr().speech.voice_index[n] = int8_t(stop);
            return;
        }
        if (at_last) break;
    }
    vr().speech.voice_index[n] = 0; // nothing reachable from here
}

void voice_prev(int n) {
    voice_back(n);
    voice_back(n);
    voice_next(n, false);
}

STARTUP_DATA static const char NO_PARAM_FILE[] =
    "\nDEFAULT.VRL not found ... no parameters for synthesiser.\n";
STARTUP_DATA static const char PARAM_FILE_IN_FOLDER[] = "DEFAULT.VRL";

// The parameter file of the current directory; else, for a program installed in a
// folder of its own (a BIN folder on the PATH), the one beside VESTREL.COM, whose path
// is built in the loader's room (resident, as DOS needs it) and said. False with neither.
STARTUP_CODE static bool open_param_file(TextFile* f, char* room) {
    if (text_open(f, PARAM_FILE_NAME) == 0) return true;
    if (!program_folder_file(PARAM_FILE_IN_FOLDER, room, PARAM_LINES_ROOM) ||
        text_open_resident(f, room) != 0)
        return false;
    console_write("Parameters loaded from ");
    console_write(room);
    console_write(".\n");
    return true;
}

// A line cut at its room's end shifts every later line by one, which the user would
// otherwise only hear: named at start. i counts from 0.
static_assert(PARAM_LINE_MAX == 254, "the figure the warning names");
STARTUP_CODE static void warn_cut_line(int i) {
    char n[] = "Line 1 of DEFAULT.VRL is cut after 254 characters; its rest is ";
    n[5] = char('1' + i);
    console_write(n);
    if (i + 1 < PARAM_LINE_COUNT) {
        char next[] = "read as line 2.\n";
        next[13] = char('2' + i);
        console_write(next);
    } else {
        console_write("not read.\n");
    }
}

// Each line is read where the one before it ends, and only its characters up to its
// line feed or zero byte are kept there; the reader's buffer after that room and the
// rest of the room are given back.
STARTUP_CODE void load_param_file() {
    SpeechState& s = vr().speech;
    for (uint8_t& len : s.param_len) len = 0;
    uint16_t mark = heap_mark();
    char* text = static_cast<char*>(heap_alloc(PARAM_LINES_ROOM));
    TextFile* f = static_cast<TextFile*>(heap_alloc(sizeof(TextFile)));
    if (!text || !f || !open_param_file(f, text)) {
        heap_release(mark);
        console_write(NO_PARAM_FILE);
        return;
    }
    uint16_t at = far_address(text).off;
    uint16_t used = 0;
    for (int i = 0; i < PARAM_LINE_COUNT; ++i) {
        char* l = text + used;
        int n = text_read_line(f, l, PARAM_LINE_MAX);
        int len = 0;
        while (len < n && l[len] != '\n' && l[len] != 0) ++len;
        if (len == PARAM_LINE_MAX && !text_at_end(f)) warn_cut_line(i);
        s.param_at[i] = uint16_t(at + used);
        s.param_len[i] = uint8_t(len);
        used = uint16_t(used + len);
    }
    text_close(f);
    heap_release(mark);
    heap_alloc(used); // the same place, as far as the lines reach
}

// The 116-byte settings file and the spoken dialogue that loads or saves it.
#include "settings/settings_file.h"

#include "commands/event_hooks.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/resident.h"
#include "settings/settings_layout.h"
#include "screen/watch.h"
#include "speech/speak.h"
#include "speech/tones.h"

#include <stddef.h>

namespace {

enum : uint16_t { FILE_PIECES = SETTINGS_BYTE_COUNT + 3 };
constexpr SettingsByteOffsets FILE_BYTES = settings_byte_offsets();
static_assert(int(SETTINGS_FILE_SIZE) == int(SETTINGS_FILE_BYTES), "one size of the settings file");
static_assert(sizeof(SettingsState::file_name) <= IO_SCRATCH_SIZE,
              "a file name fits the scratch area DOS reads it from");

struct FilePiece {
    uint8_t* at;
    uint16_t length;
};

// Piece i of the file, in file order: where it lives in the resident record.
FilePiece file_piece(int i) {
    SettingsState& s = vr().settings;
    if (i < SETTINGS_BYTE_COUNT) return {reinterpret_cast<uint8_t*>(&s.rs) + FILE_BYTES.at[i], 1};
    switch (i) {
    case SETTINGS_BYTE_COUNT: return {reinterpret_cast<uint8_t*>(s.markers), sizeof s.markers};
    case SETTINGS_BYTE_COUNT + 1: return {reinterpret_cast<uint8_t*>(s.windows), sizeof s.windows};
    default:
        return {reinterpret_cast<uint8_t*>(vr().speech.voice_index),
                sizeof vr().speech.voice_index};
    }
}

} // namespace

// Spoken entry of a file name; there is no cancel key, Enter ends it.
static void read_file_name() {
    char* name = vr().settings.file_name;
    int count = 0;
    for (;;) {
        uint16_t code = 0;
        kbd_read_key(&code);
        if (code == KEY_BACKSPACE || code == KEY_DEL_CHAR) {
            if (count > 0) {
                --count;
                say("d leat");
            } else {
                beep_error();
            }
            continue;
        }
        if (code == KEY_ENTER) {
            name[count] = 0;
            return;
        }
        speak_char(code, true);
        name[count++] = char(code);
        if (count == SETTINGS_NAME_MAX) {
            beep_error();
            name[count] = 0;
            return;
        }
    }
}

// Reads as much of the file as it holds, straight into the fields; a short file
// changes only what it supplies. 0 when the file could be opened.
// Inlined into both callers: a call level of its own would deepen the dialogue's
// stack path in the timer and idle hooks.
[[gnu::always_inline]] static inline void read_and_close(int handle) {
    for (int i = 0; i < FILE_PIECES; ++i) {
        FilePiece p = file_piece(i);
        uint16_t got = 0;
        dos_read(handle, p.at, p.length, &got);
    }
    dos_close(handle);
    video_fast_refresh(vr());
}

int settings_file_read(const char* name) {
    int handle = -1;
    if (dos_open(name, 0, &handle) != 0) return -1;
    read_and_close(handle);
    return 0;
}

STARTUP_CODE void settings_file_read_open(int handle) {
    read_and_close(handle);
}

void settings_file_load(const char* name) {
    if (settings_file_read(name) != 0) say("Load failed.");
}

// Writes the 116 bytes; a write that fails or falls short (a full disk) is reported,
// leaving the file as far as it was written.
void settings_file_save(const char* name) {
    int handle = -1;
    if (dos_create(name, &handle) != 0) {
        say("Save failed.");
        return;
    }
    bool ok = true;
    for (int i = 0; i < FILE_PIECES && ok; ++i) {
        FilePiece p = file_piece(i);
        uint16_t put = 0;
        ok = dos_write(handle, p.at, p.length, &put) == 0 && put == p.length;
    }
    if (dos_close(handle) != 0) ok = false;
    if (!ok) say("Save failed.");
}

// The spoken dialogue; it owns the keyboard while it runs.
void load_or_save() {
    CommandsState& cs = commands_state();
    uint16_t was_active = cs.reading_active;
    cs.reading_active = 0xFFFF;
    say("Load or Save? ");
    uint16_t code = 0;
    bool ascii = kbd_read_key(&code) != 0;
    if (ascii) code = key_upper(code);
    if (code == 'L') {
        say("Load from? ");
        read_file_name();
        settings_file_load(vr().settings.file_name);
    } else if (code == 'S') {
        say("Save to? ");
        read_file_name();
        settings_file_save(vr().settings.file_name);
    } else {
        beep_error();
    }
    cs.reading_active = was_active;
    watch_restart();
}

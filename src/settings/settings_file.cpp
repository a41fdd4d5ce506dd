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
// changes only what it supplies. The number of bytes read.
// Inlined into both callers: a call level of its own would deepen the dialogue's
// stack path in the timer and idle hooks.
[[gnu::always_inline]] static inline int read_and_close(int handle) {
    int total = 0;
    for (int i = 0; i < FILE_PIECES; ++i) {
        FilePiece p = file_piece(i);
        uint16_t got = 0;
        dos_read(handle, p.at, p.length, &got);
        total += got;
    }
    dos_close(handle);
    video_fast_refresh(vr());
    return total;
}

// A character device (CON, AUX, COM1, ...) is never read or written: a read of CON waits
// for keys that no one can give inside a hook, and AUX is the synthesizer's line.
int settings_file_read(const char* name) {
    int handle = -1;
    if (dos_open(name, 0, &handle) != 0) return SETTINGS_NOT_OPENED;
    if (dos_is_device(handle) != 0) {
        dos_close(handle);
        return SETTINGS_DEVICE;
    }
    return read_and_close(handle);
}

STARTUP_CODE int settings_file_read_open(int handle) {
    return read_and_close(handle);
}

static void say_failed(const char* text, bool beep) {
    say(text);
    if (beep) beep_error();
}

void settings_file_load(const char* name) {
    dos_file_work_begin();
    int got = settings_file_read(name);
    dos_file_work_end();
    if (got < 0) say_failed("Load failed.", got == SETTINGS_DEVICE);
}

// The folder of `name` in the scratch area, for a temporary file beside it: everything
// through its last separator, and ".\" for the current folder (of a drive). False when
// the name ends in a separator (no file name).
static bool temp_folder(const char* name) {
    char* s = vr().platform.io_scratch;
    int end = 0, i = 0;
    for (; name[i]; ++i)
        if (name[i] == '\\' || name[i] == '/' || name[i] == ':') end = i + 1;
    if (end == i) return false;
    for (i = 0; i < end; ++i) s[i] = name[i];
    if (end == 0 || name[end - 1] == ':') {
        s[end++] = '.';
        s[end++] = '\\';
    }
    s[end] = 0;
    return true;
}

// The 116 bytes go to a new file beside the old one, which is replaced only when the
// new one is whole and closed: a failure leaves the old file as it was and takes the
// new one away again. DOS gets the name from the dialogue's field (resident).
static int save_replacing(const char* name) {
    char* kept = vr().settings.file_name;
    if (name != kept) {
        int n = 0;
        while (name[n] && n < SETTINGS_NAME_MAX) kept[n] = name[n], ++n;
        if (name[n]) return SETTINGS_NOT_OPENED;
        kept[n] = 0;
    }
    int handle = -1;
    if (dos_open(kept, 0, &handle) == 0) {
        int device = dos_is_device(handle);
        dos_close(handle);
        if (device != 0) return SETTINGS_DEVICE;
    }
    if (!temp_folder(kept) || dos_create_unique(&handle) != 0) return SETTINGS_NOT_OPENED;
    bool ok = true;
    for (int i = 0; i < FILE_PIECES && ok; ++i) {
        FilePiece p = file_piece(i);
        uint16_t put = 0;
        ok = dos_write(handle, p.at, p.length, &put) == 0 && put == p.length;
    }
    if (dos_close(handle) != 0) ok = false;
    const char* temp = vr().platform.io_scratch;
    if (ok) {
        int e = dos_delete(kept);
        ok = e == 0 || e == DOS_FILE_NOT_FOUND;
    }
    if (!ok) {
        dos_delete(temp);
        return SETTINGS_NOT_OPENED;
    }
    // Past the delete the new file is the only copy: a failed rename leaves it under
    // its temporary name.
    return dos_rename(temp, kept) == 0 ? 0 : SETTINGS_NOT_OPENED;
}

void settings_file_save(const char* name) {
    dos_file_work_begin();
    int e = save_replacing(name);
    dos_file_work_end();
    if (e) say_failed("Save failed.", e == SETTINGS_DEVICE);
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

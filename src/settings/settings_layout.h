// Where each byte of the 116-byte settings file lives. The resident loader and the
// host settings tool both read this one definition of names, order and offsets.
#pragma once
#include "settings/settings_state.h"
#include "speech/speech_state.h"

#include <stddef.h>
#include <stdint.h>

enum : int {
    SETTINGS_BYTE_COUNT = 18,
    SETTINGS_MARKERS_AT = SETTINGS_BYTE_COUNT,
    SETTINGS_WINDOWS_AT = SETTINGS_MARKERS_AT + MARKER_COUNT * 2,
    SETTINGS_VOICES_AT = SETTINGS_WINDOWS_AT + WINDOW_COUNT * 4,
    SETTINGS_VOICE_COUNT = 6,
    SETTINGS_FILE_BYTES = SETTINGS_VOICES_AT + SETTINGS_VOICE_COUNT,
};
static_assert(SETTINGS_FILE_BYTES == 116, "the settings file is 116 bytes");
static_assert(sizeof(SpeechState::voice_index) == SETTINGS_VOICE_COUNT, "six voice positions");

// A one-byte setting of the file: its name in the settings tool and its place in the
// record. The file holds them in this order, which is not the record's.
struct SettingsByte {
    const char* name;
    uint8_t record_offset;
};

constexpr SettingsByte SETTINGS_BYTES[SETTINGS_BYTE_COUNT] = {
    {.name = "echo_mode", .record_offset = offsetof(ReaderSettings, echo_mode)},
    {.name = "cursor_read", .record_offset = offsetof(ReaderSettings, cursor_read_mode)},
    {.name = "output_window", .record_offset = offsetof(ReaderSettings, output_window)},
    {.name = "find_window", .record_offset = offsetof(ReaderSettings, find_window)},
    {.name = "highlight_window", .record_offset = offsetof(ReaderSettings, highlight_window)},
    {.name = "attributes", .record_offset = offsetof(ReaderSettings, attributes)},
    {.name = "punctuation", .record_offset = offsetof(ReaderSettings, punctuation)},
    {.name = "cut_off", .record_offset = offsetof(ReaderSettings, cut_off_mode)},
    {.name = "screen_echo", .record_offset = offsetof(ReaderSettings, screen_echo)},
    {.name = "capitals", .record_offset = offsetof(ReaderSettings, capitals)},
    {.name = "sounds", .record_offset = offsetof(ReaderSettings, sounds)},
    {.name = "current_window", .record_offset = offsetof(ReaderSettings, current_window)},
    {.name = "screen_watch", .record_offset = offsetof(ReaderSettings, screen_watch)},
    {.name = "spare_mode_2", .record_offset = offsetof(ReaderSettings, spare_mode_2)},
    {.name = "highlight_type", .record_offset = offsetof(ReaderSettings, highlight_type)},
    {.name = "compress", .record_offset = offsetof(ReaderSettings, compress)},
    {.name = "spare_byte", .record_offset = offsetof(ReaderSettings, spare_byte)},
    {.name = "delete_reads_previous",
     .record_offset = offsetof(ReaderSettings, delete_reads_previous)},
};

// Each record byte but pending_read (a transient) is in the file exactly once.
constexpr bool settings_bytes_cover_record() {
    bool seen[sizeof(ReaderSettings)] = {};
    for (const SettingsByte& b : SETTINGS_BYTES) {
        if (b.record_offset >= sizeof(ReaderSettings) || seen[b.record_offset]) return false;
        seen[b.record_offset] = true;
    }
    for (size_t i = 0; i < sizeof(ReaderSettings); ++i)
        if (seen[i] != (i != offsetof(ReaderSettings, pending_read))) return false;
    return true;
}
static_assert(settings_bytes_cover_record(), "every saved setting once, pending_read never");

// The offsets alone, for the resident loader: the names stay out of the program.
struct SettingsByteOffsets {
    uint8_t at[SETTINGS_BYTE_COUNT];
};
constexpr SettingsByteOffsets settings_byte_offsets() {
    SettingsByteOffsets o{};
    for (int i = 0; i < SETTINGS_BYTE_COUNT; ++i) o.at[i] = SETTINGS_BYTES[i].record_offset;
    return o;
}

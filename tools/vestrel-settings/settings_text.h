// The settings file as text: every field by name, for people who edit settings
// outside Vestrel. Shared by the vestrel-settings command and its tests.
#pragma once
#include "settings/settings_layout.h"

#include <stddef.h>
#include <stdint.h>
#include <string>

namespace vsettings {

struct Image {
    uint8_t bytes[SETTINGS_FILE_BYTES];
};

// The file Vestrel saves right after installation on a screen of cols x rows (window 0
// spans the screen); voice0 is where the rate sent at installation ends in line 0.
Image installed(int cols, int rows, int voice0 = 0);

// Where the first item of a parameter file's line 0 ends: the installed voice.0.
int first_item_end(const std::string& vrl);

// One line a field, in file order. `have` bytes came from a file; the fields beyond
// keep base's values and say so.
std::string show(const Image& image, size_t have = SETTINGS_FILE_BYTES);

// Applies one NAME=VALUE; on a fault leaves image alone and says why in *error.
bool assign(Image& image, const std::string& assignment, std::string* error);

// The names of the fields that lie wholly or partly beyond the first `have` bytes.
std::string missing_fields(size_t have);

// The byte fields with their words, for the help text.
std::string field_names();

} // namespace vsettings

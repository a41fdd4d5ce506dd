// The 116-byte settings file and the spoken dialogue that loads or saves it.
#pragma once

enum : int { SETTINGS_FILE_SIZE = 116, SETTINGS_NAME_MAX = 40 };

void load_or_save();
void settings_file_load(const char* name);
int settings_file_read(const char* name);
// The same for a file already open for reading, which it closes.
void settings_file_read_open(int handle);
void settings_file_save(const char* name);

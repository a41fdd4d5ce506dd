// The 116-byte settings file and the spoken dialogue that loads or saves it.
#pragma once

enum : int { SETTINGS_FILE_SIZE = 116, SETTINGS_NAME_MAX = 40 };

// What settings_file_read gives when it reads nothing: the file could not be opened, or
// the name is a character device's.
enum : int { SETTINGS_NOT_OPENED = -1, SETTINGS_DEVICE = -2 };

void load_or_save();
// The dialogue's load and save, with DOS's current PSP, break handling and critical
// errors the program's own while they run (dos_file_work_begin).
void settings_file_load(const char* name);
// The number of bytes read into the settings, or one of the codes above.
int settings_file_read(const char* name);
// The same for a file already open for reading, which it closes.
int settings_file_read_open(int handle);
void settings_file_save(const char* name);

// What start-up takes from a standard library, on the DOS services: console output,
// a start-up heap, buffered text-file reading.
#pragma once
#include "platform/seam.h"

void console_write(const char* text);

// From the program's data segment, on a 4-byte boundary (what a record with an int
// needs on the host); null when there is no room.
void* heap_alloc(uint16_t size);
// A start-up step that needs resident room only for a while takes the mark first and
// gives back everything allocated after it.
uint16_t heap_mark();
void heap_release(uint16_t mark);

// Reads a DOS text file line by line, CR-LF arriving as LF. DOS reads into buf by
// address, so a TextFile must be resident data (the Resident record or the heap).
struct TextFile {
    int handle;
    uint16_t pos, len;
    bool eof;
    char buf[128];
};
// 0, or the DOS error code. `name` is copied to resident scratch space first.
int text_open(TextFile* f, const char* name);
// As text_open for a name that is resident data already, however long (a path that
// program_folder_file built).
int text_open_resident(TextFile* f, const char* name);
// Up to max characters of one line, its LF included if it fits; 0 at end of file.
// Ends the text with a zero byte (out must hold max + 1).
int text_read_line(TextFile* f, char* out, int max);
// Whether nothing is left to read.
bool text_at_end(TextFile* f);
void text_close(TextFile* f);

// `name` in the folder the program was started from, as DOS names the program file
// after its environment ("C:\\FDOS\\BIN\\VESTREL.COM"), into out (size bytes, resident
// data, so that DOS can open it); false when DOS names no program file (before DOS 3)
// or the path does not fit. PROGRAM_PATH_MAX bytes beyond the name always do.
enum : uint16_t { PROGRAM_PATH_MAX = 128 };
bool program_folder_file(const char* name, char* out, uint16_t size);

// DOS services (interrupt 21h), written once on the seam. Names and buffers passed by
// address must be resident data (they are passed with far_address).
#pragma once
#include "platform/seam.h"

int get_vector(int n, FarPtr* out); // 1 without calling DOS outside 0..255
int set_vector(int n, FarPtr p);
FarPtr dos_indos_address();
// The segment of the first arena header (MCB) of DOS's memory chain.
uint16_t dos_first_mcb();
// Links the upper-memory blocks into the chain (on 1) or unlinks them (0); the state it
// had, to put back, or FFFFh when DOS has no such function.
uint16_t dos_link_upper(uint16_t on);

enum : int { DOS_FILE_NOT_FOUND = 2 };

int dos_create(const char* name, int* handle); // handle -1 on failure
int dos_open(const char* name, int mode, int* handle);
// As dos_open for a name that is resident data already (a path start-up builds on its
// heap), however long; DOS itself refuses what is no valid path.
int dos_open_resident(const char* name, int mode, int* handle);
int dos_read(int handle, void* buf, uint16_t count, uint16_t* count_out);
int dos_write(int handle, const void* buf, uint16_t count, uint16_t* count_out);
int dos_close(int handle);
// 1 when the handle names a character device (CON, AUX, a printer), 0 for a file, or
// -1 when DOS cannot tell (IOCTL 4400h).
int dos_is_device(int handle);
// A new file with a name DOS makes up, in the folder that ends io_scratch (a path
// ending in a backslash); the scratch area then holds the file's whole name.
int dos_create_unique(int* handle);
// Names that are resident data already (the dialogue's file name, the scratch area).
int dos_delete(const char* name);
int dos_rename(const char* from, const char* to);
// Around the program's own file work inside a hook: DOS sees the program's own PSP, a
// critical error fails the call instead of asking (or running the foreground program's
// handler) and Ctrl+C and Ctrl+Break are ignored; the end puts all of it back.
void dos_file_work_begin();
void dos_file_work_end();

// A copy's memory: its environment and program block when `owner` is a program
// segment prefix, or the one block it occupies in upper memory.
int free_program_memory(uint16_t owner);
// Where conventional memory ends and upper memory begins (640 KiB).
enum : uint16_t { DOS_UPPER_MEMORY_SEG = 0xA000 };
// A block of `paras` paragraphs in upper memory (above 640 KiB), taken with the
// upper-memory blocks linked and a high-first strategy, both put back as they were
// found; 0 when DOS has none big enough (or no upper memory at all).
uint16_t dos_alloc_upper(uint16_t paras);
// The block at seg becomes its own owner, named VESTREL, so that it stays when the
// program ends.
void dos_own_block(uint16_t seg);
uint16_t resident_paragraphs();
// Terminate and stay resident; returns only if DOS refused.
void go_resident(int code);
[[noreturn]] void dos_exit(int code);

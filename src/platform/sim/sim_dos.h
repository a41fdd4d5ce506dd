// The simulated DOS: interrupt 21h with its memory blocks, vectors, InDOS flag,
// console, program exit and file services on a host folder.
#pragma once
#include "platform/seam.h"

#include <string>
#include <vector>

namespace sim {

// DOS memory blocks, for the simulated DOS and for `show memory`.
struct Block {
    uint16_t seg = 0; // first paragraph of the block; its MCB is the paragraph before
    uint16_t paras = 0;
    uint16_t owner = 0; // PSP segment of the owner
};
const std::vector<Block>& blocks();
// Puts back blocks that blocks() gave earlier (the machine's rewind).
void restore_blocks(const std::vector<Block>& b);
// 0 when there is no room (or an injected allocation failure).
uint16_t dos_alloc(uint16_t paras, uint16_t owner);
// Gives a block another owner, as DOS does when a program allocates for itself.
void dos_set_owner(uint16_t seg, uint16_t owner);
int dos_free(uint16_t seg); // 0 or the DOS error code
int dos_resize(uint16_t seg, uint16_t paras);

// The file services of INT 21h (sim_dos_files.cpp); false for a function they lack.
bool dos_file_service(Regs& r);
// The files of a current directory in memory (Config::memory_dir): put_file creates or
// replaces one, memory_file gives one's bytes (null when there is none). Names match
// without regard to case. The files stay through rewind() and go with reset().
void put_file(const std::string& name, const void* data, size_t size);
const std::string* memory_file(const std::string& name);

// DOS's current program segment prefix (functions 50h, 51h and 62h): a program's while
// it runs, else FOREGROUND_PSP, the shell's, as a program in the foreground has it.
enum : uint16_t { FOREGROUND_PSP = 0x0060 };
uint16_t dos_current_psp();
void dos_set_current_psp(uint16_t psp);
// DOS's break checking (function 33h): on or off.
bool dos_break_check();
// Bytes written to character devices (CON, AUX, COM1, PRN, ...) through file handles,
// and how many critical errors the file calls have met (Config::critical_error_n).
size_t device_bytes_written();
int critical_errors();

void reset_dos();
void reset_dos_files();
void clear_memory_files(); // reset() only: the files stay through a rewind

} // namespace sim

// The memory layout of the .COM image, shared by the assembly entry and the C++
// side of the seam. Everything lives in one 64 KiB segment: PSP, code, data, BSS,
// the start-up heap and, at the top, the start-up stack.
#pragma once

// Bytes of start-up stack below the stack top; the heap ends where it begins.
#define DOS_STARTUP_STACK_SIZE 4096
// Bytes of heap beyond the hook stacks: start-up's temporary room (the parameter
// file's reader and the lines as read, before only their characters are kept).
#define DOS_HEAP_SCRATCH 2304
// Bytes of stack an interrupt handler the program calls (the BIOS, DOS, a chained
// previous handler) may use on the program's current stack: the stack checks keep this
// much room above the stack limit, and the hooks' stack budget counts it.
#define DOS_BIOS_STACK_SHARE 64
// Bytes dos_int and dos_call_far (far.S) take of the stack below their return address
// before the handler they enter runs: four saved 32-bit registers, the register block's
// address, the caller's flags and the handler's return frame.
#define DOS_SEAM_CALL_BYTES 26
// Exit codes of the entry itself, before the program runs.
#define DOS_EXIT_OLD_CPU 1
#define DOS_EXIT_NO_MEMORY 100

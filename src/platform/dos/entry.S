/* The .COM entry. DOS starts the program at CS:0100h with CS = DS = ES = SS = PSP.
   The stub at 0100h, in 8086 instructions, moves the start-up part from where the file
   put it (right after the resident data) up to where it was linked, past the BSS and
   the heap; it stays resident in conventional memory, so it holds only that and the
   exit for too little memory, whose message it prints from the start-up part as the
   file holds it. The start-up part then refuses processors older than the 80386 with 8086
   instructions only, moves the stack to the top of the segment with the upper half of
   ESP clear, clears both BSS areas and runs the C++ side. */
#include "layout.h"
/* The preprocessor defines i386 as 1; here it names the instruction set. */
#undef i386

    .code16
    .arch i8086
    .section .text.entry, "ax", @progbits
    .globl _start
    .type _start, @function
_start:
    /* DOS puts SP at the top of the memory it gave, below 64 KiB. */
    cmp $(__startup_end + DOS_STARTUP_STACK_SIZE), %sp
    jb .Lno_memory
    mov $__startup_file_last, %si
    mov $__startup_last, %di
    mov $__startup_size, %cx
    std                         /* backwards: the two places may overlap */
    rep movsb
    cld
    jmp startup_entry

.Lno_memory:
    mov $no_memory_text_in_file, %dx
    mov $0x09, %ah
    int $0x21
    mov $(0x4C00 + DOS_EXIT_NO_MEMORY), %ax
    int $0x21

    .size _start, . - _start

    .section .text..startup, "ax", @progbits
    .type startup_entry, @function
startup_entry:
    /* 8086 and 80186: flag bits 12-15 always read as set. */
    pushf
    pop %ax
    mov %ax, %cx
    and $0x0FFF, %ax
    push %ax
    popf
    pushf
    pop %ax
    and $0xF000, %ax
    cmp $0xF000, %ax
    je .Lold_cpu
    /* 80286 in real mode: bits 12-14 (IOPL, NT) always read as clear. */
    mov %cx, %ax
    or $0x7000, %ax
    push %ax
    popf
    pushf
    pop %ax
    push %cx
    popf
    test $0x7000, %ax
    jz .Lold_cpu

    .arch i386
    /* C++ code addresses its stack through all of ESP. */
    movzwl %sp, %esp
    calll dos_stack_top
    testl %eax, %eax
    jz .Lno_memory_here
    movl %eax, %esp
    xorb %al, %al
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    rep stosb
    movw $__startup_load_end, %di
    movw $__startup_end, %cx
    subw %di, %cx
    rep stosb
    calll dos_main
    movb $0x4C, %ah
    int $0x21

    .arch i8086
.Lold_cpu:
    mov $old_cpu_text, %dx
    mov $0x09, %ah
    int $0x21
    mov $(0x4C00 + DOS_EXIT_OLD_CPU), %ax
    int $0x21
.Lno_memory_here:
    mov $no_memory_text, %dx
    mov $0x09, %ah
    int $0x21
    mov $(0x4C00 + DOS_EXIT_NO_MEMORY), %ax
    int $0x21

    .size startup_entry, . - startup_entry
old_cpu_text:
    .ascii "Vestrel needs an 80386 or later processor.\r\n$"
    .globl no_memory_text
no_memory_text:
    .ascii "Not enough memory to start Vestrel.\r\n$"

    .section .note.GNU-stack, "", @progbits

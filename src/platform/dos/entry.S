/* The .COM entry. DOS starts the program at CS:0100h with CS = DS = ES = SS = PSP.
   Before anything else a check written in 8086 instructions only refuses processors
   older than the 80386; then the stack moves to the top of the segment with the upper
   half of ESP clear, BSS is cleared and the C++ side runs. */
#include "layout.h"
/* The preprocessor defines i386 as 1; here it names the instruction set. */
#undef i386

    .code16
    .arch i8086
    .section .text.entry, "ax", @progbits
    .globl _start
_start:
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
    cld
    calll dos_stack_top
    testl %eax, %eax
    jz .Lno_memory
    movl %eax, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll dos_main
    movb $0x4C, %ah
    int $0x21

.Lno_memory:
    movw $no_memory_text, %dx
    movw $(0x4C00 + DOS_EXIT_NO_MEMORY), %bx
    jmp .Lfail

    .arch i8086
.Lold_cpu:
    mov $old_cpu_text, %dx
    mov $(0x4C00 + DOS_EXIT_OLD_CPU), %bx
.Lfail:
    mov $0x09, %ah
    int $0x21
    mov %bx, %ax
    int $0x21

old_cpu_text:
    .ascii "Vestrel needs an 80386 or later processor.\r\n$"
no_memory_text:
    .ascii "Not enough memory to start Vestrel.\r\n$"

    .section .note.GNU-stack, "", @progbits

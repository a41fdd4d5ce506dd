/* Real-mode helpers of the seam that C++ cannot express: entering an interrupt
   handler with a full register block, and string moves between any two segments.
   Called from -m16 C++ with -mregparm=3: arguments
   in EAX, EDX, ECX, return address 32 bits wide (calll/retl); EBX, ESI, EDI, EBP, DS
   and ES (which must equal DS) are preserved. The offsets of Regs (R_) and BiosRegs
   (BR_) come from their C++ definitions (seam.h) through asm_offsets.h. */

#include "asm_offsets.h"
#include "layout.h"

/* The preprocessor defines i386 as 1; here it names the instruction set. */
#undef i386

    .code16
    .arch i386
    .text

/* Entering an interrupt handler as an INT instruction would: the handler's return
   frame holds the flags word F, and it starts with F less IF and TF, put in place by
   an interrupt return. After it returns (by an interrupt return, or by a far return
   that drops the flags word) every register and the flags current then are stored in
   *r, and the caller's flags come back through an interrupt return too. Result 0; or
   -1 with nothing called and *r unchanged when the stack has no room for this
   function, the interrupt frame and DOS_BIOS_STACK_SHARE bytes for the handler above
   dos_stack_limit (the Resident record's stack_limit, which the hook dispatcher sets for
   its slices; 0 outside them).

   int dos_call_far(uint32_t target, Regs* r): target = segment << 16 | offset;
   F = r->flags (chaining to a previous handler).
   int dos_int(uint8_t n, Regs* r): the target is vector n; F = r->flags with the
   caller's own IF, as an INT instruction of the caller would push.
   The build's stack budget reads these functions' frames from their code
   (tools/stack-budget); it follows the handler back to .Lback through the return
   frame pushed below the entering one. */
    .macro STACK_CHECK
    movw %sp, %cx
    subw $(DOS_SEAM_CALL_BYTES + DOS_BIOS_STACK_SHARE), %cx
    jc .Lrefuse
    cmpw dos_stack_limit, %cx
    jb .Lrefuse
    .endm

/* EAX := vector AL (offset, then segment) from the table at 0:0; ECX is used. */
    .macro VECTOR_TO_EAX
    movzbl %al, %ecx
    shlw $2, %cx
    pushw %es
    pushw $0
    popw %es
    movl %es:(%ecx), %eax
    popw %es
    .endm

    .globl dos_call_far
    .type dos_call_far, @function
dos_call_far:
    STACK_CHECK
    movw R_FLAGS(%edx), %cx
    jmp .Lenter
    .size dos_call_far, . - dos_call_far

    .globl dos_int
    .type dos_int, @function
dos_int:
    STACK_CHECK
    VECTOR_TO_EAX
    pushfw
    popw %cx
    xorw R_FLAGS(%edx), %cx
    andw $0x0200, %cx
    xorw R_FLAGS(%edx), %cx      /* r->flags with the caller's IF */

.Lenter:                        /* EAX target, EDX r, CX the flags of the frame */
    pushl %ebp
    pushl %edi
    pushl %esi
    pushl %ebx
    pushw %dx                   /* r, found again at 22(%esp) after the handler */
    pushfw                      /* the caller's flags */
    movzwl %dx, %ebx
    pushw %cx                   /* the handler's return frame: flags, */
    pushw %cs                   /* return segment, */
    pushw $.Lback               /* return offset */
    andw $0xFCFF, %cx
    pushw %cx                   /* the frame that enters the handler: flags, */
    pushl %eax                  /* offset, then segment */
    pushw R_DS(%ebx)
    pushw R_ES(%ebx)
    movw R_AX(%ebx), %ax
    movw R_CX(%ebx), %cx
    movw R_DX(%ebx), %dx
    movw R_SI(%ebx), %si
    movw R_DI(%ebx), %di
    movw R_BP(%ebx), %bp
    movw R_BX(%ebx), %bx
    popw %es
    popw %ds
    iretw
.Lback:
    pushfw
    pushw %ds
    pushw %es
    pushw %bp
    pushw %di
    pushw %si
    pushw %dx
    pushw %cx
    pushw %bx
    pushw %ax
    pushw %cs                   /* the caller's DS: the program's segment */
    popw %ds
    movzwl 22(%esp), %ebx       /* r */
    popw R_AX(%ebx)
    popw R_BX(%ebx)
    popw R_CX(%ebx)
    popw R_DX(%ebx)
    popw R_SI(%ebx)
    popw R_DI(%ebx)
    popw R_BP(%ebx)
    popw R_ES(%ebx)
    popw R_DS(%ebx)
    popw R_FLAGS(%ebx)
.Lint_done:                     /* the caller's flags, then r, on the stack */
    pushw %cs                   /* the caller's flags again, by an interrupt return */
    pushw $1f
    iretw
1:  addl $2, %esp
    pushw %ds                   /* C++ code runs with ES = DS */
    popw %es
    popl %ebx
    popl %esi
    popl %edi
    popl %ebp
    xorl %eax, %eax
    retl
.Lrefuse:
    movl $-1, %eax
    retl
    .size dos_int, . - dos_int

/* int dos_bios_int(uint8_t n, BiosRegs* r): vector n entered as dos_int enters it, with
   AX..DX from r (ax bx cx dx flags, one word each), SI, DI and BP 0, DS and ES the
   program's, and F the caller's IF alone; AX..DX and the flags it returns go into r.
   The BIOS calls of the hooks' deepest paths come here: no register block of ten words
   on the slice, and less of this function's own. Results as dos_int. */
    .globl dos_bios_int
    .type dos_bios_int, @function
dos_bios_int:
    STACK_CHECK
    VECTOR_TO_EAX
    pushl %ebp
    pushl %edi
    pushl %esi
    pushl %ebx
    pushw %dx                   /* r, found again at 6(%esp) after the handler */
    pushfw                      /* the caller's flags */
    movzwl %dx, %ebx
    pushfw
    popw %cx
    andw $0x0200, %cx           /* F: the caller's IF */
    pushw %cx                   /* the handler's return frame: flags, */
    pushw %cs                   /* return segment, */
    pushw $.Lbios_back          /* return offset */
    xorw %cx, %cx
    pushw %cx                   /* the frame that enters the handler: flags, */
    pushl %eax                  /* offset, then segment */
    movw BR_AX(%ebx), %ax
    movw BR_CX(%ebx), %cx
    movw BR_DX(%ebx), %dx
    movw BR_BX(%ebx), %bx
    xorw %si, %si
    xorw %di, %di
    xorw %bp, %bp
    iretw
.Lbios_back:
    pushfw
    pushw %bx
    pushw %cs                   /* the program's segment, for r */
    popw %ds
    movzwl 6(%esp), %ebx        /* r */
    movw %ax, BR_AX(%ebx)
    movw %cx, BR_CX(%ebx)
    movw %dx, BR_DX(%ebx)
    popw BR_BX(%ebx)
    popw BR_FLAGS(%ebx)
    jmp .Lint_done              /* the same stack as dos_int's there */
    .size dos_bios_int, . - dos_bios_int

/* void dos_far_copy(uint32_t dst, uint32_t src, uint16_t n): far addresses as
   segment << 16 | offset. A forward byte move with 16-bit offsets, so offsets wrap
   inside their segments as a real-mode string move does. */
    .globl dos_far_copy
    .type dos_far_copy, @function
dos_far_copy:
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movw %ax, %di
    shrl $16, %eax
    movw %ax, %es
    movw %dx, %si
    shrl $16, %edx
    movw %dx, %ds
    cld
    rep movsb
    popw %es
    popw %ds
    popl %edi
    popl %esi
    retl
    .size dos_far_copy, . - dos_far_copy


    .section .note.GNU-stack, "", @progbits

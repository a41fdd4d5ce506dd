/* Real-mode helpers of the seam that C++ cannot express: entering an interrupt
   handler with a full register block, string moves between any two segments, and
   the placeholder hook dispatcher. Called from -m16 C++ with -mregparm=3: arguments
   in EAX, EDX, ECX, return address 32 bits wide (calll/retl); EBX, ESI, EDI, EBP, DS
   and ES (which must equal DS) are preserved. Regs is ax bx cx dx si di bp ds es flags,
   one word each. */

/* The preprocessor defines i386 as 1; here it names the instruction set. */
#undef i386

    .code16
    .arch i386
    .text

/* void dos_call_far(uint32_t target, Regs* r): target = segment << 16 | offset.
   Builds the frame an INT pushes (r->flags with the caller's IF and TF), enters the
   handler with IF and TF clear and the other flags as in that frame, and on its IRET
   stores every register and the returned flags in *r. The caller's flags, and with
   them its IF, are restored afterwards. */
    .globl dos_call_far
    .type dos_call_far, @function
dos_call_far:
    pushl %ebp
    pushl %edi
    pushl %esi
    pushl %ebx
    pushw %ds
    pushw %es
    pushl %edx                  /* r, found again at 22(%esp) after the handler */
    pushfw                      /* the caller's flags */
    movl %edx, %ebx
    movl %eax, %esi
    popw %cx
    pushw %cx
    andw $0x0300, %cx           /* IF and TF, as the processor has them */
    movw 18(%ebx), %ax
    andw $0xFCFF, %ax
    orw %cx, %ax
    pushw %ax                   /* the interrupt frame: flags, */
    pushw %cs                   /* return segment, */
    pushw $.Lback               /* return offset */
    pushl %esi                  /* the handler, taken by lretw: offset, then segment */
    andw $0xFCFF, %ax
    pushw %ax                   /* the processor flags at entry */
    pushw 14(%ebx)
    pushw 16(%ebx)
    movw 0(%ebx), %ax
    movw 4(%ebx), %cx
    movw 6(%ebx), %dx
    movw 8(%ebx), %si
    movw 10(%ebx), %di
    movw 12(%ebx), %bp
    movw 2(%ebx), %bx
    popw %es
    popw %ds
    popfw
    lretw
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
    movw 28(%esp), %ds          /* the caller's DS, saved at entry */
    movl 22(%esp), %ebx         /* r */
    popw 0(%ebx)
    popw 2(%ebx)
    popw 4(%ebx)
    popw 6(%ebx)
    popw 8(%ebx)
    popw 10(%ebx)
    popw 12(%ebx)
    popw 16(%ebx)
    popw 14(%ebx)
    popw 18(%ebx)
    popfw                       /* the caller's flags again */
    addl $4, %esp
    popw %es
    popw %ds
    popl %ebx
    popl %esi
    popl %edi
    popl %ebp
    cld
    retl
    .size dos_call_far, . - dos_call_far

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

/* The hook dispatcher's entry until the real one is built. A hook block's far call
   lands here with its return address (block + 6) above the interrupt frame. The
   placeholder runs no handler: it passes the interrupt on to the block's previous
   vector (block + 26) with the frame untouched, or returns from the interrupt when
   that vector is null, so an installed block behaves as if nothing were hooked. */
    .globl dos_dispatch_placeholder
    .type dos_dispatch_placeholder, @function
dos_dispatch_placeholder:
    pushw %bp
    movw %sp, %bp
    pushw %ds
    pushw %bx
    pushw %ax
    ldsw 2(%bp), %bx
    movw 20(%bx), %ax
    movw %ax, 2(%bp)
    movw 22(%bx), %ax
    movw %ax, 4(%bp)
    orw 2(%bp), %ax
    popw %ax
    popw %bx
    popw %ds
    popw %bp
    jz 1f
    lretw
1:  addw $4, %sp
    iretw
    .size dos_dispatch_placeholder, . - dos_dispatch_placeholder

    .section .note.GNU-stack, "", @progbits

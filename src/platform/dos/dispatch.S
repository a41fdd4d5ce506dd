# The real-mode hook dispatcher that every hook block's far call enters.
#
# On entry (E = SP): [E] block offset + 6 and [E+2] block segment (the block's far
# call), [E+4] IP, [E+6] CS, [E+8] FLAGS (the interrupt's return frame).
# The interrupted stack receives 28 bytes beyond the interrupt's 6: the far call's 4,
# eleven saved words and the level word. Everything else, the interrupted code's
# full 32-bit registers and FS/GS included, goes on the hook's private slice.
#
# Slots on the interrupted stack, from its SP after the level word (E-24):
#   +0 level  +2 SI  +4 ES  +6 F  +8 DS  +10 DX  +12 CX  +14 BX  +16 AX
#   +18 BP (restored)  +20 return-frame address  +22 BP (first save)
#
# HookBlock offsets and HookRegs words are fixed formats (hook_framework.h).

        .code16
        .text

        .set B_STACK_SEG, 10
        .set B_SLICE, 12
        .set B_TOP, 14
        .set B_DS, 16
        .set B_ES, 18
        .set B_HANDLER, 20
        .set B_NESTING, 30
        .set B_LIMIT, 32

        # Private stack above the frame: slice low end, block offset, block
        # segment, GS, FS, the pushal image, the interrupted ESP.
        .set P_SLICE, 28
        .set P_BLOCK, 30
        .set P_BLOCK_SEG, 32
        .set P_GS, 34
        .set P_EDI, 38
        .set P_ESI, 42
        .set P_EBP, 46

        .globl hook_dispatch
hook_dispatch:
        push    %bp
        mov     %sp, %bp
        lea     6(%bp), %bp             # the interrupt's return frame, E+4
        push    %bp
        mov     -6(%bp), %bp            # the interrupted BP again
        push    %bp
        push    %ax
        push    %bx
        push    %cx
        push    %dx
        push    %ds
        pushf                           # F: the interrupt flag as at entry
        push    %es
        push    %si                     # SP = E-22

        mov     %sp, %bp
        mov     24(%bp), %ds            # the block, from the far call
        mov     22(%bp), %bx
        sub     $6, %bx
        mov     B_NESTING(%bx), %ax
        cmp     B_LIMIT(%bx), %ax
        jae     restore_and_return      # fifth entry: dismissed untouched

        inc     %ax
        mov     %ax, B_NESTING(%bx)
        push    %ax                     # the level, SP = E-24
        mov     B_TOP(%bx), %cx         # this slice's low end
        mov     %cx, %dx
        add     B_SLICE(%bx), %dx
        mov     %dx, B_TOP(%bx)
        # Only 16-bit operations so far: the upper register halves are untouched.
        # SI:BP keep the interrupted SS:SP through the pushal image.
        mov     %ss, %si
        mov     %sp, %bp
        mov     B_STACK_SEG(%bx), %ss
        mov     %dx, %sp
        pushl   %esp                    # the interrupted ESP's upper half
        pushal
        push    %fs
        push    %gs
        push    %ds
        push    %bx
        push    %cx
        movzwl  %sp, %esp

        mov     %si, %es                # back to the flags of entry
        pushw   %es:6(%bp)
        push    %cs
        push    $1f
        iret
1:
        # The HookRegs frame, built from the last word to the first.
        mov     %si, %es
        mov     %es:20(%bp), %bx        # the return frame
        pushw   %es:(%bx)               # ip
        push    %bx                     # sp
        pushw   %es:18(%bp)             # bp
        pushw   %es:4(%bx)              # flags
        pushw   %es:2(%bx)              # cs
        push    %si                     # ss
        pushw   %es:4(%bp)              # es
        pushw   %es:8(%bp)              # ds
        push    %di                     # di
        pushw   %es:2(%bp)              # si
        pushw   %es:10(%bp)             # dx
        pushw   %es:12(%bp)             # cx
        pushw   %es:14(%bp)             # bx
        pushw   %es:16(%bp)             # ax

        mov     %sp, %bp                # the frame
        mov     P_BLOCK_SEG(%bp), %ds
        mov     P_BLOCK(%bp), %bx
        mov     B_HANDLER(%bx), %si
        mov     B_ES(%bx), %cx
        mov     B_DS(%bx), %ax
        mov     %ax, %ds
        mov     %cx, %es
        # The stack checks' limit: this slice's low end plus 6 bytes.
        pushw   dos_stack_limit
        mov     P_SLICE(%bp), %ax
        add     $6, %ax
        mov     %ax, dos_stack_limit
        cld
        movzwl  %bp, %ebp
        movzwl  %bp, %eax               # frame
        movzwl  %bx, %edx               # block, in the program's data segment
        movzwl  %si, %esi
        calll   *%esi
        popw    dos_stack_limit

        # Write the frame back: slots on the interrupted stack, DI into the pushal
        # image, cs/ip/flags into the return frame that the frame's sp names.
        mov     P_ESI(%bp), %es         # interrupted SS
        mov     P_EBP(%bp), %di         # interrupted SP: the slots
        mov     0(%bp), %ax
        mov     %ax, %es:16(%di)
        mov     2(%bp), %ax
        mov     %ax, %es:14(%di)
        mov     4(%bp), %ax
        mov     %ax, %es:12(%di)
        mov     6(%bp), %ax
        mov     %ax, %es:10(%di)
        mov     8(%bp), %ax
        mov     %ax, %es:2(%di)
        mov     10(%bp), %ax
        mov     %ax, P_EDI(%bp)
        mov     12(%bp), %ax
        mov     %ax, %es:8(%di)
        mov     14(%bp), %ax
        mov     %ax, %es:4(%di)
        mov     22(%bp), %ax
        mov     %ax, %es:18(%di)
        mov     24(%bp), %bx
        mov     %bx, %es:20(%di)
        mov     26(%bp), %ax
        mov     %ax, %es:(%bx)
        mov     18(%bp), %ax
        mov     %ax, %es:2(%bx)
        mov     20(%bp), %ax
        mov     %ax, %es:4(%bx)

        cli
        mov     P_BLOCK_SEG(%bp), %ds
        mov     P_BLOCK(%bp), %bx
        mov     %es:(%di), %cx          # this call's level
        mov     B_NESTING(%bx), %ax
        mov     %cx, %dx
        dec     %dx
        mov     %dx, B_NESTING(%bx)
        cmp     %cx, %ax
        jb      3f                      # lower than this level: top stays
        # Once for each level from this one up to the highest (inner calls that
        # never returned); normally once.
        sub     %cx, %ax
        inc     %ax
        mov     B_SLICE(%bx), %dx
2:      sub     %dx, B_TOP(%bx)
        dec     %ax
        jnz     2b
3:
        lea     P_GS(%bp), %sp
        pop     %gs
        pop     %fs
        popal                           # SI:BP are the interrupted SS:SP again
        popl    %esp
        mov     %si, %ss
        mov     %bp, %sp
        add     $2, %sp                 # the level word
        mov     %sp, %bp

restore_and_return:                     # SP = BP = E-22
        pushw   4(%bp)                  # F, put back through an interrupt return
        push    %cs
        push    $4f
        iret
4:      pop     %si
        pop     %es
        pop     %dx                     # the F slot
        pop     %ds
        pop     %dx
        pop     %cx
        pop     %bx
        pop     %ax
        pop     %bp
        pop     %sp                     # the return frame (written back)
        iret

        .data
        .p2align 1
        .globl dos_stack_limit
dos_stack_limit:
        .word   0

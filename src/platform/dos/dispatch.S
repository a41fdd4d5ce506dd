# The real-mode hook dispatcher that every hook block's far call enters.
#
# On entry (E = SP): [E] block offset + 6 and [E+2] block segment (the block's far
# call), [E+4] IP, [E+6] CS, [E+8] FLAGS (the interrupt's return frame).
# The interrupted stack receives 28 bytes beyond the interrupt's 6: the far call's 4,
# eleven saved words and the level word. Everything else goes on the hook's private
# slice.
#
# The slots on the interrupted stack, from its SP after the level word (E-24), are
# DispatchSlots (dispatch_frame.h): level, SI, ES, F, DS, DX, CX, BX, AX, BP (restored),
# the return frame's address, BP (first save) and the far call's return address.
#
# The interrupted code's 32-bit registers: their low halves come back from the slots
# and the frame. Of the upper halves, those of EAX, ECX and EDX (which C++ code may
# change) and of ESP are saved on the slice with FS and GS; those of EBX, ESI, EDI and
# EBP the dispatcher never changes (it works on their low halves only) and the handler,
# compiled C++, keeps whole.
#
# While the handler runs, the top of the slice holds 46 bytes of the dispatcher's
# (DISPATCH_SLICE_BYTES): DispatchTop (the upper halves of EAX, ECX, EDX and ESP, FS,
# GS, the interrupted SS and SP, the HookRegs frame) and the saved stack limit (the
# handler's return address is its own).
# The build's stack budget of the hooks reads both figures from this code
# (tools/stack-budget), so the stack switch stays an SS load followed by an SP load.
#
# The offsets of HookBlock (B_), of the slots (S_, DispatchSlots), of the HookRegs
# frame (F_) and of the slice's top above it (P_, DispatchTop) come from their C++
# definitions (hook_framework.h, dispatch_frame.h) through asm_offsets.h.

#include "asm_offsets.h"

        .code16
        .text

        .globl hook_dispatch
        .type hook_dispatch, @function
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
        cli                             # a far call with pushf may enter with IF set
        push    %es
        push    %si                     # SP = E-22

        mov     %sp, %bp
        mov     (S_BLOCK_SEG - S_SI)(%bp), %ds # the block, from the far call
        mov     (S_BLOCK_OFF - S_SI)(%bp), %bx
        sub     $B_CALL_RETURN, %bx
        mov     B_NESTING(%bx), %ax
        cmp     B_LIMIT(%bx), %ax
        jae     restore_and_return      # fifth entry: dismissed untouched

        inc     %ax
        mov     %ax, B_NESTING(%bx)
        push    %ax                     # the level, SP = E-24
        mov     B_TOP(%bx), %dx
        add     B_SLICE(%bx), %dx
        mov     %dx, B_TOP(%bx)
        # Only 16-bit operations so far: the upper register halves are untouched.
        mov     %ss, %si
        mov     %sp, %bp
        mov     B_STACK_SEG(%bx), %ss
        mov     %dx, %sp
        shr     $16, %eax               # the upper halves C++ code may change
        push    %ax
        shr     $16, %ecx
        push    %cx
        shr     $16, %edx
        push    %dx
        mov     %esp, %eax
        shr     $16, %eax
        push    %ax
        push    %fs
        push    %gs
        push    %si                     # the interrupted SS:SP
        push    %bp
        movzwl  %sp, %esp

        mov     %si, %es                # back to the flags of entry
        pushw   %es:S_F(%bp)
        push    %cs
        push    $1f
        iret
1:
        # The HookRegs frame, built from the last word to the first.
        mov     %es:S_FRAME(%bp), %bx   # the return frame
        pushw   %es:I_IP(%bx)           # ip
        push    %bx                     # sp
        pushw   %es:S_BP(%bp)           # bp
        pushw   %es:I_FLAGS(%bx)        # flags
        pushw   %es:I_CS(%bx)           # cs
        push    %si                     # ss
        pushw   %es:S_ES(%bp)           # es
        pushw   %es:S_DS(%bp)           # ds
        push    %di                     # di
        pushw   %es:S_SI(%bp)           # si
        pushw   %es:S_DX(%bp)           # dx
        pushw   %es:S_CX(%bp)           # cx
        pushw   %es:S_BX(%bp)           # bx
        pushw   %es:S_AX(%bp)           # ax

        mov     %es:S_BLOCK_SEG(%bp), %ds # the block again
        mov     %es:S_BLOCK_OFF(%bp), %bx
        sub     $B_CALL_RETURN, %bx
        movzwl  B_HANDLER(%bx), %ecx
        # The stack checks' limit: this slice's low end plus 6 bytes.
        mov     %sp, %si
        add     $(FRAME_TO_TOP + LIMIT_ABOVE_SLICE), %si
        sub     B_SLICE(%bx), %si
        mov     B_ES(%bx), %es
        mov     B_DS(%bx), %ds
        mov     %sp, %bp                # the frame
        movzwl  %sp, %eax               # the frame, then the block (in the program's
        movzwl  %bx, %edx               # data segment) for the handler
        pushw   dos_stack_limit
        mov     %si, dos_stack_limit
        cld
        calll   *%ecx
        popw    dos_stack_limit

        # Write the frame back: slots on the interrupted stack, cs/ip/flags into the
        # return frame that the frame's sp names; di goes into DI below.
        mov     P_SS(%bp), %es
        mov     P_SP(%bp), %si          # the slots
        mov     F_AX(%bp), %ax
        mov     %ax, %es:S_AX(%si)
        mov     F_BX(%bp), %ax
        mov     %ax, %es:S_BX(%si)
        mov     F_CX(%bp), %ax
        mov     %ax, %es:S_CX(%si)
        mov     F_DX(%bp), %ax
        mov     %ax, %es:S_DX(%si)
        mov     F_SI(%bp), %ax
        mov     %ax, %es:S_SI(%si)
        mov     F_DS(%bp), %ax
        mov     %ax, %es:S_DS(%si)
        mov     F_ES(%bp), %ax
        mov     %ax, %es:S_ES(%si)
        mov     F_BP(%bp), %ax
        mov     %ax, %es:S_BP(%si)
        mov     F_SP(%bp), %bx
        mov     %bx, %es:S_FRAME(%si)
        mov     F_IP(%bp), %ax
        mov     %ax, %es:I_IP(%bx)
        mov     F_CS(%bp), %ax
        mov     %ax, %es:I_CS(%bx)
        mov     F_FLAGS(%bp), %ax
        mov     %ax, %es:I_FLAGS(%bx)
        mov     F_DI(%bp), %di

        cli
        mov     %es:S_BLOCK_SEG(%si), %ds # the block
        mov     %es:S_BLOCK_OFF(%si), %bx
        sub     $B_CALL_RETURN, %bx
        mov     %es:S_LEVEL(%si), %cx   # this call's level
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
        # Upper halves back; the low halves of AX, BX, CX, DX and BP come from the
        # slots below, so they serve meanwhile.
        mov     P_GS(%bp), %gs
        mov     P_FS(%bp), %fs
        mov     P_EAX_HIGH(%bp), %bx
        mov     P_ECX_HIGH(%bp), %cx
        shl     $16, %ecx
        mov     P_EDX_HIGH(%bp), %dx
        shl     $16, %edx
        mov     P_ESP_HIGH(%bp), %ax
        shl     $16, %eax
        mov     %si, %ax                # the interrupted ESP
        mov     %es, %bp
        mov     %bp, %ss
        mov     %eax, %esp
        mov     %bx, %ax
        shl     $16, %eax
        add     $S_SI, %sp              # the level word

        # F goes back through an interrupt return whose frame reuses the SI and ES
        # slots, so nothing is written below the 28 bytes.
restore_and_return:                     # SP = E-22
        pop     %si
        pop     %es                     # SP = E-18: F
        push    %cs
        push    $4f
        iret
4:      pop     %ds
        pop     %dx
        pop     %cx
        pop     %bx
        pop     %ax
        pop     %bp
        pop     %sp                     # the return frame (written back)
        iret

        .size hook_dispatch, . - hook_dispatch

# The keyboard-services hook's entry: a peek that needs nothing of the hook (the
# conditions of kbd_call_passes in kbd_hook.cpp, over the same fields) is answered by
# the previous handler, called from here; every other call goes to hook_dispatch
# untouched. The BIOS enables interrupts before it looks at the buffer, so a key can
# arrive in between: when it reports one, the peek goes to hook_dispatch after all, the
# stack as at entry, and the hook sees the key before the program does (a hot key is
# never reported). An empty answer goes back with the caller's flags and ZF set. The
# kbd_fast_* names are the fields' addresses (seam_dos.cpp).
        .globl kbd_entry
        .type kbd_entry, @function
kbd_entry:
        cmp     $0x01, %ah
        je      1f
        cmp     $0x11, %ah
        jne     hook_dispatch
1:      cmpb    $0, %cs:kbd_fast_pending_read
        jne     hook_dispatch
        cmpw    $0, %cs:kbd_fast_reading_active
        jne     hook_dispatch
        cmpw    $0, %cs:kbd_fast_hook_busy
        jne     hook_dispatch
        push    %ds
        push    %ax
        xor     %ax, %ax                # the BIOS keyboard buffer's head and tail
        mov     %ax, %ds
        mov     BDA_AT0_KBD_HEAD, %ax
        cmp     BDA_AT0_KBD_TAIL, %ax
        pop     %ax
        pop     %ds
        jne     hook_dispatch           # a key waits
        cmpw    $0, %cs:kbd_fast_delay
        je      2f
        cmpw    $kbd_fast_peeks_limit, %cs:kbd_fast_poll_count
        jae     hook_dispatch
        incw    %cs:kbd_fast_poll_count
2:      push    %ax
        pushf
        lcall   *%cs:kbd_fast_prev_vector
        cli
        jnz     3f                      # a key came in
        push    %bp
        mov     %sp, %bp
        # ZF into the interrupt's FLAGS, above the saved BP and AX and the far call
        orb     $FLAG_ZF, (2 + 2 + 4 + I_FLAGS)(%bp)
        pop     %bp
        add     $6, %sp                 # the saved AX and the block's far call
        iret
3:      pop     %ax
        jmp     hook_dispatch
        .size kbd_entry, . - kbd_entry

# The video services hook's entry (video_mode_set, video_call_path and video_fast_written in
# event_hooks.cpp, over the same fields): a call other than a character write goes
# straight on; while vid_fast_writes allows, a write goes to the previous handler from
# here, on the interrupted stack (10 bytes at most beyond the interrupt's 6, the BIOS's
# own on top while it runs, against the dispatcher's 28), and only a write that leaves
# page 0's cursor in column 0 then enters hook_dispatch, the stack as it was at entry,
# marked for the handler's level so that the handler does not write it again. The
# previous handler's interrupt return restores the flags pushed here, interrupts
# disabled, as the INT left them.
        .globl vid_entry
        .type vid_entry, @function
vid_entry:
        cmp     $0x0E, %ah
        je      1f
        cmp     $0x09, %ah
        je      1f
        cmp     $0x0A, %ah
        jne     3f                      # not a write
1:      cmpb    $0, %cs:vid_fast_writes
        je      hook_dispatch
        pushf
        lcall   *%cs:vid_fast_prev_vector
        push    %ds
        push    %ax
        pushw   $0                      # the BIOS data area: page 0's cursor
        pop     %ds
        movzbw  BDA_AT0_CURSOR_ROW, %ax # the row
        mov     %ax, %cs:vid_fast_review_row
        movzbw  BDA_AT0_CURSOR_COLUMN, %ax # the column
        mov     %ax, %cs:vid_fast_review_column
        test    %al, %al
        pop     %ax
        pop     %ds
        movw    $0, %cs:vid_fast_last_typed
        je      2f
        add     $4, %sp                 # the block's far call
        iret
2:      push    %ax
        mov     %cs:vid_fast_nesting, %ax
        inc     %ax
        mov     %ax, %cs:vid_fast_written
        pop     %ax
        jmp     hook_dispatch
3:      test    %ah, %ah                # video_mode_set
        jnz     4f
        test    $0x80, %al
        jnz     4f
        movb    $1, %cs:vid_fast_blank_start
4:      add     $4, %sp
        ljmp    *%cs:vid_fast_prev_vector
        .size vid_entry, . - vid_entry


        # dos_stack_limit is the stack_limit word of the Resident record's platform
        # part (seam_dos.cpp defines the symbol at its offset).

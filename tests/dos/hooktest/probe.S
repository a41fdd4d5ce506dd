# The instruments of HOOKTEST that C++ cannot be: an INT instruction issued with every
# register set from a ProbeRegs record and every register captured right after it,
# before anything else touches them; and a stand-in for the handler a hook chains to.
# Called from -m16 C++ with -mregparm=3 (EAX, EDX, ECX; calll/retl).

# The offsets of ProbeRegs (R_) and PrevSeen (S_) come from probe.h through
# probe_offsets.h, which the build generates.
#include "probe_offsets.h"

#undef i386
        .code16
        .arch i386
        .text

        .set MAX_DEPTH, 8

# void probe_int(uint8_t n, const ProbeRegs* in, ProbeRegs* out)
# Issues INT n with EAX..EBP, the upper half of ESP, DS, ES, FS, GS and the flags from
# *in, and stores what they are right after the INT in *out. When in->fill is set, the
# fill bytes below the INT's SP (less the 4 this function itself needs there) are set
# to in->pattern first, and out->depth is the distance from that SP of the lowest byte
# found changed afterwards (the interrupt frame's 6 bytes not counted: 0 when nothing
# below them changed). out->marker is 1 when the instruction after the INT ran, and
# out->sp_int the SP the INT was issued with (its upper half: in->esp's). Probes
# nest (a hook handler may probe); each depth has its own saved state.
        .globl probe_int
        .type probe_int, @function
probe_int:
        pushl   %ebp
        pushl   %edi
        pushl   %esi
        pushl   %ebx
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        pushfw
        cli                             # nothing else may write below SP from here
        movw    probe_depth, %bx
        incw    probe_depth
        addw    %bx, %bx
        movw    %sp, probe_sp(%bx)
        movw    %cx, probe_out(%bx)
        movw    %dx, %si
        movw    R_FILL(%si), %cx
        movw    %cx, probe_fill(%bx)
        movw    R_PATTERN(%si), %di
        movw    %di, probe_pattern(%bx)
        movb    %al, probe_insn + 1
        jmp     1f                      # the changed instruction is fetched anew
1:      movb    $0, probe_mark
        jcxz    2f
        movw    %ss, %ax
        movw    %ax, %es
        movw    %sp, %di
        subw    %cx, %di
        subw    $4, %cx
        movw    probe_pattern(%bx), %ax
        cld
        rep stosb
2:      movl    R_ESP(%si), %eax        # the upper half of ESP, SP itself kept
        movw    %sp, %ax
        movl    %eax, %esp
        movw    R_FS(%si), %fs
        movw    R_GS(%si), %gs
        movw    R_ES(%si), %es
        pushw   R_FLAGS(%si)
        pushw   R_DS(%si)
        movl    R_EAX(%si), %eax
        movl    R_EBX(%si), %ebx
        movl    R_ECX(%si), %ecx
        movl    R_EDX(%si), %edx
        movl    R_EDI(%si), %edi
        movl    R_EBP(%si), %ebp
        movl    R_ESI(%si), %esi
        popw    %ds
        popfw
        .globl probe_insn
probe_insn:
        int     $0x60
        .globl probe_next
probe_next:
        movb    $1, %cs:probe_mark      # 6 bytes: a handler may skip them
        movl    %esp, %cs:cap + R_ESP
        movl    %eax, %cs:cap + R_EAX
        movl    %ebx, %cs:cap + R_EBX
        movl    %ecx, %cs:cap + R_ECX
        movl    %edx, %cs:cap + R_EDX
        movl    %esi, %cs:cap + R_ESI
        movl    %edi, %cs:cap + R_EDI
        movl    %ebp, %cs:cap + R_EBP
        movw    %ds, %cs:cap + R_DS
        movw    %es, %cs:cap + R_ES
        movw    %fs, %cs:cap + R_FS
        movw    %gs, %cs:cap + R_GS
        movw    %ss, %cs:cap + R_SS
        pushfw                          # inside the interrupt frame's 6 bytes
        popw    %cs:cap + R_FLAGS
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        decw    probe_depth
        movw    probe_depth, %bx
        addw    %bx, %bx
        movw    %ax, %ss
        movw    probe_sp(%bx), %sp
        movzwl  %sp, %esp
        movw    %sp, cap + R_SP_INT
        movw    $0, cap + R_DEPTH
        movw    probe_fill(%bx), %cx
        jcxz    3f
        movw    %sp, %di
        subw    %cx, %di
        subw    $6, %cx
        movw    probe_pattern(%bx), %ax
        cld
        repe scasb
        je      3f
        decw    %di
        movw    %sp, %ax
        subw    %di, %ax
        movw    %ax, cap + R_DEPTH
3:      movzbw  probe_mark, %ax
        movw    %ax, cap + R_MARK
        movw    probe_out(%bx), %di
        movw    $cap, %si
        movw    $R_SIZE, %cx
        cld
        rep movsb
        popfw
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popl    %ebx
        popl    %esi
        popl    %edi
        popl    %ebp
        retl
        .size probe_int, . - probe_int

# The previous handler of a chained hook, as the BIOS would be one: it records the
# registers and flags it was entered with and the flags of its return frame, counts
# its calls, and returns fixed registers with the carry flag set and the interrupt
# flag as prev_return_if says, by an interrupt return (prev_mode 0) or by a far return
# that drops the flags word (prev_mode 1).
        .macro RESULTS
        movw    $0x0040, %ax
        movw    %ax, %es
        movw    $0x1234, %ax
        movw    $0x2345, %bx
        movw    $0x3456, %cx
        movw    $0x4567, %dx
        movw    $0x5678, %si
        movw    $0x6789, %di
        movw    $0x789A, %bp
        .endm
        .globl fake_prev
        .type fake_prev, @function
fake_prev:
        pushfw
        popw    %cs:prev_seen + S_ENTRY_FLAGS
        movw    %ax, %cs:prev_seen + S_AX
        movw    %bx, %cs:prev_seen + S_BX
        movw    %cx, %cs:prev_seen + S_CX
        movw    %dx, %cs:prev_seen + S_DX
        movw    %si, %cs:prev_seen + S_SI
        movw    %di, %cs:prev_seen + S_DI
        movw    %bp, %cs:prev_seen + S_BP
        movw    %ds, %cs:prev_seen + S_DS
        movw    %es, %cs:prev_seen + S_ES
        incw    %cs:prev_seen + S_CALLS
        movw    %sp, %bp
        movw    4(%bp), %ax
        movw    %ax, %cs:prev_seen + S_FRAME_FLAGS
        cmpw    $0, %cs:prev_mode
        jne     5f
        andw    $0xFDFF, 4(%bp)
        movw    %cs:prev_return_if, %ax
        orw     %ax, 4(%bp)
        orw     $1, 4(%bp)
        RESULTS
        iret
5:      RESULTS
        testw   $0x0200, %cs:prev_return_if
        jz      6f
        sti
        stc
        lret    $2
6:      cli
        stc
        lret    $2
        .size fake_prev, . - fake_prev

# A stand-in for the BIOS's keyboard peek: counts its calls and answers by a far return
# that keeps its flags, as the BIOS answers: no key (ZF set), or, while peek_key is set,
# a key that came in meanwhile (ZF clear). It changes AX, as the BIOS's answer does.
        .globl fake_peek
        .type fake_peek, @function
fake_peek:
        incw    %cs:peek_calls
        movw    $0x1C0D, %ax
        cmpw    $0, %cs:peek_key
        lret    $2
        .size fake_peek, . - fake_peek

# A stand-in for the BIOS's video services: counts its calls, records the AX it was
# given, and leaves page 0's cursor (0000:0450, column then row) where video_cursor
# says, as a write would. It uses no stack of its own, so that what the caller's stack
# takes below the interrupt is the entry's alone.
        .globl fake_video
        .type fake_video, @function
fake_video:
        incw    %cs:video_calls
        movw    %ax, %cs:video_ax
        movw    %ds, %cs:video_ds
        xorw    %ax, %ax
        movw    %ax, %ds
        movw    %cs:video_cursor, %ax
        movw    %ax, 0x450
        movw    %cs:video_ds, %ds
        movw    %cs:video_ax, %ax
        iret
        .size fake_video, . - fake_video

        .data
        .p2align 1
        .globl prev_seen, prev_mode, prev_return_if, peek_calls, peek_key
        .globl video_calls, video_ax, video_cursor
prev_seen:
        .fill S_SIZE, 1, 0
prev_mode:
        .word 0
prev_return_if:
        .word 0
peek_calls:
        .word 0
peek_key:
        .word 0
video_calls:
        .word 0
video_ax:
        .word 0
video_cursor:
        .word 0
video_ds:
        .word 0
probe_depth:
        .word 0
probe_sp:
        .fill MAX_DEPTH, 2, 0
probe_out:
        .fill MAX_DEPTH, 2, 0
probe_fill:
        .fill MAX_DEPTH, 2, 0
probe_pattern:
        .fill MAX_DEPTH, 2, 0
probe_mark:
        .word 0
cap:
        .fill R_SIZE, 1, 0

        .section .note.GNU-stack, "", @progbits

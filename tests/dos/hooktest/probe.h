// The records HOOKTEST shares with probe.S, and every offset of them the assembly uses
// (PROBE_ASM_OFFSETS: the build generates probe_offsets.h from these rows).
#pragma once
#include <stddef.h>
#include <stdint.h>

extern "C" {
struct ProbeRegs {
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp, esp; // esp: in, its upper half only
    uint16_t ds, es, fs, gs, ss, flags;
    uint16_t fill;    // in: bytes below SP filled with `pattern` and scanned afterwards
    uint16_t pattern; // in: the low byte
    uint16_t depth;   // out: how far below SP (the frame's 6 uncounted) bytes changed
    uint16_t marker;  // out: 1 when the instruction after the INT ran
    uint16_t sp_int;  // out: SP at the INT
    uint16_t unused;
};
void probe_int(uint8_t n, const ProbeRegs* in, ProbeRegs* out);
extern char probe_next[];
struct PrevSeen {
    uint16_t ax, bx, cx, dx, si, di, bp, ds, es, entry_flags, frame_flags, calls;
};
extern PrevSeen prev_seen;
extern uint16_t prev_mode, prev_return_if, peek_calls, peek_key;
void fake_prev();
void fake_peek();
extern uint16_t video_calls, video_ax, video_cursor;
void fake_video();
}

#define PROBE_ASM_OFFSETS(X)                                                                       \
    X(R_EAX, offsetof(ProbeRegs, eax))                                                             \
    X(R_EBX, offsetof(ProbeRegs, ebx))                                                             \
    X(R_ECX, offsetof(ProbeRegs, ecx))                                                             \
    X(R_EDX, offsetof(ProbeRegs, edx))                                                             \
    X(R_ESI, offsetof(ProbeRegs, esi))                                                             \
    X(R_EDI, offsetof(ProbeRegs, edi))                                                             \
    X(R_EBP, offsetof(ProbeRegs, ebp))                                                             \
    X(R_ESP, offsetof(ProbeRegs, esp))                                                             \
    X(R_DS, offsetof(ProbeRegs, ds))                                                               \
    X(R_ES, offsetof(ProbeRegs, es))                                                               \
    X(R_FS, offsetof(ProbeRegs, fs))                                                               \
    X(R_GS, offsetof(ProbeRegs, gs))                                                               \
    X(R_SS, offsetof(ProbeRegs, ss))                                                               \
    X(R_FLAGS, offsetof(ProbeRegs, flags))                                                         \
    X(R_FILL, offsetof(ProbeRegs, fill))                                                           \
    X(R_PATTERN, offsetof(ProbeRegs, pattern))                                                     \
    X(R_DEPTH, offsetof(ProbeRegs, depth))                                                         \
    X(R_MARK, offsetof(ProbeRegs, marker))                                                         \
    X(R_SP_INT, offsetof(ProbeRegs, sp_int))                                                       \
    X(R_SIZE, sizeof(ProbeRegs))                                                                   \
    X(S_AX, offsetof(PrevSeen, ax))                                                                \
    X(S_BX, offsetof(PrevSeen, bx))                                                                \
    X(S_CX, offsetof(PrevSeen, cx))                                                                \
    X(S_DX, offsetof(PrevSeen, dx))                                                                \
    X(S_SI, offsetof(PrevSeen, si))                                                                \
    X(S_DI, offsetof(PrevSeen, di))                                                                \
    X(S_BP, offsetof(PrevSeen, bp))                                                                \
    X(S_DS, offsetof(PrevSeen, ds))                                                                \
    X(S_ES, offsetof(PrevSeen, es))                                                                \
    X(S_ENTRY_FLAGS, offsetof(PrevSeen, entry_flags))                                              \
    X(S_FRAME_FLAGS, offsetof(PrevSeen, frame_flags))                                              \
    X(S_CALLS, offsetof(PrevSeen, calls))                                                          \
    X(S_SIZE, sizeof(PrevSeen))

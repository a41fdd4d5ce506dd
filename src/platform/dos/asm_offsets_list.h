// Every offset and size of a C++ record or hardware fact that the assembly of
// platform/dos uses, as X(name, value) rows. The build compiles facts/asm_offsets.cpp with
// the DOS target's flags and turns its rows into the assembler header asm_offsets.h
// that the .S files include; asm_offsets_check.cpp compares that header with the rows.
#pragma once
#include "hooks/dispatch_frame.h"
#include "hooks/hook_framework.h"
#include "platform/hw/bda.h"
#include "platform/hw/pic.h"
#include "platform/hw/uart.h"
#include "platform/seam.h"
#include "speech/speech_state.h"

#include <stddef.h>

#define VESTREL_ASM_OFFSETS(X)                                                                     \
    /* HookBlock */                                                                                \
    X(B_CALL_RETURN, BLOCK_CALL_RETURN)                                                            \
    X(B_STACK_SEG, offsetof(HookBlock, stack_base) + offsetof(FarPtr, seg))                        \
    X(B_SLICE, offsetof(HookBlock, slice_size))                                                    \
    X(B_TOP, offsetof(HookBlock, stack_top))                                                       \
    X(B_DS, offsetof(HookBlock, handler_ds))                                                       \
    X(B_ES, offsetof(HookBlock, handler_es))                                                       \
    X(B_HANDLER, offsetof(HookBlock, handler) + offsetof(FarPtr, off))                             \
    X(B_NESTING, offsetof(HookBlock, nesting))                                                     \
    X(B_LIMIT, offsetof(HookBlock, nesting_limit))                                                 \
    /* The dispatcher's slots on the interrupted stack */                                          \
    X(S_LEVEL, offsetof(DispatchSlots, level))                                                     \
    X(S_SI, offsetof(DispatchSlots, si))                                                           \
    X(S_ES, offsetof(DispatchSlots, es))                                                           \
    X(S_F, offsetof(DispatchSlots, flags))                                                         \
    X(S_DS, offsetof(DispatchSlots, ds))                                                           \
    X(S_DX, offsetof(DispatchSlots, dx))                                                           \
    X(S_CX, offsetof(DispatchSlots, cx))                                                           \
    X(S_BX, offsetof(DispatchSlots, bx))                                                           \
    X(S_AX, offsetof(DispatchSlots, ax))                                                           \
    X(S_BP, offsetof(DispatchSlots, bp))                                                           \
    X(S_FRAME, offsetof(DispatchSlots, frame))                                                     \
    X(S_BP_ENTRY, offsetof(DispatchSlots, bp_entry))                                               \
    X(S_BLOCK_OFF, offsetof(DispatchSlots, block_call) + offsetof(FarPtr, off))                    \
    X(S_BLOCK_SEG, offsetof(DispatchSlots, block_call) + offsetof(FarPtr, seg))                    \
    X(S_SIZE, sizeof(DispatchSlots))                                                               \
    /* The interrupt's return frame */                                                             \
    X(I_IP, offsetof(InterruptFrame, ip))                                                          \
    X(I_CS, offsetof(InterruptFrame, cs))                                                          \
    X(I_FLAGS, offsetof(InterruptFrame, flags))                                                    \
    X(FLAG_ZF, FLAG_ZF)                                                                            \
    /* HookRegs */                                                                                 \
    X(F_AX, offsetof(HookRegs, ax))                                                                \
    X(F_BX, offsetof(HookRegs, bx))                                                                \
    X(F_CX, offsetof(HookRegs, cx))                                                                \
    X(F_DX, offsetof(HookRegs, dx))                                                                \
    X(F_SI, offsetof(HookRegs, si))                                                                \
    X(F_DI, offsetof(HookRegs, di))                                                                \
    X(F_DS, offsetof(HookRegs, ds))                                                                \
    X(F_ES, offsetof(HookRegs, es))                                                                \
    X(F_SS, offsetof(HookRegs, ss))                                                                \
    X(F_CS, offsetof(HookRegs, cs))                                                                \
    X(F_FLAGS, offsetof(HookRegs, flags))                                                          \
    X(F_BP, offsetof(HookRegs, bp))                                                                \
    X(F_SP, offsetof(HookRegs, sp))                                                                \
    X(F_IP, offsetof(HookRegs, ip))                                                                \
    X(F_SIZE, sizeof(HookRegs))                                                                    \
    /* The top of the slice, from the frame */                                                     \
    X(P_SP, offsetof(DispatchTop, sp))                                                             \
    X(P_SS, offsetof(DispatchTop, ss))                                                             \
    X(P_GS, offsetof(DispatchTop, gs))                                                             \
    X(P_FS, offsetof(DispatchTop, fs))                                                             \
    X(P_ESP_HIGH, offsetof(DispatchTop, esp_high))                                                 \
    X(P_EDX_HIGH, offsetof(DispatchTop, edx_high))                                                 \
    X(P_ECX_HIGH, offsetof(DispatchTop, ecx_high))                                                 \
    X(P_EAX_HIGH, offsetof(DispatchTop, eax_high))                                                 \
    X(FRAME_TO_TOP, sizeof(DispatchTop))                                                           \
    X(LIMIT_ABOVE_SLICE, DISPATCH_LIMIT_ABOVE_SLICE)                                               \
    /* Regs and BiosRegs */                                                                        \
    X(R_AX, offsetof(Regs, ax))                                                                    \
    X(R_BX, offsetof(Regs, bx))                                                                    \
    X(R_CX, offsetof(Regs, cx))                                                                    \
    X(R_DX, offsetof(Regs, dx))                                                                    \
    X(R_SI, offsetof(Regs, si))                                                                    \
    X(R_DI, offsetof(Regs, di))                                                                    \
    X(R_BP, offsetof(Regs, bp))                                                                    \
    X(R_DS, offsetof(Regs, ds))                                                                    \
    X(R_ES, offsetof(Regs, es))                                                                    \
    X(R_FLAGS, offsetof(Regs, flags))                                                              \
    X(BR_AX, offsetof(BiosRegs, ax))                                                               \
    X(BR_BX, offsetof(BiosRegs, bx))                                                               \
    X(BR_CX, offsetof(BiosRegs, cx))                                                               \
    X(BR_DX, offsetof(BiosRegs, dx))                                                               \
    X(BR_FLAGS, offsetof(BiosRegs, flags))                                                         \
    /* The transmit buffer */                                                                      \
    X(TX_HEAD, offsetof(TransmitState, head))                                                      \
    X(TX_TAIL, offsetof(TransmitState, tail))                                                      \
    X(TX_BUSY, offsetof(TransmitState, busy))                                                      \
    X(TX_INTERRUPTS, offsetof(TransmitState, interrupts))                                          \
    X(TX_RING_MASK, TX_RING_SIZE - 1)                                                              \
    /* The BIOS data area, from segment 0 */                                                       \
    X(BDA_AT0_KBD_HEAD, BDA_SEG * 16 + BDA_KBD_HEAD)                                               \
    X(BDA_AT0_KBD_TAIL, BDA_SEG * 16 + BDA_KBD_TAIL)                                               \
    X(BDA_AT0_CURSOR_COLUMN, BDA_SEG * 16 + BDA_CURSOR)                                            \
    X(BDA_AT0_CURSOR_ROW, BDA_SEG * 16 + BDA_CURSOR + 1)                                           \
    /* The UART and the PIC */                                                                     \
    X(UART_IIR, UART_IIR)                                                                          \
    X(UART_IIR_ID_MASK, UART_IIR_ID_MASK)                                                          \
    X(UART_IIR_THRE, UART_IIR_THRE)                                                                \
    X(PIC_COMMAND, PIC_COMMAND)                                                                    \
    X(PIC_EOI, PIC_EOI)                                                                            \
    /* The screen watch's hash */                                                                  \
    X(SEAM_CELLS_FACTOR, SEAM_CELLS_FACTOR)

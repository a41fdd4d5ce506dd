# The serial port's transmit interrupt (IRQ 4 for COM1, IRQ 3 for COM2). Short, on the
# interrupted stack: 8 bytes beyond the processor's 6. A transmit-holding-register-empty
# interrupt of the port sends the next queued byte, or, with none left, clears busy so
# that the program starts the transmitter itself next time; then the end of interrupt.
# Any other interrupt of the line belongs to another handler and goes on to it.
# The words it shares with the program (TransmitState, speech_state.h): head, tail,
# busy and interrupts; the ring; the port's base and the previous vector
# (hook_framework.h). The program changes them only with interrupts disabled.
#   stack-usage: serial_isr own 14

#include "asm_offsets.h"

        .code16
        .text

        .globl serial_isr
        .type serial_isr, @function
serial_isr:
        push    %ax
        push    %dx
        push    %bx
        push    %ds
        push    %cs                     # tiny model: the data share the code's segment
        pop     %ds
        mov     serial_hook_base, %dx
        add     $UART_IIR, %dx
        in      %dx, %al
        and     $UART_IIR_ID_MASK, %al
        cmp     $UART_IIR_THRE, %al
        jne     not_ours
        mov     serial_tx+TX_TAIL, %bx
        cmp     serial_tx+TX_HEAD, %bx
        je      ring_empty
        mov     serial_tx_ring(%bx), %al
        sub     $UART_IIR, %dx
        out     %al, %dx
        inc     %bx
        and     $TX_RING_MASK, %bx
        mov     %bx, serial_tx+TX_TAIL
        jmp     served
ring_empty:
        movw    $0, serial_tx+TX_BUSY
served:
        incw    serial_tx+TX_INTERRUPTS
        mov     $PIC_EOI, %al
        out     %al, $PIC_COMMAND
        pop     %ds
        pop     %bx
        pop     %dx
        pop     %ax
        iret
not_ours:
        pop     %ds
        pop     %bx
        pop     %dx
        pop     %ax
        ljmp    *%cs:serial_hook_prev

        .size serial_isr, . - serial_isr

        .section .note.GNU-stack, "", @progbits

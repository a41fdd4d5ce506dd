// The UART and interrupt-controller model of the serial ports. Each UART has a holding
// register and a shift register: a byte written while the shift register is idle moves
// on at once, so the holding register is empty again and the transmit interrupt
// (IER bit 1) is due again; the next byte waits in the holding register until the shift
// register has sent its byte, 1/960 s later. The interrupt line reaches the PIC only
// with OUT2 (MCR bit 3) set, as on a PC, and the PIC passes an IRQ on when it is not
// masked and no IRQ of the same or a higher priority is in service (until an end of
// interrupt). The timer and keyboard interrupts are raised directly, outside this model.
#include "platform/sim/sim_uart.h"

#include "platform/hw/bda.h"
#include "platform/hw/pic.h"
#include "platform/sim/sim.h"

namespace sim {
namespace {

struct Uart {
    uint16_t base;
    uint8_t irq;
    uint8_t ier = 0, lcr = 0, mcr = 0, scr = 0, dll = 0, dlm = 0;
    uint8_t hold = 0;
    bool hold_full = false;
    uint8_t shift = 0;
    bool shifting = false;
    uint64_t shift_done = 0;
    bool thre_due = false; // the transmit interrupt is due (cleared by IIR or a write)
    bool line = false;     // the interrupt line as the PIC sees it
};

Uart g_uart[2] = {{COM1_BASE, COM1_IRQ}, {COM2_BASE, COM2_IRQ}};
uint8_t g_imr = PIC_MASK_AT_START, g_isr = 0, g_irr = 0;

// Passes on the highest-priority request that is unmasked and not held back by one in
// service (a lower IRQ number is the higher priority).
void pic_service() {
    for (uint8_t irq = 0; irq < 8; ++irq) {
        uint8_t bit = uint8_t(1u << irq);
        if (g_isr & bit) return;
        if ((g_irr & bit) && !(g_imr & bit)) {
            g_irr = uint8_t(g_irr & ~bit);
            g_isr = uint8_t(g_isr | bit);
            raise_irq(uint8_t(PIC_IRQ_VECTOR_BASE + irq));
            return;
        }
    }
}

void update_line(Uart& u) {
    bool level = (u.ier & UART_IER_THRE) && u.thre_due && (u.mcr & UART_MCR_OUT2) &&
                 config().serial_irq_wired;
    bool rose = level && !u.line;
    u.line = level;
    if (rose) {
        g_irr = uint8_t(g_irr | (1u << u.irq));
        pic_service();
    }
}

void start_shift(Uart& u, uint8_t b, uint64_t from) {
    u.shift = b;
    u.shifting = true;
    u.shift_done = from + UART_BYTE_CLOCKS;
}

void write_data(Uart& u, uint8_t v) {
    u.thre_due = false;
    if (!u.shifting) {
        start_shift(u, v, now_clocks());
        u.thre_due = true; // the holding register is empty again at once
    } else {
        u.hold = v;
        u.hold_full = true;
    }
    update_line(u);
}

// The shift register's byte has left; the holding register's byte follows.
void byte_left(Uart& u) {
    log_bytes(Ev::Synth, u.shift, u.base == COM1_BASE ? 0 : 1);
    if (u.hold_full) {
        u.hold_full = false;
        start_shift(u, u.hold, u.shift_done);
        u.thre_due = true;
    } else {
        u.shifting = false;
    }
    update_line(u);
}

uint8_t read_reg(Uart& u, uint8_t reg) {
    switch (reg) {
    case UART_DATA: return (u.lcr & UART_LCR_DLAB) ? u.dll : 0;
    case UART_IER: return (u.lcr & UART_LCR_DLAB) ? u.dlm : u.ier;
    case UART_IIR:
        if ((u.ier & UART_IER_THRE) && u.thre_due) {
            u.thre_due = false;
            update_line(u);
            return UART_IIR_THRE;
        }
        return UART_IIR_NONE;
    case UART_LCR: return u.lcr;
    case UART_MCR: return u.mcr;
    case UART_LSR:
        return uint8_t((u.hold_full ? 0 : UART_LSR_THRE) |
                       (u.hold_full || u.shifting ? 0 : UART_LSR_TEMT));
    case UART_MSR: return 0;
    default: return u.scr;
    }
}

void write_reg(Uart& u, uint8_t reg, uint8_t v) {
    switch (reg) {
    case UART_DATA:
        if (u.lcr & UART_LCR_DLAB)
            u.dll = v;
        else
            write_data(u, v);
        break;
    case UART_IER:
        if (u.lcr & UART_LCR_DLAB) {
            u.dlm = v;
            break;
        }
        // Enabling the transmit interrupt while the holding register is empty makes it
        // due at once.
        if (!(u.ier & UART_IER_THRE) && (v & UART_IER_THRE) && !u.hold_full) u.thre_due = true;
        u.ier = uint8_t(v & 0x0F);
        update_line(u);
        break;
    case UART_LCR: u.lcr = v; break;
    case UART_MCR:
        u.mcr = uint8_t(v & 0x1F);
        update_line(u);
        break;
    case UART_SCR: u.scr = v; break;
    default: break;
    }
}

Uart* earliest() {
    Uart* e = nullptr;
    for (Uart& u : g_uart)
        if (u.shifting && (!e || u.shift_done < e->shift_done)) e = &u;
    return e;
}

} // namespace

uint8_t uart_ier(int port) {
    return g_uart[port].ier;
}
uint8_t uart_mcr(int port) {
    return g_uart[port].mcr;
}
uint8_t pic_mask() {
    return g_imr;
}
bool uart_busy(int port) {
    return g_uart[port].shifting;
}

uint64_t uart_next_event() {
    Uart* u = earliest();
    return u ? u->shift_done : UINT64_MAX;
}

void uart_run_event() {
    if (Uart* u = earliest()) byte_left(*u);
}

void uart_finish(int port) {
    while (g_uart[port].shifting) byte_left(g_uart[port]);
}

void drain_serial() {
    ProcessorState was = processor_state();
    set_irq(true);
    while (earliest()) uart_run_event();
    restore_processor_state(was);
}

void reset_uart() {
    g_imr = PIC_MASK_AT_START;
    g_isr = g_irr = 0;
    bool present = config().serial_uarts;
    for (int i = 0; i < 2; ++i) {
        Uart& u = g_uart[i];
        u = Uart{u.base, u.irq};
        poke16(BDA_SEG, uint16_t(BDA_COM_BASE + 2 * i), present ? u.base : 0);
        for (uint8_t reg = 0; reg < 8; ++reg) {
            if (present)
                on_port(
                    uint16_t(u.base + reg), [&u, reg] { return read_reg(u, reg); },
                    [&u, reg](uint8_t v) { write_reg(u, reg, v); });
            else // an empty bus reads all ones
                on_port(
                    uint16_t(u.base + reg), [] { return uint8_t(0xFF); }, [](uint8_t) {});
        }
    }
    on_port(
        PIC_DATA, [] { return g_imr; },
        [](uint8_t v) {
            g_imr = v;
            pic_service();
        });
    on_port(
        PIC_COMMAND, [] { return g_isr; },
        [](uint8_t v) {
            if (v == PIC_EOI) {
                for (uint8_t irq = 0; irq < 8; ++irq)
                    if (g_isr & (1u << irq)) {
                        g_isr = uint8_t(g_isr & ~(1u << irq));
                        break;
                    }
            } else if ((v & 0xF8) == PIC_SPECIFIC_EOI) {
                g_isr = uint8_t(g_isr & ~(1u << (v & 7)));
            }
            pic_service();
        });
}

} // namespace sim

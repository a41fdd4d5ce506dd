// The foreground application: a program that reads keys in one of the common ways and
// may echo them, and that writes text, through the BIOS as real programs do, so that
// every call passes through whatever hooks the vectors hold.
#include "platform/sim/sim_app.h"

namespace sim {
namespace {

AppKind g_kind = AppKind::Reader;
AppEcho g_echo = AppEcho::None;

Regs app_call(uint8_t n, uint16_t ax, uint16_t bx = 0) {
    Regs r{};
    r.ax = ax;
    r.bx = bx;
    seam_int(n, r);
    return r;
}

void app_write(uint8_t c) {
    app_call(0x10, word(0x0E, c), 0x0007);
}

// A key without a character (AL 0, or E0h from the enhanced functions for the grey
// keys) is not echoed.
void app_echo(uint16_t key) {
    uint8_t c = lo(key);
    if (g_echo == AppEcho::None || c == 0 || (c == 0xE0 && hi(key) != 0)) return;
    if (g_echo == AppEcho::Direct)
        video_direct(c);
    else
        app_write(c);
}

// An application that would now wait with no key waiting and none to come ends the
// run here, before its call: ended inside the BIOS wait, the run would leave the
// keyboard hook that the call passes through in the middle of its work.
void app_end_when_idle() {
    if (keys_buffer_empty() && input_left() == 0) input_ran_out();
}

// A peeking program polls as fast as it can until a key waits; the keyboard model lets
// time go on (the next scripted key or ticks) after a long run of empty peeks, so a
// hook sees the many peeks between two keys that a real polling program makes.
void app_poll_until_key(uint8_t peek) {
    for (;;) {
        app_end_when_idle();
        Regs r = app_call(0x16, word(peek, 0));
        if (!(r.flags & FLAG_ZF)) return;
    }
}

// Never returns: it ends when a wait finds the scripted input used up.
void app_loop() {
    for (;;) {
        switch (g_kind) {
        case AppKind::Reader:
            app_end_when_idle();
            app_echo(app_call(0x16, 0x0000).ax);
            break;
        case AppKind::Peeker:
            app_poll_until_key(0x01);
            app_echo(app_call(0x16, 0x0000).ax);
            break;
        case AppKind::Enhanced:
            app_poll_until_key(0x11);
            app_echo(app_call(0x16, 0x1000).ax);
            break;
        case AppKind::Dos: {
            uint8_t c = lo(app_call(0x21, 0x0800).ax);
            if (c == 0)
                app_call(0x21, 0x0800); // the scan code of the extended key
            else
                app_echo(c);
            break;
        }
        case AppKind::None: await_input(); break;
        }
    }
}

} // namespace

void app_set(AppKind kind, AppEcho echo) {
    g_kind = kind;
    g_echo = echo;
}
AppKind app_kind() {
    return g_kind;
}

void app_run() {
    run_until_input_end(app_loop);
}

void app_type(const std::string& text) {
    run_until_input_end([&text] {
        for (unsigned char c : text) app_write(c);
    });
}

void app_direct(const std::string& text) {
    for (unsigned char c : text) video_direct(c);
}

void app_ticks(int n) {
    run_until_input_end([n] {
        bool was = irq_enabled();
        set_irq(true);
        for (int i = 0; i < n; ++i) tick();
        set_irq(was);
    });
}

void reset_app() {
    g_kind = AppKind::Reader;
    g_echo = AppEcho::None;
}

} // namespace sim

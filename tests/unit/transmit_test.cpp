// The transmit buffer as the serial port and the program in front see it: the order on
// the line, the room it leaves, the cut-off, droppable screen echo, the fall-back to the
// BIOS, and the port, PIC and vector it sets up and puts back.
#include "speech/speak.h"
#include "speech/synth.h"

#include "events_fixture.h"

#include <regex>

namespace {

// A text of n letters that no parameter string here contains.
std::string letters(size_t n, const char* from = "abcfgh") {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += from[i % std::strlen(from)];
    return s;
}

} // namespace

class TransmitTest : public EventsTest {
  protected:
    static const TransmitState& tx() { return vr().speech.tx; }
};

// Speech longer than the buffer: synth_send waits for room (the program is held for the
// excess only), the bytes leave back to back at the line rate, in order, all of them,
// and the transmit interrupt keeps working throughout (it sends its end of interrupt).
TEST_F(TransmitTest, LongSpeechWaitsForRoomAndArrivesWhole) {
    const size_t n = 1500;
    std::string text = letters(n);
    uint64_t start = sim::now_clocks();
    speak_raw(text.c_str());
    uint64_t waited = (sim::now_clocks() - start) / sim::UART_BYTE_CLOCKS;
    // What is still queued plus the two bytes in the UART is all that has not left.
    EXPECT_EQ(synth_queued(), SYNTH_BUFFER_ROOM);
    EXPECT_NEAR(double(waited), double(n - SYNTH_BUFFER_ROOM - 2), 2.0);
    EXPECT_EQ(speech(), text);
    EXPECT_EQ(tx().mode, TX_RING);
    EXPECT_EQ(synth_queued(), 0);
}

// A short phrase costs the program no time at all: it is queued and sent meanwhile.
TEST_F(TransmitTest, ShortSpeechReturnsAtOnce) {
    uint64_t start = sim::now_clocks();
    say("hello there");
    EXPECT_EQ(sim::now_clocks(), start);
    EXPECT_GT(synth_queued(), 0);
    EXPECT_TRUE(synth_room(SYNTH_BUFFER_ROOM - synth_queued()));
    EXPECT_FALSE(synth_room(SYNTH_BUFFER_ROOM - synth_queued() + 1));
    EXPECT_EQ(speech(), "\\rhello there\\r");
}

// A cut-off drops what is queued: only the two bytes already in the UART are heard
// before the cut-off string.
TEST_F(TransmitTest, CutOffDropsTheQueueAndSendsTheCutOffFirst) {
    speak_raw(letters(300, "q").c_str());
    synth_reset();
    EXPECT_EQ(speech(), "qq\\x18");
}

// An application writing much faster than the line carries is never held up: the
// screen echo drops what does not fit, each character or phrase end whole, so the
// parameter file's phrase-end string is never cut. What the user asks for afterwards
// waits for room and arrives whole.
TEST_F(TransmitTest, ScreenEchoDropsWhatDoesNotFitWithoutSplittingACommandString) {
    boot(screen(), param_file("[end]"));
    vr().settings.rs.screen_echo = SCREEN_ECHO_ON;
    uint64_t start = sim::now_clocks();
    std::string written; // no e, n or d in it
    for (int line = 0; line < 60; ++line)
        for (char ch : std::string("hi box cab\r\n")) {
            app_write(uint8_t(ch));
            written += ch;
        }
    EXPECT_EQ(sim::now_clocks(), start);
    say("complete");
    sim::drain_serial();
    std::string heard = sim::synth_bytes();
    EXPECT_GT(heard.size(), size_t(SYNTH_BUFFER_ROOM));
    EXPECT_LT(heard.size(), written.size() * 2);
    const std::string end = "[end]complete[end]";
    ASSERT_GE(heard.size(), end.size());
    EXPECT_EQ(heard.substr(heard.size() - end.size()), end);
    // Phrase ends whole or not at all: without them, only the echoed characters remain.
    std::string echo =
        std::regex_replace(heard.substr(0, heard.size() - end.size()), std::regex("\\[end\\]"), "");
    EXPECT_EQ(echo.find_first_not_of("hibocax\r"), std::string::npos) << sim::escape(heard);
}

// The fall-back to the BIOS: no UART at the port's address, or a UART whose interrupt
// never arrives; and the printer port, which never had the buffer.
TEST_F(TransmitTest, WithoutAWorkingInterruptSpeechGoesThroughTheBios) {
    struct Case {
        const char* name;
        bool uarts, irq_wired;
        std::vector<std::string> args;
        int ticks_silent; // ticks before the queued speech is heard through the BIOS
    } cases[] = {
        {"no UART", false, true, {}, 0},
        {"no IRQ line", true, false, {}, 3},
        {"printer port", true, true, {"-p"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Config cfg;
        cfg.dir = dir_.path;
        cfg.serial_uarts = c.uarts;
        cfg.serial_irq_wired = c.irq_wired;
        sim::reset(cfg);
        FarPtr irq4 = sim::vector(0x0C);
        ASSERT_EQ(sim::start_program(c.args), -1) << sim::render_log();
        sim::enter_copy(sim::copies().back().psp);
        sim::clear_events();
        say("hello");
        for (int t = 0; t < c.ticks_silent; ++t) {
            sim::drain_serial();
            EXPECT_EQ(sim::synth_bytes(), "") << t;
            sim::tick();
        }
        EXPECT_EQ(sim::escape(sim::synth_bytes()), "\\rhello\\r");
        EXPECT_EQ(tx().mode, TX_BIOS);
        EXPECT_EQ(synth_queued(), 0);
        sim::clear_events();
        say("again"); // no buffer now: at once
        EXPECT_EQ(sim::escape(sim::synth_bytes()), "\\ragain\\r");
        if (c.uarts && !c.irq_wired)
            EXPECT_EQ(sim::uart_ier(0), 0) << "the port's transmit interrupt is off again";
        else
            EXPECT_TRUE(far_equal(sim::vector(0x0C), irq4)) << "nothing hooked";
    }
}

// Another program switching the port's interrupt off (a BIOS send clears OUT2) only
// holds the speech for a few ticks: the timer sets it up again, and the buffer goes on.
TEST_F(TransmitTest, AnInterruptSwitchedOffByAnotherProgramIsSetUpAgain) {
    sim::port_out(sim::COM1_BASE + 4, 0x03); // DTR and RTS, OUT2 clear
    say("one");
    int ticks = 0;
    for (sim::drain_serial(); sim::synth_bytes().size() < 5 && ticks < 10; sim::drain_serial()) {
        sim::tick();
        ++ticks;
    }
    EXPECT_LE(ticks, 4);
    EXPECT_EQ(speech(), "\\rone\\r");
    EXPECT_EQ(tx().mode, TX_RING);
    EXPECT_TRUE(sim::uart_mcr(0) & 0x08);
}

// An interrupt on the line that is not the port's transmit interrupt (another device
// sharing the IRQ) goes on to the handler that was there before.
TEST_F(TransmitTest, InterruptsThatAreNotItsOwnGoOn) {
    sim::Config cfg;
    cfg.dir = dir_.path;
    sim::reset(cfg);
    int calls = 0;
    sim::place_code({0x0000, 0x7200}, [&calls](Regs&) {
        ++calls;
        sim::port_out(0x20, 0x20);
    });
    sim::set_vector_raw(0x0C, {0x0000, 0x7200});
    ASSERT_EQ(sim::start_program({}), -1);
    sim::enter_copy(sim::copies().back().psp);
    sim::clear_events(); // the start's cut-off string
    uint16_t served = tx().interrupts;
    sim::raise_irq(0x0C);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tx().interrupts, served);
    say("still");
    EXPECT_EQ(speech(), "\\rstill\\r");
    EXPECT_EQ(calls, 1);
}

// A transmit interrupt whose cause went away before the handler looked (a BIOS send
// wrote the holding register meanwhile) goes on to the handler before, and one that
// sends no end of interrupt leaves IRQ 4 in service: the timer ends it, and speech goes
// on through the buffer instead of falling back to the BIOS.
TEST_F(TransmitTest, AnIrqLeftInServiceIsEndedAndTheBufferGoesOn) {
    sim::Config cfg;
    cfg.dir = dir_.path;
    sim::reset(cfg);
    int calls = 0;
    sim::place_code({0x0000, 0x7200}, [&calls](Regs&) { ++calls; }); // no end of interrupt
    sim::set_vector_raw(0x0C, {0x0000, 0x7200});
    ASSERT_EQ(sim::start_program({}), -1);
    sim::enter_copy(sim::copies().back().psp);
    sim::drain_serial();
    sim::set_irq(false);
    sim::port_out(sim::COM1_BASE, 'q'); // another program's byte, interrupts disabled
    while (sim::uart_busy(0)) sim::uart_run_event();
    sim::port_in(sim::COM1_BASE + 2); // its interrupt's cause taken before it arrives
    sim::set_irq(true);
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(sim::port_in(0x20) & 0x10) << "IRQ 4 in service";
    sim::clear_events();
    say("again");
    for (int t = 0; t < 4; ++t) sim::tick();
    EXPECT_EQ(speech(), "\\ragain\\r");
    EXPECT_EQ(tx().mode, TX_RING);
    EXPECT_FALSE(sim::port_in(0x20) & 0x10);
}

// On the firmware path the BIOS lets interrupts in while it sends: speech of a hook
// running then goes behind the byte on its way, not ahead of it, and what does not fit
// into the buffer meanwhile is lost rather than sent out of order.
TEST_F(TransmitTest, SpeechInsideAFirmwareSendQueuesBehindIt) {
    struct Case {
        const char* name;
        std::string nested, heard;
    } cases[] = {
        {"a few bytes", "xy", "axyb"},
        {"more than the buffer holds", letters(600, "x"),
         "a" + letters(SYNTH_BUFFER_ROOM, "x") + "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Config cfg;
        cfg.dir = dir_.path;
        sim::reset(cfg);
        ASSERT_EQ(sim::start_program({"-p"}), -1);
        sim::enter_copy(sim::copies().back().psp);
        FarPtr rom = sim::vector(0x17);
        bool inside = false;
        sim::place_code({0x0000, 0x7200}, [&](Regs& r) {
            if (!inside) {
                inside = true;
                speak_raw(c.nested.c_str()); // a hook's speech while the BIOS waits
            }
            sim::run_target(rom, r);
        });
        sim::set_vector_raw(0x17, {0x0000, 0x7200});
        sim::clear_events();
        speak_raw("ab");
        EXPECT_EQ(sim::escape(sim::synth_bytes()), c.heard);
        EXPECT_EQ(synth_queued(), 0);
        sim::set_vector_raw(0x17, rom);
    }
}

// Installation sets up the port's interrupt (IER bit 1, OUT2, the PIC's mask bit, the
// IRQ vector) for COM1 on IRQ 4 and COM2 on IRQ 3, and removal puts all four back.
TEST_F(TransmitTest, RemovalPutsThePortThePicAndTheVectorBack) {
    struct Case {
        std::vector<std::string> args;
        int port;
        uint8_t vector, irq_bit;
    } cases[] = {{{}, 0, 0x0C, 0x10}, {{"-2"}, 1, 0x0B, 0x08}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        sim::Config cfg;
        cfg.dir = dir_.path;
        sim::reset(cfg);
        sim::port_out(uint16_t((c.port ? sim::COM2_BASE : sim::COM1_BASE) + 4), 0x01);
        uint8_t ier = sim::uart_ier(c.port), mcr = sim::uart_mcr(c.port);
        uint8_t mask = sim::pic_mask();
        FarPtr vec = sim::vector(c.vector);
        ASSERT_EQ(sim::start_program(c.args), -1);
        EXPECT_EQ(sim::uart_ier(c.port), ier | 0x02);
        EXPECT_EQ(sim::uart_mcr(c.port), mcr | 0x0B);
        EXPECT_EQ(sim::pic_mask(), mask & ~c.irq_bit);
        EXPECT_FALSE(far_equal(sim::vector(c.vector), vec));
        sim::enter_copy(sim::copies().back().psp);
        sim::clear_events();
        say("port");
        sim::drain_serial();
        ASSERT_FALSE(sim::events().empty());
        EXPECT_EQ(sim::events().back().b, c.port);
        EXPECT_EQ(sim::start_program({"-r"}), 0); // the installed copy's record names its port
        EXPECT_NE(sim::console_text().find("successfully removed"), std::string::npos);
        EXPECT_EQ(sim::uart_ier(c.port), ier);
        EXPECT_EQ(sim::uart_mcr(c.port), mcr);
        EXPECT_EQ(sim::pic_mask(), mask);
        EXPECT_TRUE(far_equal(sim::vector(c.vector), vec));
    }
}

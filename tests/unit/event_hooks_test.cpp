// The keyboard-interrupt, timer, DOS-idle and video hooks as a user meets them: the
// activation key, lock-key announcements, deferred reading mode and screen echo.
#include "events_fixture.h"

#include <functional>

namespace {

constexpr uint16_t KEY_A = 0x1E61, KEY_B = 0x3062, KEY_C = 0x2E63, KEY_D = 0x2064;
constexpr uint16_t ACTIVATION = 0x7900;

} // namespace

class EventHooksTest : public EventsTest {
  protected:
    // An application that reads keys with function 00h and echoes every printable one
    // by teletype, until the scripted keys are used up.
    static void run_echoing_reader(const std::string& keys) {
        queue(keys);
        bool ran_out = sim::run_until_input_end([] {
            for (;;) {
                uint16_t ax = app_read();
                if (lo(ax) >= 32 && lo(ax) < 127) app_write(lo(ax));
            }
        });
        EXPECT_TRUE(ran_out);
    }
    // Keys placed in the BIOS buffer from slot offset `head` on, as if typed ahead.
    static void fill_buffer(uint16_t head, const std::vector<uint16_t>& keys) {
        uint16_t at = head;
        for (uint16_t k : keys) {
            sim::poke16(0x40, at, k);
            at = uint16_t(at + 2 >= 0x3E ? 0x1E : at + 2);
        }
        sim::poke16(0x40, 0x1A, head);
        sim::poke16(0x40, 0x1C, at);
    }
};

// The activation key never reaches the buffer; the keys around it keep their order,
// also when one interrupt finds several activation keys and the buffer wraps.
TEST_F(EventHooksTest, ActivationKeysAreRemovedAndTheOtherKeysKeepTheirOrder) {
    press("a alt+2 b");
    EXPECT_EQ(bios_buffer(), (std::vector<uint16_t>{KEY_A, KEY_B}));
    EXPECT_EQ(vr().commands.reading_request, 1);

    for (uint16_t head : {0x1E, 0x36, 0x3A, 0x3C}) {
        SCOPED_TRACE(head);
        boot(screen());
        fill_buffer(head, {KEY_A, ACTIVATION, KEY_B, ACTIVATION, ACTIVATION, KEY_C});
        press("d");
        EXPECT_EQ(bios_buffer(), (std::vector<uint16_t>{KEY_A, KEY_B, KEY_C, KEY_D}));
        EXPECT_EQ(vr().commands.reading_request, 1);
    }
}

// A nearly full buffer is emptied before the next key is stored, so that key finds room.
TEST_F(EventHooksTest, NearlyFullBufferIsFlushedBeforeTheNewKey) {
    vr().settings.rs.echo_mode = 0;
    fill_buffer(0x1E, std::vector<uint16_t>(11, KEY_A));
    press("b");
    EXPECT_EQ(bios_buffer().size(), 12u) << "four slots were still free";
    press("c");
    EXPECT_EQ(bios_buffer(), std::vector<uint16_t>{KEY_C});
}

// Alt+2 while the application waits for a key: reading mode starts at the next tick,
// reads the line and leaves; the typed letters were echoed first.
TEST_F(EventHooksTest, ActivationWhileTheApplicationWaitsRunsReadingModeAtTheNextTick) {
    run_echoing_reader("h i alt+2 l enter");
    std::string spoken = speech();
    size_t h = spoken.find("h\\r"), i = spoken.find("i\\r"), reeding = spoken.find("reeding"),
           line = spoken.find("llo\\rworld"), exit = spoken.find("Exit");
    ASSERT_NE(exit, std::string::npos) << spoken;
    EXPECT_NE(line, std::string::npos) << spoken;
    EXPECT_LT(h, i);
    EXPECT_LT(i, reeding);
    EXPECT_LT(reeding, line);
    EXPECT_LT(line, exit);
    EXPECT_EQ(count_of(spoken, "reeding"), 1);
    EXPECT_EQ(sim::video_row_text(0).substr(0, 5), "hillo") << "the application echoed h, i";
}

// With DOS busy the timer does not start reading mode; the next DOS idle call does.
TEST_F(EventHooksTest, DosBusyDefersReadingModeToTheIdleCall) {
    set_indos(1);
    press("alt+2 enter");
    sim::tick();
    sim::tick();
    EXPECT_EQ(speech(), "");
    app_idle();
    std::string spoken = speech();
    EXPECT_EQ(count_of(spoken, "reeding"), 1) << spoken;
    EXPECT_EQ(count_of(spoken, "Exit"), 1) << spoken;

    set_indos(0);
    press("alt+2 enter");
    sim::tick();
    EXPECT_EQ(count_of(speech(), "reeding"), 1);
}

// Two activations before the request is served give one reading mode; one pressed in
// reading mode is removed and has no effect.
TEST_F(EventHooksTest, ActivationTwiceOrDuringReadingModeRunsReadingModeOnce) {
    press("alt+2 alt+2 enter");
    sim::tick();
    sim::tick();
    app_idle();
    EXPECT_EQ(count_of(speech(), "reeding"), 1);

    press("alt+2");
    queue("alt+2 enter");
    sim::tick();
    EXPECT_EQ(sim::input_left(), 0u);
    sim::tick();
    app_idle();
    std::string spoken = speech();
    EXPECT_EQ(count_of(spoken, "reeding"), 1) << spoken;
    EXPECT_EQ(spoken.find("Invalid"), std::string::npos) << spoken;
    EXPECT_TRUE(bios_buffer().empty());
}

// A tick that arrives as the deferred work enables interrupts for reading mode finds it
// already running: reading mode does not start a second time inside itself.
TEST_F(EventHooksTest, DeferredWorkDoesNotNest) {
    press("alt+2 enter");
    seam_cli();
    sim::raise_irq(0x08); // waits for interrupts to be enabled again
    app_idle();
    seam_sti();
    std::string spoken = speech();
    EXPECT_EQ(count_of(spoken, "reeding"), 1) << spoken;
    EXPECT_EQ(count_of(spoken, "Exit"), 1) << spoken;
}

// Caps Lock and Num Lock changes are announced at the next tick with the new state;
// Scroll Lock is silent; when both change within one tick only Caps Lock is announced.
TEST_F(EventHooksTest, LockKeyAnnouncements) {
    struct Step {
        const char* keys;
        const char* spoken;
    } steps[] = {
        {"capslock", "\\r\\rCaps \\r\\ron\\r"},
        {"", ""},
        {"capslock", "\\r\\rCaps \\r\\roff\\r"},
        {"numlock", "\\r\\rNumber \\r\\ron\\r"},
        {"scrolllock", ""},
        {"capslock numlock", "\\r\\rCaps \\r\\ron\\r"},
        {"", ""},
        {"numlock", "\\r\\rNumber \\r\\ron\\r"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keys);
        press(s.keys);
        sim::tick();
        EXPECT_EQ(speech(), s.spoken);
    }
}

// Screen echo of an application's character writes, with the echo of the typed key:
// on speaks both, auto skips the first written copy of the typed key only, off speaks
// neither but still ends the phrase when the cursor reaches column 0.
TEST_F(EventHooksTest, ScreenEchoOfATypedAndEchoedKey) {
    struct Case {
        uint8_t screen_echo;
        const char* spoken;
    } cases[] = {
        {1, "\\rx\\rxxy\\r\\r"},
        {2, "\\rx\\rxy\\r\\r"},
        {0, "\\rx\\r\\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.screen_echo));
        boot(screen());
        vr().settings.rs.screen_echo = c.screen_echo;
        press("x");
        app_write(lo(app_read()));
        app_write('x'); // a second copy is no echo of the typed key
        app_write('y');
        app_write('\r');
        EXPECT_EQ(speech(), c.spoken);
    }
}

// With echo by characters off nothing is typed-echoed, so auto mode speaks every write.
TEST_F(EventHooksTest, AutoScreenEchoSpeaksEverythingWhenTypingEchoIsOff) {
    vr().settings.rs.echo_mode = 0;
    press("x");
    app_write(lo(app_read()));
    app_write('x');
    EXPECT_EQ(speech(), "xx");
}

// The review position follows the cursor after each character write, so a position
// report names the place behind what the application wrote.
TEST_F(EventHooksTest, WritesMoveTheReviewPositionToTheCursor) {
    app_cursor(2, 3);
    app_write('a');
    app_write('b');
    app_write('c', 0x09); // does not move the cursor
    press("alt+g z");
    app_read();
    EXPECT_NE(speech().find("Row \\r\\r2\\r\\r Column \\r\\r5\\r"), std::string::npos);
}

// Only writes inside the output window are spoken; its bounds belong to it. A window
// number outside the table acts as window 0, the whole screen.
TEST_F(EventHooksTest, OutputWindowBoundsAreInclusive) {
    struct Case {
        uint8_t window;
        int row, col;
        bool spoken;
    } cases[] = {
        {1, 2, 10, true},  {1, 4, 20, true},  {1, 3, 15, true},  {1, 2, 9, false},
        {1, 4, 21, false}, {1, 1, 10, false}, {1, 5, 20, false}, {0, 5, 20, true},
        {12, 5, 20, true}, {255, 1, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.window) << " " << c.row << "," << c.col);
        boot(screen());
        vr().settings.rs.screen_echo = 1;
        vr().settings.windows[1] = {10, 20, 2, 4};
        vr().settings.rs.output_window = c.window;
        app_cursor(c.row, c.col);
        speech();
        app_write('q', 0x0A);
        EXPECT_EQ(speech(), c.spoken ? "q" : "");
    }
}

// Teletype output is tested at the cell each character goes to, not at the cursor
// behind it: window 1 at columns 5 to 10 hears the characters written there.
TEST_F(EventHooksTest, TeletypeOutputIsTestedWhereItIsWritten) {
    vr().settings.rs.screen_echo = SCREEN_ECHO_ON;
    vr().settings.windows[1] = {5, 10, 0, 0};
    vr().settings.rs.output_window = 1;
    app_cursor(0, 0);
    speech();
    for (char c : std::string("abcdefghijklmn")) app_write(uint8_t(c));
    EXPECT_EQ(speech(), "fghijk");
}

// Every character-writing function is echoed once, whatever its count; other video
// calls (the cursor moves, the system's own cell reads) are not.
TEST_F(EventHooksTest, OnlyCharacterWritesAreEchoed) {
    vr().settings.rs.screen_echo = 1;
    app_cursor(3, 1);
    speech();
    Regs r{};
    r.ax = 0x0900 | 'm';
    r.bx = 0x0007;
    r.cx = 5;
    seam_int(0x10, r);
    app_write('n', 0x0A);
    app_write('o', 0x0E);
    r = Regs{};
    r.ax = 0x0800;
    seam_int(0x10, r);
    app_cursor(1, 1);
    EXPECT_EQ(speech(), "mno");
    EXPECT_EQ(sim::video_row_text(3).substr(0, 7), "aommmmf");
}

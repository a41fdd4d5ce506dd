// The keyboard-interrupt, timer, DOS-idle and video hooks as a user meets them: the
// activation key, lock-key announcements, deferred reading mode and screen echo.
#include "events_fixture.h"

#include "commands/event_hooks.h"
#include "settings/settings_file.h"
#include "settings/toggles.h"

#include "../vid_fast_cases.h"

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

// With the screen echo off the entry writes for itself, and the handler runs only after
// a write that leaves the cursor in column 0: what is said (a phrase end for each such
// write) and where the review position ends up (behind the last write, whatever moves
// the cursor afterwards) are what the handler alone gives.
TEST_F(EventHooksTest, FastWritesSpeakAndPlaceAsTheHandlerDoes) {
    auto text = [](const char* s, uint8_t fn = 0x0E) {
        while (*s) app_write(uint8_t(*s++), fn);
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* spoken;
        int row, col;
    } cases[] = {
        {"line ends", [&] { app_cursor(2, 3), text("ab\r\ncd"); }, "\\r\\r", 3, 2},
        {"wrap at the last column", [&] { app_cursor(4, 78), text("xyz"); }, "\\r", 5, 1},
        {"09h in column 0", [&] { app_cursor(6, 0), text("mmm", 0x09); }, "\\r\\r\\r", 6, 0},
        {"0Ah elsewhere", [&] { app_cursor(6, 5), text("n", 0x0A); }, "", 6, 5},
        {"backspace into column 0, a bell there", [&] { app_cursor(7, 1), text("\b\a"); }, "\\r\\r",
         7, 0},
        {"the cursor moved after the writes",
         [&] { app_cursor(2, 3), text("abc"), app_cursor(10, 10); }, "", 2, 6},
        {"a scroll at the bottom", [&] { app_cursor(24, 10), text("\n"); }, "", 24, 10},
        {"a typed key between writes",
         [&] {
             text("a");
             press("x");
             app_write(lo(app_read()));
             press("y");
             app_read();
         },
         "\\rx\\r\\ry\\r", 0, 2},
    };
    struct Outcome {
        std::string said;
        int row, col;
    };
    auto run = [this](const Case& c, bool fast) {
        boot(screen());
        vr().settings.rs.screen_echo = SCREEN_ECHO_OFF;
        video_fast_refresh(vr());
        if (!fast) vr().commands.video_fast_writes = 0;
        speech();
        c.act();
        Outcome o;
        o.said = speech();
        o.row = review_pos().row;
        o.col = review_pos().column;
        return o;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome fast = run(c, true), handler = run(c, false);
        EXPECT_EQ(fast.said, c.spoken);
        EXPECT_EQ(handler.said, c.spoken);
        EXPECT_EQ(fast.row * 100 + fast.col, c.row * 100 + c.col);
        EXPECT_EQ(handler.row * 100 + handler.col, c.row * 100 + c.col);
    }
}

// A change of the screen echo reaches the entry at once: turned on, the next write is
// spoken; a settings file that turns it off lets the entry write alone again.
TEST_F(EventHooksTest, ScreenEchoChangesReachTheVideoEntry) {
    vr().settings.rs.screen_echo = SCREEN_ECHO_OFF;
    video_fast_refresh(vr());
    speech();
    app_write('a');
    EXPECT_EQ(speech(), "");
    screen_echo_cycle(); // off -> on
    speech();
    app_write('b');
    EXPECT_EQ(speech(), "b");
    dir_.write("OFF.SET", std::string(116, '\0'));
    ASSERT_EQ(settings_file_read("OFF.SET"), SETTINGS_FILE_SIZE);
    EXPECT_EQ(vr().commands.video_fast_writes, 1);
    app_write('c');
    EXPECT_EQ(speech(), "");
}

// The entry's own writes need no dispatcher: with every call refused there (a nesting
// limit of 0), a fast write still reaches the screen and moves the review position,
// while a write for the handler is refused whole.
TEST_F(EventHooksTest, FastWritesNeedNoDispatcher) {
    for (uint8_t echo : {SCREEN_ECHO_OFF, SCREEN_ECHO_AUTO}) {
        SCOPED_TRACE(int(echo));
        boot(screen());
        vr().settings.rs.screen_echo = echo;
        video_fast_refresh(vr());
        app_cursor(3, 0);
        vr().hooks.blocks[VID_HOOK].nesting_limit = 0;
        app_write('x');
        app_write('y');
        bool fast = echo == SCREEN_ECHO_OFF;
        EXPECT_EQ(sim::video_row_text(3).substr(0, 3), fast ? "xyc" : "abc");
        EXPECT_EQ(review_pos().column, fast ? 2 : 0);
    }
}

// The video services' entry: which calls it passes on, which writes it does itself and
// what it leaves for the handler, over the record's fields as the assembly reads them.
TEST(VideoEntryTest, DecidesByTheFunctionAndTheFastFlag) {
    static Resident r;
    for (const VidFastCase& c : VID_FAST_CASES) {
        SCOPED_TRACE(c.what);
        r = Resident{};
        r.commands.video_fast_writes = c.fast;
        r.commands.last_typed = 'x';
        r.screen.review = {.row = 7, .column = 7};
        video_mode_set(r, c.ax);
        VideoPath path = video_call_path(r, hi(c.ax));
        EXPECT_EQ(path, c.path);
        bool follow_up = path == VIDEO_FAST_WRITE && video_fast_written(r, c.cursor, c.nesting);
        EXPECT_EQ(follow_up, c.follow_up);
        EXPECT_EQ(r.commands.video_written, c.follow_up ? c.nesting + 1 : 0);
        bool follows = c.path == VIDEO_FAST_WRITE;
        EXPECT_EQ(r.screen.review.row, follows ? hi(c.cursor) : 7);
        EXPECT_EQ(r.screen.review.column, follows ? lo(c.cursor) : 7);
        EXPECT_EQ(r.commands.last_typed, follows ? 0 : 'x');
        EXPECT_EQ(r.screen.watch.blank_start, c.blank ? 1 : 0);
    }

    // The flag as the C++ side keeps it: only with the hook live and not busy, and a
    // screen echo that speaks nothing (a value outside the table speaks nothing) or that
    // drops lines while the transmit buffer is full.
    struct Flag {
        uint16_t live, busy;
        uint8_t echo, skip;
        uint8_t fast;
    } flags[] = {
        {1, 0, SCREEN_ECHO_OFF, 0, 1},  {1, 0, 0xC8, 0, 1},
        {1, 0, SCREEN_ECHO_ON, 0, 0},   {1, 0, SCREEN_ECHO_AUTO, 0, 0},
        {1, 0, SCREEN_ECHO_AUTO, 1, 1}, {1, 1, SCREEN_ECHO_AUTO, 1, 0},
        {0, 0, SCREEN_ECHO_OFF, 0, 0},  {1, 1, SCREEN_ECHO_OFF, 0, 0},
    };
    for (const Flag& f : flags) {
        SCOPED_TRACE(testing::Message()
                     << f.live << f.busy << " echo " << int(f.echo) << " skip " << int(f.skip));
        r = Resident{};
        r.hooks.live = f.live;
        r.commands.video_hook_busy = f.busy;
        r.settings.rs.screen_echo = f.echo;
        r.commands.echo_skip = f.skip;
        video_fast_refresh(r);
        EXPECT_EQ(r.commands.video_fast_writes, f.fast);
    }
}

// The keyboard-services hook as applications meet it: keys read and peeked through
// INT 16h, hot keys swallowed, typing echo and the reads cursor keys leave behind.
#include "events_fixture.h"

#include "commands/kbd_hook.h"

#include "../kbd_fast_cases.h"

namespace {

constexpr uint16_t KEY_A = 0x1E61, KEY_B = 0x3062, KEY_X = 0x2D78, KEY_Z = 0x2C7A;
constexpr uint16_t KEY_ALT_J = 0x2400, KEY_DOWN = 0x5000, KEY_RIGHT = 0x4D00;
constexpr uint16_t GREY_UP = 0x48E0, GREY_RIGHT = 0x4DE0, GREY_DEL = 0x53E0;

struct KbdFamily {
    uint8_t read, peek;
};
constexpr KbdFamily FAMILIES[] = {{0x00, 0x01}, {0x10, 0x11}};

} // namespace

class KbdHookTest : public EventsTest {
  protected:
    // A peeking application: it peeks until a key waits, then reads it; until the
    // buffer is empty. The keys it got.
    static std::vector<uint16_t> peek_and_read_all(KbdFamily f = FAMILIES[0]) {
        std::vector<uint16_t> got;
        uint16_t ax = 0;
        while (!bios_buffer().empty())
            if (app_peek(&ax, f.peek)) {
                uint16_t r = app_read(f.read);
                EXPECT_EQ(r, ax) << "the read returns the key the peek showed";
                got.push_back(r);
            }
        return got;
    }
    static std::vector<uint16_t> read_all(uint8_t fn = 0x00) {
        std::vector<uint16_t> got;
        while (!bios_buffer().empty()) got.push_back(app_read(fn));
        return got;
    }
};

// A key is examined once, at the first peek that sees it: the echo comes at the peek
// and neither the next peeks nor the read repeat it.
TEST_F(KbdHookTest, PeekThenReadSpeaksOnce) {
    for (KbdFamily f : FAMILIES) {
        SCOPED_TRACE(f.read);
        boot(screen());
        press("a");
        uint16_t ax = 0;
        ASSERT_TRUE(app_peek(&ax, f.peek));
        EXPECT_EQ(ax, KEY_A);
        EXPECT_EQ(speech(), "a\\r");
        ASSERT_TRUE(app_peek(&ax, f.peek));
        EXPECT_EQ(app_read(f.read), KEY_A);
        EXPECT_EQ(speech(), "");
        EXPECT_FALSE(app_peek(&ax, f.peek));
        EXPECT_EQ(speech(), "");
    }
}

// An application that only reads: the hot keys act and are swallowed, and the read goes
// on waiting until a key that is no command arrives. Alt+M, typed before the position
// has gone out, drops it: only the two bytes already in the UART are heard.
TEST_F(KbdHookTest, ReadOnlyApplicationGetsTheFirstKeyThatIsNoCommand) {
    press("alt+g alt+m b");
    EXPECT_EQ(read_all(), std::vector<uint16_t>{KEY_B});
    EXPECT_EQ(speech(), "\\r\\r\\x18b\\r");
}

// On the peek path a command is taken out of the buffer and the application is told
// that no key waits, even if it never reads.
TEST_F(KbdHookTest, PeekedCommandIsRemovedAndReportedAsNoKey) {
    for (KbdFamily f : FAMILIES) {
        SCOPED_TRACE(f.read);
        boot(screen());
        press("alt+m");
        EXPECT_FALSE(app_peek(nullptr, f.peek));
        EXPECT_TRUE(bios_buffer().empty());
        EXPECT_EQ(speech(), "\\x18");
    }
}

// Alt+I says the character at the cursor; at once again, a letter's phonetic word.
// Any key examined in between breaks the pair.
TEST_F(KbdHookTest, AltIPairsAndWhatBreaksThem) {
    struct Case {
        int col;
        const char* keys;
        const char* spoken;
    } cases[] = {
        {0, "alt+i alt+i z", "H\\r\\rhotel\\rz\\r"},
        {0, "alt+i alt+i alt+i z", "H\\r\\rhotel\\r\\rhotel\\rz\\r"},
        {0, "alt+i x alt+i z", "H\\rx\\rH\\rz\\r"},
        {0, "alt+i alt+g alt+i z", "H\\r\\r\\rRow \\r\\r0\\r\\r Column \\r\\r0\\rH\\rz\\r"},
        {11, "alt+i alt+i z", "\\r\\rcommar\\r\\r\\rcommar\\rz\\r"},
        {5, "alt+i alt+i z", "\\rspace\\r\\rspace\\rz\\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        boot(screen());
        app_cursor(0, c.col);
        press("q");
        read_all();
        speech();
        press(c.keys);
        peek_and_read_all();
        EXPECT_EQ(speech(), c.spoken);
    }
}

// Alt+N hands the next key to the application unexamined: Alt+J then reaches it instead
// of starting reading mode, on the read path and on the peek path.
TEST_F(KbdHookTest, AltNPassesTheNextKeyThrough) {
    press("alt+n alt+j");
    EXPECT_EQ(read_all(), std::vector<uint16_t>{KEY_ALT_J});
    press("alt+n alt+j");
    EXPECT_EQ(peek_and_read_all(), std::vector<uint16_t>{KEY_ALT_J});
    // A character key keeps Alt+N's scan code on the read path and is not echoed.
    press("alt+n a");
    EXPECT_EQ(read_all(), std::vector<uint16_t>{word(49, 'a')});
    press("alt+n a");
    EXPECT_EQ(peek_and_read_all(), std::vector<uint16_t>{KEY_A});
    std::string spoken = speech();
    EXPECT_EQ(spoken.find("reeding"), std::string::npos) << spoken;
    EXPECT_EQ(spoken.find('a'), std::string::npos) << spoken;
}

// Alt+J starts reading mode from a read or a peek; it also clears a pending activation.
TEST_F(KbdHookTest, AltJRunsReadingModeAndClearsAPendingActivation) {
    press("alt+2");
    press("alt+j enter z");
    EXPECT_EQ(app_read(), KEY_Z);
    sim::tick();
    std::string spoken = speech();
    EXPECT_EQ(count_of(spoken, "reeding"), 1) << spoken;
    EXPECT_LT(spoken.find("reeding"), spoken.find("Exit"));
    EXPECT_LT(spoken.find("Exit"), spoken.find("z"));

    // From a peek the Alt+J stays in the buffer and is reading mode's first key.
    press("alt+j enter");
    EXPECT_FALSE(app_peek());
    EXPECT_TRUE(bios_buffer().empty());
    spoken = speech();
    EXPECT_EQ(count_of(spoken, "reeding"), 1) << spoken;
    EXPECT_EQ(spoken.find("Invalid"), std::string::npos) << spoken;
}

// Down in an application that only reads: nothing at the key, the new line when the
// application asks for its next key, after it has moved the cursor.
TEST_F(KbdHookTest, CursorKeyReadsTheNewLineAtTheNextRead) {
    press("down");
    EXPECT_EQ(app_read(), KEY_DOWN);
    EXPECT_EQ(speech(), "\\r");
    app_cursor(1, 0);
    press("x");
    EXPECT_EQ(app_read(), KEY_X);
    std::string spoken = speech();
    EXPECT_NE(spoken.find("second\\rline\\rhere"), std::string::npos) << spoken;
    EXPECT_LT(spoken.find("here"), spoken.find("x\\r"));
}

// With a peeking application the read comes after more than 100 peeks while delay is
// on: the peek that saw Down was the first, the 101st reads the line.
TEST_F(KbdHookTest, PeekerWithDelayOnReadsAfterTheHundredAndFirstPeek) {
    press("down");
    EXPECT_EQ(peek_and_read_all(), std::vector<uint16_t>{KEY_DOWN});
    app_cursor(1, 0);
    speech();
    for (int i = 0; i < 99; ++i) EXPECT_FALSE(app_peek());
    EXPECT_EQ(speech(), "");
    EXPECT_FALSE(app_peek());
    EXPECT_NE(speech().find("second\\rline\\rhere"), std::string::npos);
    for (int i = 0; i < 150; ++i) app_peek();
    EXPECT_EQ(speech(), "") << "the request was carried out once";
}

// With delay off peeks never carry the request out, a read that a peek preceded does
// not either, and a later cursor key replaces the request.
TEST_F(KbdHookTest, PeekerWithDelayOffReadsOnlyAtAnUnpeekedRead) {
    vr().settings.delay = 0;
    press("down");
    peek_and_read_all();
    app_cursor(1, 0);
    for (int i = 0; i < 300; ++i) app_peek();
    press("x");
    peek_and_read_all();
    EXPECT_EQ(speech().find("second"), std::string::npos);
    press("right");
    peek_and_read_all();
    app_cursor(1, 7);
    press("z");
    EXPECT_EQ(app_read(), KEY_Z);
    std::string spoken = speech();
    EXPECT_EQ(spoken.find("second"), std::string::npos) << spoken;
    EXPECT_EQ(spoken, "l\\rz\\r") << "Right's request: the character under the cursor";
}

// Each automatic read by cursor_read_mode and the kind of cursor key, heard before the
// next key's echo.
TEST_F(KbdHookTest, AutomaticReadsByKindOfCursorKey) {
    struct Case {
        uint8_t cursor_read_mode;
        const char* key;
        const char* spoken; // after the cursor moved to row 1 column 7
    } cases[] = {
        {3, "down", "\\r\\rsecond\\rline\\rhere\\r\\r\\rz\\r"},
        {1, "up", "\\rl\\rz\\r"},
        {2, "down", "\\rline\\rz\\r"},
        {0, "down", "\\rz\\r"},
        {3, "left", "\\rl\\rz\\r"},
        {3, "ctrl+right", "\\rline\\rz\\r"},
        {4, "left", "\\rFile\\r\\rz\\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        boot(screen());
        vr().settings.rs.cursor_read_mode = c.cursor_read_mode;
        vr().settings.rs.sounds = 0;
        press(c.key);
        app_read();
        app_cursor(1, 7);
        press("z");
        speech();
        app_read();
        EXPECT_EQ(speech(), c.spoken);
    }
}

// The line up to the cursor (pending read 5, from a settings file), and Alt+K: both
// walk the screen cursor along the row through the system's own INT 10h calls, which
// pass through its video hook without being echoed, and put the cursor back.
TEST_F(KbdHookTest, LineUpToTheCursorWalksTheCursorAndPutsItBack) {
    vr().settings.rs.sounds = 0;
    app_cursor(3, 5);
    press("alt+k z");
    read_all();
    EXPECT_EQ(speech(), "\\r\\rabc\\rd\\rz\\r");
    int row = -1, col = -1;
    sim::video_cursor(&row, &col);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 5);
    vr().settings.rs.pending_read = 5;
    press("z");
    read_all();
    EXPECT_EQ(speech(), "\\rabc\\rd\\rz\\r");
    sim::video_cursor(&row, &col);
    EXPECT_EQ(col, 5);
    for (const HookBlock& b : vr().hooks.blocks) EXPECT_EQ(b.nesting, 0);
}

// Echo mode 0 silences typed characters, but Backspace and Del still speak.
TEST_F(KbdHookTest, EchoOffStillSaysBackspaceAndDelete) {
    vr().settings.rs.echo_mode = 0;
    app_cursor(3, 2);
    press("q");
    read_all();
    EXPECT_EQ(speech(), "");
    press("backspace");
    EXPECT_EQ(app_read(), 0x0E08);
    EXPECT_EQ(speech(), "\\r\\rback space\\rb\\r");
    press("del");
    EXPECT_EQ(app_read(), 0x5300);
    EXPECT_EQ(speech(), "\\rde leat\\rc\\r");
    vr().settings.rs.delete_reads_previous = 1;
    press("del");
    read_all();
    EXPECT_EQ(speech(), "\\rde leat\\rb\\r");
}

// Typing echo by characters ends every character's phrase; by words the characters run
// on, a space going out as a carriage return.
TEST_F(KbdHookTest, TypingEchoByCharactersAndByWords) {
    vr().settings.rs.sounds = 0;
    press("a b space c");
    read_all();
    EXPECT_EQ(speech(), "\\ra\\rb\\r\\r\\rc\\r");
    vr().settings.rs.echo_mode = 2;
    press("a b space c .");
    read_all();
    EXPECT_EQ(speech(), "ab\\rc\\r\\rperiod\\r");
}

// Typed capitals give the upper-case character tone when all sounds are on.
TEST_F(KbdHookTest, TypedCapitalsGiveTheCapitalTone) {
    press("A");
    read_all();
    EXPECT_EQ(tones_heard(), "800 2");
    sim::clear_events();
    press("a 5");
    read_all();
    EXPECT_EQ(tones_heard(), "");
    vr().settings.rs.sounds = 1;
    press("A");
    read_all();
    EXPECT_EQ(tones_heard(), "");
}

// The enhanced functions report grey keys as E0h with the scan code: they work as
// cursor and editing keys, a swallowed key's read is issued again as 10h, and the
// application gets the BIOS's own AX.
TEST_F(KbdHookTest, EnhancedFunctionsTreatGreyKeysAsExtendedKeys) {
    press("up");
    EXPECT_EQ(app_read(0x10), GREY_UP);
    app_cursor(1, 0);
    press("z");
    app_read(0x10);
    EXPECT_NE(speech().find("second\\rline\\rhere"), std::string::npos);

    app_cursor(3, 2);
    press("del");
    EXPECT_EQ(app_read(0x10), GREY_DEL);
    EXPECT_EQ(speech(), "\\rde leat\\rc\\r");

    press("alt+m right");
    EXPECT_EQ(app_read(0x10), GREY_RIGHT);
    press("alt+m right");
    EXPECT_EQ(app_read(0x00), KEY_RIGHT);
    press("alt+m right");
    EXPECT_EQ(peek_and_read_all(FAMILIES[1]), std::vector<uint16_t>{GREY_RIGHT});
    // Alt+N hands over the grey key as the BIOS reported it.
    press("alt+n right");
    EXPECT_EQ(read_all(0x10), std::vector<uint16_t>{GREY_RIGHT});
    press("alt+n right");
    EXPECT_EQ(peek_and_read_all(FAMILIES[1]), std::vector<uint16_t>{GREY_RIGHT});
}

// The keyboard-services entry's decision, case by case: only a peek that needs nothing
// of the hook passes straight to the previous handler, and then it still counts.
TEST(KbdFastPeek, OnlyAPeekThatNeedsNothingPasses) {
    for (const KbdFastCase& c : KBD_FAST_CASES) {
        SCOPED_TRACE(c.what);
        static Resident r;
        r = Resident{};
        r.settings.rs.pending_read = c.pending_read;
        r.commands.reading_active = c.reading;
        r.commands.kbd_hook_busy = c.busy;
        r.settings.delay = c.delay;
        r.commands.poll_count = c.polls;
        EXPECT_EQ(kbd_call_passes(r, c.fn, c.key_waiting), c.passes);
        if (!c.passes) continue;
        kbd_pass_counted(r);
        EXPECT_EQ(r.commands.poll_count, c.polls + (c.counts ? 1 : 0));
    }
}

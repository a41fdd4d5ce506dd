// The screen watch as a user meets it: text a program writes straight into video
// memory is spoken once the screen stands still, scrolled lines once and in order,
// nothing Vestrel has already said a second time, and nothing in reading mode or in
// graphics modes.
#include "events_fixture.h"

#include "platform/sim/sim_app.h"
#include "speech/synth.h"

class WatchTest : public EventsTest {
  protected:
    void SetUp() override { boot_watching(screen()); }

    void boot_watching(const sim::VideoSetup& s) {
        boot(s);
        vr().settings.rs.screen_watch = SCREEN_WATCH_ON;
        ticks(2); // the screen as it stands is the starting point
        speech();
    }

    static void ticks(int n) {
        for (int i = 0; i < n; ++i) sim::tick();
    }
    static void direct(const std::string& text) {
        for (unsigned char c : text) sim::video_direct(c);
    }
    // What a row sounds like when the watch reads it: a phrase end, then the row's
    // words, each ended where a blank was, and a phrase end.
    static std::string row_said(const std::string& words) {
        std::string s = "\\r";
        for (char c : words) s += c == ' ' ? std::string("\\r") : std::string(1, c);
        return s + "\\r";
    }
};

// Forty lines written at the bottom of the screen: the 24 still on it when the screen
// settles are read once, in order, after the word that says that lines went by unheard;
// the lines that scrolled off before are not read.
TEST_F(WatchTest, ScrolledOutputSaysTheNewLinesOnceInOrder) {
    app_cursor(24, 0);
    for (int i = 1; i <= 40; ++i) direct("line " + std::to_string(100 + i) + "\r\n");
    ticks(1);
    EXPECT_EQ(speech(), "") << "the screen has not stood still yet";
    ticks(5);
    std::string want = "\\r\\rskipped";
    for (int i = 17; i <= 40; ++i) want += row_said("line " + std::to_string(100 + i));
    EXPECT_EQ(speech(), want);
    ticks(40);
    EXPECT_EQ(speech(), "");
}

// Two lines scroll the old text up by two rows: that text is not read again.
TEST_F(WatchTest, AScrollSaysOnlyTheLinesThatCameIn) {
    app_cursor(24, 0);
    direct("alpha\r\nbeta\r\n");
    ticks(6);
    EXPECT_EQ(speech(), row_said("alpha") + row_said("beta"));
    EXPECT_EQ(sim::video_row_text(0).substr(0, 4), "menu");
}

// More new text than the transmit buffer holds: the rows that find no room wait for
// later reports, none is lost or said twice, and the order holds.
TEST_F(WatchTest, MoreThanTheBufferHoldsComesOutInTurn) {
    app_cursor(24, 0);
    std::string want;
    for (int i = 1; i <= 20; ++i) {
        std::string line = "row" + std::to_string(100 + i) + " " + std::string(60, 'x');
        direct(line + "\r\n");
        want += row_said(line);
    }
    ASSERT_GT(want.size(), size_t(SYNTH_BUFFER_SIZE * 2));
    ticks(200);
    EXPECT_EQ(speech(), want);
}

// A changed row says its new text, trimmed; a row that only grew says what was added;
// a row that became blank says nothing.
TEST_F(WatchTest, ChangedRowsSayTheirNewText) {
    sim::video_put(1, 0, "SECOND   ");
    sim::video_put(3, 7, ", ghi  and more");
    sim::video_put(0, 0, std::string(40, ' '));
    ticks(6);
    // (the second blank of a run sends the space-run string, here empty, and a
    // phrase end; punctuation is a phrase of its own)
    EXPECT_EQ(speech(), "\\rSECOND\\r\\rne\\rhere\\r"
                        "\\r\\r\\rcommar\\r\\rghi\\r\\rand\\rmore\\r");
}

// Keys that an application echoes straight into video memory: each heard once, as the
// typing echo said it, whatever the watch sees; Backspace is heard as the typing echo
// says it, the shortened line not at all.
TEST_F(WatchTest, KeysEchoedByTheApplicationAreHeardOnce) {
    auto run = [this](bool watch) {
        boot(screen());
        vr().settings.rs.screen_watch = watch ? SCREEN_WATCH_ON : SCREEN_WATCH_OFF;
        app_cursor(10, 0);
        direct("C:\\>");
        ticks(4);
        speech();
        sim::app_set(sim::AppKind::Reader, sim::AppEcho::Direct);
        for (const char* k : {"d", "i", "r", "space", "/", "w", "backspace"}) {
            queue(k);
            sim::queue_ticks(5);
        }
        sim::app_run();
        ticks(10);
        return speech();
    };
    std::string without = run(false);
    EXPECT_NE(without.find("back space"), std::string::npos) << without;
    EXPECT_EQ(run(true), without);
    // Typed before the watch has looked, behind a new prompt: the prompt is read, the
    // typed command is not read back.
    auto fast = [this](bool watch) {
        boot(screen());
        vr().settings.rs.screen_watch = watch ? SCREEN_WATCH_ON : SCREEN_WATCH_OFF;
        ticks(4);
        app_cursor(10, 0);
        direct("C:\\>");
        sim::app_set(sim::AppKind::Reader, sim::AppEcho::Direct);
        queue("e c h o");
        sim::app_run();
        ticks(10);
        return speech();
    };
    std::string typed = fast(false), watched = fast(true);
    ASSERT_EQ(watched.substr(0, typed.size()), typed);
    EXPECT_EQ(watched.substr(typed.size()),
              "\\rC\\r\\rcowlon\\r\\r\\rback slash\\r\\r\\rgreater than\\r\\r");
}

// Output through the BIOS that the screen echo speaks, scrolling included, is not read
// again; with the screen echo off the watch reads it.
TEST_F(WatchTest, TextTheScreenEchoSpokeIsNotReadAgain) {
    auto run = [this](bool watch, uint8_t echo) {
        boot(screen());
        vr().settings.rs.screen_watch = watch ? SCREEN_WATCH_ON : SCREEN_WATCH_OFF;
        vr().settings.rs.screen_echo = echo;
        ticks(4);
        speech();
        app_cursor(23, 0);
        sim::app_type("one\r\ntwo\r\nthree\r\n");
        ticks(10);
        return speech();
    };
    for (uint8_t echo : {SCREEN_ECHO_ON, SCREEN_ECHO_AUTO})
        EXPECT_EQ(run(true, echo), run(false, echo)) << int(echo);
    std::string off = run(true, SCREEN_ECHO_OFF);
    EXPECT_NE(off.find(row_said("one") + row_said("two") + row_said("three")), std::string::npos)
        << off;
}

// A label written straight into video memory and a value through the BIOS on one row:
// the row is heard once, in order, each part once, and so is each of three rows whose
// value comes through AH=09h. A value written after the label was heard is the screen
// echo's, and the row is not read again.
TEST_F(WatchTest, LabelsAndValuesOnOneRowAreEachHeardOnceInOrder) {
    app_cursor(10, 0);
    direct("Total files found ");
    for (char c : std::string("42")) app_write(uint8_t(c));
    ticks(12);
    EXPECT_EQ(speech(), row_said("Total files found 42"));
    std::string want;
    for (int r = 12; r < 15; ++r) {
        app_cursor(r, 0);
        direct("Checking memory ");
        app_write('O', 0x09);
        app_cursor(r, 17);
        app_write('K', 0x09);
        want += row_said("Checking memory OK");
    }
    ticks(12);
    EXPECT_EQ(speech(), want);
    app_cursor(16, 0);
    direct("Free ");
    ticks(12);
    EXPECT_EQ(speech(), row_said("Free"));
    for (char c : std::string("77")) app_write(uint8_t(c));
    ticks(12);
    EXPECT_EQ(speech(), "77");
}

// A row rewritten at every tick for ten seconds (a spinner) is live: heard whole once,
// then only its changed word at most every five seconds, and heard all the same; the
// rest of the screen is read as before, and once the row has stood still its next
// change is read whole.
TEST_F(WatchTest, ARowRewrittenAllTheTimeIsHeardAtMostEveryFiveSeconds) {
    for (int i = 0; i < 182; ++i) {
        sim::video_put(5, 60, "spin " + std::string(1, char('a' + i % 26)));
        if (i == 90) sim::video_put(8, 0, "other row");
        ticks(1);
    }
    std::string said = speech();
    EXPECT_EQ(count_of(said, "spin"), 1) << said;
    int reports = 0;
    for (char c = 'a'; c <= 'z'; ++c) reports += count_of(said, "\\r" + std::string(1, c) + "\\r");
    EXPECT_GE(reports, 2) << said;
    EXPECT_LE(reports, 3) << said;
    EXPECT_EQ(count_of(said, row_said("other row")), 1) << said;
    ticks(80);
    speech();
    sim::video_put(5, 60, "spin q");
    ticks(12);
    EXPECT_EQ(speech(), row_said("spin q"));
}

// Text that is still settling when reading mode starts is not read afterwards: the
// screen as reading mode leaves it is the starting point; later text is read.
TEST_F(WatchTest, ReadingModeInBetweenStartsAfresh) {
    direct("before");
    press("alt+2 enter");
    ticks(1);
    std::string spoken = speech();
    EXPECT_NE(spoken.find("Exit"), std::string::npos) << spoken;
    ticks(10);
    EXPECT_EQ(speech(), "");
    app_cursor(12, 0);
    direct("after");
    ticks(6);
    EXPECT_EQ(speech(), row_said("after"));
}

// Alt+W in reading mode turns the watch off and on, saying so; off, nothing is read.
TEST_F(WatchTest, AltWTogglesTheWatch) {
    press("alt+2 alt+w enter");
    ticks(1);
    EXPECT_NE(speech().find("Watch \\r\\roff\\r"), std::string::npos);
    EXPECT_EQ(vr().settings.rs.screen_watch, SCREEN_WATCH_OFF);
    app_cursor(12, 0);
    direct("unheard");
    ticks(10);
    EXPECT_EQ(speech(), "");
    press("alt+2 alt+w enter");
    ticks(1);
    EXPECT_NE(speech().find("Watch \\r\\ron\\r"), std::string::npos);
    direct(" heard");
    ticks(6);
    EXPECT_EQ(speech(), row_said("heard"));
}

// A key typed while the watch's speech may still be going out cuts it off, once.
TEST_F(WatchTest, ATypedKeyCutsTheWatchOff) {
    app_cursor(12, 0);
    direct("some output");
    ticks(6);
    EXPECT_EQ(speech(), row_said("some output"));
    queue("x y");
    sim::app_run();
    std::string spoken = speech();
    EXPECT_LT(spoken.find("\\x18"), spoken.find("x\\r")) << spoken;
    EXPECT_EQ(count_of(spoken, "\\x18"), 1) << spoken;
}

// On 43 and 50 rows the watch reads every row; a graphics mode is not watched; text
// written at once after a mode set is read, as the screen it clears is the starting
// point.
TEST_F(WatchTest, TallScreensGraphicsAndModeChanges) {
    for (int rows : {43, 50}) {
        SCOPED_TRACE(rows);
        sim::VideoSetup s;
        s.rows = rows;
        s.cursor_row = rows - 1;
        boot_watching(s);
        for (int i = 1; i <= 60; ++i) direct("row " + std::to_string(100 + i) + "\r\n");
        ticks(6);
        std::string want;
        for (int i = 60 - rows + 2; i <= 60; ++i)
            want += row_said("row " + std::to_string(100 + i));
        EXPECT_EQ(speech(), want);
    }
    sim::VideoSetup g;
    g.mode = 0x13;
    boot_watching(g);
    direct("drawn\r\n");
    ticks(10);
    EXPECT_EQ(speech(), "");
    Regs r{};
    r.ax = 0x0003;
    seam_int(0x10, r);
    direct("Back in text mode");
    ticks(10);
    EXPECT_EQ(speech(), row_said("Back in text mode"));
    // The same mode set again, and the same text: the screen was cleared, so it is new.
    seam_int(0x10, r);
    direct("Back in text mode");
    ticks(10);
    EXPECT_EQ(speech(), row_said("Back in text mode"));
    // A mode set that keeps the screen (AL bit 7): what is there is the starting point.
    r.ax = 0x0083;
    seam_int(0x10, r);
    ticks(10);
    EXPECT_EQ(speech(), "");
    app_cursor(5, 0);
    direct("and more");
    ticks(6);
    EXPECT_EQ(speech(), row_said("and more"));
}

// Started with -w, the screen at installation is the starting point: what is printed
// right after, within the same tick, is read.
TEST_F(WatchTest, OutputRightAfterInstallationIsRead) {
    sim::Config cfg;
    cfg.dir = dir_.path;
    sim::reset(cfg);
    sim::video_setup(screen());
    dir_.write("DEFAULT.VRL", param_file());
    ASSERT_EQ(sim::start_program({"-w"}), -1) << sim::render_log();
    sim::enter_copy(sim::copies().back().psp);
    speech();
    app_cursor(10, 0);
    for (int i = 1; i <= 10; ++i) direct("printed " + std::to_string(i) + "\r\n");
    ticks(6);
    std::string want;
    for (int i = 1; i <= 10; ++i) want += row_said("printed " + std::to_string(i));
    EXPECT_EQ(speech(), want);
}

// Only the output window is watched, column by column.
TEST_F(WatchTest, OnlyTheOutputWindowIsRead) {
    vr().settings.windows[2] = {5, 12, 6, 8};
    vr().settings.rs.output_window = 2;
    ticks(4);
    sim::video_put(5, 0, "outside above");
    sim::video_put(7, 0, "abcdefghijklmnopqrstu");
    ticks(6);
    EXPECT_EQ(speech(), "\\rfghijklm\\r");
}

// Down that makes the program scroll a new line in, or move onto a line it has just
// written: the automatic read at the program's next key request says the line, and the
// watch does not say it again; what comes after it is read.
TEST_F(WatchTest, ALineACursorKeyReadIsNotReadAgain) {
    for (bool scrolls : {true, false}) {
        SCOPED_TRACE(scrolls);
        boot_watching(screen());
        app_cursor(scrolls ? 24 : 10, 0);
        press("down");
        EXPECT_EQ(app_read(), 0x5000); // Down
        direct(scrolls ? "\r\nnext entry" : "\r\nnext entry\r");
        press("x");
        EXPECT_EQ(app_read(), 0x2D78); // x
        ticks(20);
        std::string spoken = speech();
        EXPECT_EQ(count_of(spoken, "next\\rentry"), 1) << spoken;
        direct("\r\nlater");
        ticks(6);
        EXPECT_EQ(speech(), row_said("later"));
    }
}

// A command line edited with Backspace and entered before the watch has looked: the
// edited line is not read back, the command's output and the next prompt are.
TEST_F(WatchTest, ThePromptAfterAnEditedCommandIsRead) {
    app_cursor(10, 0);
    direct("C:\\>");
    ticks(6);
    speech();
    for (const char* k : {"e", "c", "h", "o", "space", "h", "i", "x", "backspace", "enter"}) {
        press(k);
        uint8_t ch = lo(app_read());
        // As DOS's line input echoes: Backspace rubs the character out.
        direct(ch == 8 ? "\b \b" : ch == '\r' ? "\r\nhi\r\n\r\nC:\\>" : std::string(1, char(ch)));
    }
    speech();
    ticks(10);
    EXPECT_EQ(speech(),
              row_said("hi") + "\\rC\\r\\rcowlon\\r\\r\\rback slash\\r\\r\\rgreater than\\r\\r");
}

// A menu drawn straight into video memory, the selected item in black on white and the
// others in grey, as most full-screen programs draw one, with the cursor parked where
// the program put it.
class HighlightTest : public WatchTest {
  protected:
    static constexpr const char* ITEMS[] = {"Open file", "Save file", "Print",
                                            "Options",   "About",     "Quit"};
    static constexpr int TOP = 5, LEFT = 30;
    static void draw_item(int i, bool selected) {
        std::string text = " " + std::string(ITEMS[i]);
        text.resize(14, ' ');
        sim::video_put(TOP + i, LEFT, text, selected ? 0x70 : 0x07);
    }
    static void draw_menu(int selected) {
        sim::video_put(TOP - 2, LEFT, "Main menu");
        for (int i = 0; i < 6; ++i) draw_item(i, i == selected);
    }
    // The program is given the key, moves its bar, and asks for the next key.
    int move(const std::string& key, int from) {
        press(key);
        uint16_t ax = app_read();
        int to = from;
        if (ax == 0x5000 && from < 5) ++to;
        if (ax == 0x4800 && from > 0) --to;
        draw_item(from, false);
        draw_item(to, true);
        return to;
    }
    static void park_cursor() { sim::poke16(0x40, 0x50, word(25, 0)); }
    // What is heard: the phrases that are not empty, joined by a blank; the stop string
    // left out.
    static std::string heard(const std::string& said) {
        std::string out, phrase;
        for (size_t i = 0; i <= said.size(); ++i) {
            if (i == said.size() || said.compare(i, 2, "\\r") == 0 ||
                said.compare(i, 4, "\\x18") == 0) {
                if (!phrase.empty()) out += (out.empty() ? "" : " ") + phrase;
                phrase.clear();
                if (i < said.size()) i += said.compare(i, 2, "\\r") == 0 ? 1 : 3;
            } else {
                phrase += said[i];
            }
        }
        return out;
    }
};

// Down, Down, Up: each names the item the bar moved to, once, and nothing else; with
// the cursor parked off the screen or hidden on a blank row, whether the program asks
// for its next key at once or a few ticks later.
TEST_F(HighlightTest, TheBarMovedByAKeyIsNamed) {
    for (int hidden = 0; hidden < 2; ++hidden)
        for (int late = 0; late < 2; ++late) {
            SCOPED_TRACE(testing::Message() << "hidden " << hidden << " late " << late);
            boot_watching(screen());
            draw_menu(0);
            ticks(10);
            speech();
            if (hidden) {
                Regs r{};
                r.ax = 0x0100;
                r.cx = 0x2000; // no cursor
                seam_int(0x10, r);
                app_cursor(20, 0);
            } else {
                park_cursor();
            }
            int at = 0;
            for (const char* key : {"down", "down", "up"}) {
                at = move(key, at);
                if (late) ticks(3);
                // The program's next key request; the next key comes a while later.
                sim::queue_ticks(10);
                queue("x");
                EXPECT_EQ(app_read(), 0x2D78);
                EXPECT_EQ(heard(speech()), std::string(ITEMS[at]) + " x") << key;
                ticks(20);
                EXPECT_EQ(speech(), "") << key;
            }
        }
}

// A menu that appears is read row by row, then its highlighted item once more; a title
// bar across the screen, and a status line, are not taken for the highlight.
TEST_F(HighlightTest, AMenuThatAppearsNamesItsItemOnceMore) {
    sim::video_put(0, 0, " Setup" + std::string(74, ' '), 0x70);
    sim::video_put(24, 0, " F1 Help" + std::string(72, ' '), 0x70);
    draw_menu(2);
    ticks(10);
    EXPECT_EQ(heard(speech()),
              "Setup Main menu Open file Save file Print Options About Quit F1 Help Print");
}

// Colours that change with no key before them (a blinking field drawn in colours, a
// colour cycle) are never spoken; after a key, one change at most is.
TEST_F(HighlightTest, ColoursChangingWithNoKeyAreNotSpoken) {
    draw_menu(0);
    ticks(10);
    speech();
    auto cycle = [](int n) {
        for (int i = 0; i < n; ++i) {
            draw_item(i % 6, true);
            draw_item((i + 5) % 6, false);
            ticks(1);
        }
    };
    cycle(90);
    EXPECT_EQ(heard(speech()), "");
    press("space");
    app_read();
    cycle(90);
    std::string said = heard(speech());
    int items = 0;
    for (const char* item : ITEMS) items += count_of(said, item);
    EXPECT_LE(items, 1) << said;
}

// Typed keys are left out only at the cells the program echoed them to: a title that
// ends with the letters just typed is read whole.
TEST_F(WatchTest, TextEndingWithTheKeysTypedIsReadWhole) {
    app_cursor(10, 0);
    direct("C:\\>");
    ticks(6);
    speech();
    for (const char* k : {"m", "e", "n", "u", "enter"}) {
        press(k);
        uint8_t ch = lo(app_read());
        direct(ch == '\r' ? "\r\n" : std::string(1, char(ch)));
    }
    // The program clears the screen and draws its title.
    for (int r = 0; r < 25; ++r) sim::video_put(r, 0, std::string(80, ' '));
    app_cursor(0, 0);
    direct("Main menu\r\n");
    speech();
    ticks(10);
    EXPECT_EQ(speech(), row_said("Main menu"));
}

// A line typed at 40 keys a second, each key echoed straight into video memory as the
// program gets it: only the typing echo is heard, no part of the line a second time.
TEST_F(WatchTest, FastTypingIsNotReadBack) {
    const std::string line = "the quick brown fox jumps over the lazy dog";
    auto run = [&](bool watch) {
        boot(screen());
        vr().settings.rs.screen_watch = watch ? SCREEN_WATCH_ON : SCREEN_WATCH_OFF;
        app_cursor(10, 0);
        direct("C:\\>");
        ticks(6);
        speech();
        // A tick (18.2 a second) after every 2.2 keys on average.
        for (size_t i = 0, due = 0; i < line.size(); ++i, due += 182) {
            press(line[i] == ' ' ? "space" : std::string(1, line[i]));
            direct(std::string(1, char(lo(app_read()))));
            if (due >= 400) {
                ticks(1);
                due -= 400;
            }
        }
        ticks(20);
        return speech();
    };
    std::string typed = run(false);
    EXPECT_NE(typed.find("l\\ra\\rz\\ry"), std::string::npos) << typed;
    EXPECT_EQ(run(true), typed);
}

// A menu that shows a line of help for the selected item: Down names the item, then
// the new help line is read.
TEST_F(HighlightTest, TheItemAndItsHelpLineAreBothRead) {
    draw_menu(0);
    sim::video_put(20, 0, "Opens a file");
    ticks(10);
    speech();
    park_cursor();
    move("down", 0);
    sim::video_put(20, 0, "Saves the file");
    sim::queue_ticks(20);
    queue("x");
    EXPECT_EQ(app_read(), 0x2D78);
    EXPECT_EQ(heard(speech()), "Save file Saves the file x");
}

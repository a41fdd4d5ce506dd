// Reading mode, key by key, on a known screen: the words and tones each command gives
// and where it leaves the review position, as the simulated PC observes them.
#include "copy_fixture.h"

#include "commands/reading_mode.h"
#include "screen/reading.h"
#include "screen/review.h"
#include "settings/settings_file.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Parameter lines that make every kind of output visible: "|" ends a phrase, "#" is
// the cut-off string, and each voice list has items of its own.
const char* const kLines[8] = {"R1,R2,R3\n", "P1,P2\n", "V1,V2\n", "O1,O2\n",
                               "X1,X2\n",    "#\n",     "\n",      "|\n"};

// Row 5 holds the words the commands read; the cursor stands on the "e" of "beta".
std::vector<std::string> screen_lines() {
    std::vector<std::string> rows(25);
    rows[0] = "Top line";
    rows[4] = "Line four";
    rows[5] = "alpha beta,gamma delta";
    rows[6] = "Line six";
    rows[24] = "Bottom line";
    return rows;
}

class ReadingModeTest : public ::testing::Test {
  protected:
    void SetUp() override { boot(5, 7); }
    void boot(int row, int col, std::vector<std::string> lines = screen_lines()) {
        sim::reset();
        ASSERT_NE(sim::load_program(), 0);
        for (int n = 0; n < 8; ++n) set_line(n, kLines[n]);
        sim::VideoSetup v;
        v.lines = std::move(lines);
        v.cursor_row = row;
        v.cursor_col = col;
        sim::video_setup(v);
        sim::clear_events();
    }
    static void set_line(int n, const char* text) { param_lines::set(n, text); }
    static sim::Key named(const std::string& k) {
        sim::Key key;
        EXPECT_TRUE(sim::key_by_name(k, &key)) << k;
        return key;
    }
    // Runs reading mode on these keys; true when it left by itself, false when it was
    // still waiting for a key after the last one.
    static bool run_keys(const std::vector<sim::Key>& keys) {
        for (const sim::Key& k : keys) sim::queue_key(k);
        return !sim::run_until_input_end([] { reading_mode(); });
    }
    static bool run(const std::vector<std::string>& names) {
        std::vector<sim::Key> keys;
        for (const std::string& n : names) keys.push_back(named(n));
        return run_keys(keys);
    }
    // The synthesizer bytes with the tones between them, each tone as <HZ TICKS>.
    static std::string transcript() {
        std::string out;
        for (const sim::Event& e : sim::events()) {
            if (e.kind == sim::Ev::Synth) out += e.bytes;
            if (e.kind == sim::Ev::Tone)
                out += "<" + std::to_string(e.a) + " " + std::to_string(e.b) + ">";
        }
        return out;
    }
    // What came after the entry steps at the cursor row r of SyncPos.
    static std::string after_entry(int r = 5) {
        std::string t = transcript();
        std::string tone = "<" + std::to_string(1200 - 40 * r) + " 2>";
        std::string entry = "|" + tone + tone + "|reeding|";
        EXPECT_EQ(t.substr(0, entry.size()), entry);
        return t.size() >= entry.size() ? t.substr(entry.size()) : t;
    }
    static int review_row() { return vr().screen.review.row; }
    static int review_col() { return vr().screen.review.column; }
};

struct KeyCase {
    const char* key;
    const char* said; // after the entry steps; tones as <HZ TICKS>
    int row, col;     // the review position afterwards
};

// Every command of both tables from the default settings, review position (5, 7) on
// the "e" of "beta,gamma" (one word: punctuation belongs to words). Phrases end with
// "|"; a blank goes out as a carriage return; punctuation is spoken by name.
const KeyCase kCommands[] = {
    // keys with ASCII codes
    {"ctrl+c", "||capitals||on|", 5, 7},
    {"ctrl+d", "||delay||off|", 5, 7},
    {"ctrl+k", "||words|", 5, 7},
    {"ctrl+n", "||Vestrel V1.00A|", 5, 7},
    {"ctrl+o", "||Screen ||off|", 5, 7},
    {"ctrl+p", "||punctuation off|", 5, 7},
    {"ctrl+s", "||Compress|| off|", 5, 7},
    {"ctrl+t", "||sounds ||off|", 5, 7},
    {"ctrl+u", "||off|", 5, 7},
    {",", "<600 2>", 5, 6},
    {".", "<600 2>", 5, 8},
    {"@", "||Keys on are |", 5, 7},
    {"A", "||ask e||101||background||black||foreground||white|", 5, 7},
    {"B", "<1000 2><240 2>", 24, 0},
    {"C", "e|<600 2>", 5, 8},
    {"D", "<1000 2><960 2>", 6, 7},
    {"E", "<1666 3>", 5, 79}, // 1665 Hz through the 16-bit divisor
    {"H", "<1000 2><1000 2>", 5, 7},
    {"L", "|eta||commar|gamma\rdelta\r||<1000 2><960 2>", 6, 0},
    {"Q", "<205 3>", 5, 6},
    {"R", "eta||commar|gamma|<425 3>", 5, 17},
    {"S", "<85 3>", 5, 0},
    {"T", "<1000 2><1200 2>", 0, 0},
    {"U", "<1000 2><1040 2>", 4, 7},
    {"X", "||7|", 5, 7},
    {"Y", "||5|", 5, 7},
    // keys without ASCII codes
    {"alt+i", "e|", 5, 7},
    {"alt+o", "beta||commar|gamma|<225 3>", 5, 7},
    {"alt+s", "R1", 5, 7},
    {"alt+g", "||Row ||5|| Column ||7|", 5, 7},
    {"alt+j", "", 5, 7},
    {"alt+k", "|alpha\rb|<225 3>", 5, 7},
    {"alt+l", "|alpha\rbeta||commar|gamma\rdelta\r||", 5, 7},
    {"alt+m", "#R1", 5, 7},
    {"f1", "R1|slower|", 5, 7},
    {"f2", "R1|faster|", 5, 7},
    {"f3", "P1", 5, 7},
    {"f4", "P1", 5, 7},
    {"f5", "V1", 5, 7},
    {"f6", "V1", 5, 7},
    {"f7", "O1", 5, 7},
    {"f8", "O1", 5, 7},
    {"f9", "X1", 5, 7},
    {"f10", "X1", 5, 7},
    {"home", "<85 3>", 5, 0},
    {"up", "|Line\rfour\r||<1000 2><1040 2>", 4, 7},
    {"pgup", "<1000 2><1200 2>", 0, 0},
    {"left", "<600 2>b|", 5, 6},
    {"right", "<600 2>t|", 5, 8},
    {"end", "<1666 3>", 5, 79},
    {"down", "|Line\rsix\r||<1000 2><960 2>", 6, 7},
    {"pgdn", "<1000 2><240 2>", 24, 0},
    {"del", "|delete previous|", 5, 7},
    {"ctrl+left", "beta||commar|gamma|<205 3>", 5, 6},
    {"ctrl+right", "|delta|<425 3>", 5, 17},
};

TEST_F(ReadingModeTest, EveryCommandSaysItsWordsAndMovesTheReviewPosition) {
    for (const KeyCase& c : kCommands) {
        SCOPED_TRACE(c.key);
        SetUp();
        EXPECT_FALSE(run({std::string(c.key)}));
        EXPECT_EQ(after_entry(), c.said);
        EXPECT_EQ(review_row(), c.row);
        EXPECT_EQ(review_col(), c.col);
        int r = -1, col = -1;
        sim::video_cursor(&r, &col);
        EXPECT_EQ(r, c.row); // every command leaves the screen cursor on the review position
        EXPECT_EQ(col, c.col);
        EXPECT_EQ(vr().commands.reading_active, 0xFFFF);
    }
}

// Lower-case letters act as their capitals; codes of no command say "Invalid key",
// ASCII 59 (";") and scan code 59 (F1) being different keys.
TEST_F(ReadingModeTest, LettersFoldAndEveryOtherKeyIsInvalid) {
    for (const KeyCase& c : kCommands) {
        std::string k = c.key;
        if (k.size() != 1 || k[0] < 'A' || k[0] > 'Z') continue;
        SCOPED_TRACE(k);
        SetUp();
        run({std::string(1, char(k[0] + 32))});
        EXPECT_EQ(after_entry(), c.said);
        EXPECT_EQ(review_row(), c.row);
        EXPECT_EQ(review_col(), c.col);
    }
    const char* invalid[] = {"F",      "G",     "I",     "J",     "K",   "M",         "N",
                             "O",      "P",     "V",     "W",     "Z",   "f",         "z",
                             ";",      "1",     "space", "esc",   "tab", "backspace", "ctrl+a",
                             "ctrl+w", "alt+a", "alt+z", "alt+1", "ins", "ctrl+2",    "ctrl+e"};
    for (const char* k : invalid) {
        SCOPED_TRACE(k);
        SetUp();
        run({std::string(k)});
        EXPECT_EQ(after_entry(), "||Invalid key|");
        EXPECT_EQ(review_row(), 5);
        EXPECT_EQ(review_col(), 7);
    }
    // Keys outside any keyboard layout: every other code of both kinds.
    SetUp();
    std::vector<sim::Key> keys;
    for (int code = 1; code < 256; ++code) {
        if (code == 13 || code == 6) continue;
        keys.push_back(
            sim::Key{uint8_t(code), 0x39, 0, false}); // E0h: the space bar's scan code, no command
    }
    run_keys(keys);
    int ascii_commands = 0;
    std::string t = after_entry();
    for (size_t at = 0; (at = t.find("||Invalid key|", at)) != std::string::npos; at += 14)
        ++ascii_commands;
    EXPECT_EQ(ascii_commands, 253 - 26 - 14); // 26 other commands, 14 folded letters
}

TEST_F(ReadingModeTest, EnterAndCtrlMLeaveWithTheExitSteps) {
    for (const char* k : {"enter", "ctrl+m"}) {
        SCOPED_TRACE(k);
        SetUp();
        EXPECT_TRUE(run({"B", k}));
        EXPECT_EQ(after_entry(), "<1000 2><240 2>||Exit|");
        EXPECT_EQ(review_row(), 5);
        EXPECT_EQ(review_col(), 7);
        int r = -1, c = -1;
        sim::video_cursor(&r, &c);
        EXPECT_EQ(r, 5);
        EXPECT_EQ(c, 7);
        EXPECT_EQ(vr().commands.reading_active, 0);
        EXPECT_EQ(vr().settings.load_save_request, 0);
    }
}

// Ctrl+F asks for the settings dialogue and leaves, so that it runs where DOS may be used.
TEST_F(ReadingModeTest, CtrlFRequestsTheSettingsDialogueAndLeaves) {
    EXPECT_TRUE(run({"D", "ctrl+f"}));
    EXPECT_EQ(after_entry(), "<1000 2><960 2>||Exit|");
    EXPECT_NE(vr().settings.load_save_request, 0);
    EXPECT_EQ(vr().commands.reading_active, 0);
    EXPECT_EQ(review_row(), 5);
}

// The second Alt+I in a row spells a letter; a digit or punctuation is said again.
// Ctrl+W leaves the same previous code behind as Alt+I.
TEST_F(ReadingModeTest, AltITwiceSpellsTheLetter) {
    EXPECT_FALSE(run({"alt+i", "alt+i", "alt+i"}));
    EXPECT_EQ(after_entry(), "e||ecko||ecko|");

    SetUp();
    EXPECT_FALSE(run({"alt+i", "X", "alt+i"}));
    EXPECT_EQ(after_entry(), "e|||7|e|");

    SetUp();
    EXPECT_FALSE(run({"ctrl+w", "alt+i"}));
    EXPECT_EQ(after_entry(), "||Invalid key||ecko|");

    boot(5, 10); // the comma
    EXPECT_FALSE(run({"alt+i", "alt+i"}));
    EXPECT_EQ(after_entry(), "||commar|||commar|");

    std::vector<std::string> rows = screen_lines();
    rows[5] = "B7 ";
    boot(5, 0, rows);
    EXPECT_FALSE(run({"alt+i", "alt+i", "right", "alt+i", "alt+i", "right", "alt+i", "alt+i"}));
    EXPECT_EQ(after_entry(), "B||brovo|<400 2>7|7|7|<200 2>|space||space||space|");
}

// Mode 0 never cuts off; mode 1 before the six cursor commands only; mode 2 right after
// every key, and the cursor commands send no second one.
TEST_F(ReadingModeTest, CutOffModes) {
    struct Case {
        int mode;
        const char* key;
        const char* said;
    };
    const Case cases[] = {
        {0, "up", "|Line\rfour\r||<1000 2><1040 2>"},
        {0, "left", "<600 2>b|"},
        {1, "up", "#R1|Line\rfour\r||<1000 2><1040 2>"},
        {1, "down", "#R1|Line\rsix\r||<1000 2><960 2>"},
        {1, "left", "#R1<600 2>b|"},
        {1, "right", "#R1<600 2>t|"},
        {1, "ctrl+left", "#R1beta||commar|gamma|<205 3>"},
        {1, "ctrl+right", "#R1|delta|<425 3>"},
        {1, "X", "||7|"},
        {1, "U", "<1000 2><1040 2>"},
        {1, "alt+m", "#R1"},
        {2, "up", "#R1|Line\rfour\r||<1000 2><1040 2>"},
        {2, "left", "#R1<600 2>b|"},
        {2, "ctrl+right", "#R1|delta|<425 3>"},
        {2, "X", "#R1||7|"},
        {2, "alt+j", "#R1"},
        {2, "Z", "#R1||Invalid key|"},
        {2, "alt+m", "#R1#R1"},
        {7, "up", "|Line\rfour\r||<1000 2><1040 2>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.key);
        SetUp();
        vr().settings.rs.cut_off_mode = uint8_t(c.mode);
        run({std::string(c.key)});
        EXPECT_EQ(after_entry(), c.said);
    }
    SetUp();
    vr().settings.rs.cut_off_mode = 2;
    EXPECT_TRUE(run({"enter"}));
    EXPECT_EQ(after_entry(), "#R1||Exit|");
}

// Entry takes window 0 whatever window was current, refreshed from the screen.
TEST_F(ReadingModeTest, EnteringSelectsWindowZero) {
    vr().settings.rs.current_window = 3;
    vr().settings.windows[3] = ScreenWindow{5, 10, 5, 6};
    EXPECT_FALSE(run({"B", "E"}));
    EXPECT_EQ(vr().settings.rs.current_window, 0);
    EXPECT_EQ(review_row(), 24);
    EXPECT_EQ(review_col(), 79);
    EXPECT_EQ(vr().settings.windows[0].right, 79);
    EXPECT_EQ(vr().settings.windows[0].bottom, 24);
}

// A refused move beeps and the command still reads from where it stands.
TEST_F(ReadingModeTest, UpOnTheTopRowBeepsAndReadsTheTopLine) {
    boot(0, 2);
    EXPECT_FALSE(run({"up"}));
    EXPECT_EQ(after_entry(0), "<50 5>|Top\rline\r||<1200 2><1200 2>");
    EXPECT_EQ(review_row(), 0);

    boot(24, 0);
    EXPECT_FALSE(run({"down"}));
    EXPECT_EQ(after_entry(24), "<50 5>|Bottom\rline\r||<240 2><240 2>");
    EXPECT_EQ(review_row(), 24);

    boot(5, 0);
    EXPECT_FALSE(run({"left", ","}));
    EXPECT_EQ(after_entry(), "<50 5><600 2>a|<50 5><600 2>");
    EXPECT_EQ(review_col(), 0);
}

// With sounds off the commands still move and speak, without a tone.
TEST_F(ReadingModeTest, SoundsOffSilencesEveryTone) {
    vr().settings.rs.sounds = 0;
    EXPECT_TRUE(run({"up", "left", "B", "E", "enter"}));
    EXPECT_EQ(transcript(), "||reeding||Line\rfour\r||o|||Exit|");
}

// Settings changed in reading mode stay changed; the loop's memory does not.
TEST_F(ReadingModeTest, SettingsOutliveTheRunAndThePreviousCodeDoesNot) {
    EXPECT_TRUE(run({"ctrl+t", "ctrl+t", "alt+i", "enter"}));
    EXPECT_EQ(vr().settings.rs.sounds, 1);
    sim::clear_events();
    EXPECT_FALSE(run({"alt+i"}));
    // Only the error beep sounds with sounds 1, so the entry has no tones.
    EXPECT_EQ(transcript(), "||reeding|e|");
}

} // namespace

namespace {

// In help mode each key says its name and its words and does nothing else; Enter stays,
// Alt+H leaves help mode and the keys act again.
TEST_F(ReadingModeTest, KeyHelpSaysWhatEachKeyDoesWithoutDoingIt) {
    struct HelpCase {
        const char* key;
        const char* said;
    };
    const HelpCase cases[] = {
        {"L", "||L||read the rest of the line, then the next row|"},
        {"l", "||L||read the rest of the line, then the next row|"},
        {"ctrl+c", "||control||C||capitals marker, on or off|"},
        {",", "||commar||left one character|"},
        {"enter", "||enter||leave reading mode|"},
        {"alt+r", "||alt||R||read to the end of the window|"},
        {"alt+b", "||alt||B||set a marker, then its letter|"},
        {"f3", "||F||3||first voice list back|"},
        {"pgdn", "||page down||bottom row|"},
        {"ctrl+right", "||control right||next word, and read it|"},
        {"G", "||G||no command|"},
        {"alt+x", "||alt||X||no command|"},
        {"alt+1", "||alt||1||no command|"},
        {"ctrl+a", "||control||A||no command|"},
        {"ins", "||insert||no command|"},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.key);
        SetUp();
        EXPECT_FALSE(run({"alt+h", c.key}));
        EXPECT_EQ(after_entry(), std::string("||help on|") + c.said);
        EXPECT_EQ(review_row(), 5);
        EXPECT_EQ(review_col(), 7);
        int r = -1, col = -1;
        sim::video_cursor(&r, &col);
        EXPECT_EQ(r, 5);
        EXPECT_EQ(col, 7);
    }
    SetUp();
    EXPECT_TRUE(run({"alt+h", "X", "alt+h", "X", "enter"}));
    EXPECT_EQ(after_entry(), "||help on|||X||say the column|||help off|||7|||Exit|");
}

// Say-all reads from the review position to the window's bottom row, a row tone at each
// line, and says "end"; a key stops it, cuts the speech off and is the next command.
TEST_F(ReadingModeTest, SayAllReadsToTheEndOfTheWindowUntilAKey) {
    boot(22, 2);
    EXPECT_FALSE(run({"alt+r"}));
    EXPECT_EQ(after_entry(22),
              "|\r||<320 2><280 2>||<320 2><240 2>|Bottom\rline\r||<320 2><240 2>|end|");
    EXPECT_EQ(review_row(), 24);
    EXPECT_EQ(review_col(), 0);

    // X is typed while the second line is read (the entry's own copy is the first).
    SetUp();
    int copies = 0;
    sim::watch_far_copies([&copies](FarPtr, FarPtr, uint16_t) {
        if (++copies == 3) sim::press_key(named("X"));
    });
    EXPECT_FALSE(run({"alt+r"}));
    sim::watch_far_copies(nullptr);
    std::string t = after_entry();
    EXPECT_EQ(t, "|eta||commar|gamma\rdelta\r||<1000 2><960 2>|Line\rsix\r||<1000 2><920 2>"
                 "#R1||0|");
    EXPECT_EQ(review_row(), 7);
}

// Alt+B and a letter mark the review position; Alt+F and the letter come back to it and
// read from there; the markers are the settings file's; another key beeps.
TEST_F(ReadingModeTest, MarkersSetFollowAndTravelInTheSettingsFile) {
    EXPECT_FALSE(run({"alt+b", "c", "T", "alt+f", "C"}));
    EXPECT_EQ(vr().settings.markers[2].row, 5);
    EXPECT_EQ(vr().settings.markers[2].column, 7);
    EXPECT_EQ(after_entry(),
              "||mark||C|<1000 2><1200 2><1000 2><1000 2>|eta||commar|gamma\rdelta\r||");
    EXPECT_EQ(review_row(), 5);
    EXPECT_EQ(review_col(), 7);

    SetUp();
    vr().settings.markers[3] = {40, 100}; // set on a larger screen
    EXPECT_FALSE(run({"alt+f", "d"}));
    EXPECT_EQ(review_row(), 24);
    EXPECT_EQ(review_col(), 79);

    for (const char* other : {"1", "alt+x", "enter"}) {
        SCOPED_TRACE(other);
        SetUp();
        EXPECT_FALSE(run({"alt+b", other}));
        EXPECT_NE(after_entry().find("<"), std::string::npos) << "the error beep";
        for (const Marker& m : vr().settings.markers) EXPECT_EQ(m.row + m.column, 0);
        SetUp();
        EXPECT_FALSE(run({"alt+f", other}));
        EXPECT_EQ(review_row(), 5);
    }

    TempDir d;
    SetUp();
    sim::config().dir = d.path;
    EXPECT_FALSE(run({"D", "alt+b", "z"}));
    settings_file_save("M.SET");
    vr().settings.markers[25] = {0, 0};
    settings_file_load("M.SET");
    EXPECT_EQ(vr().settings.markers[25].row, 6);
    EXPECT_EQ(vr().settings.markers[25].column, 7);
}

// Any 0..200-byte settings file, then every command of both tables on a random screen:
// nothing reads or writes outside its tables (the sanitizer build checks the indexes;
// the tables no command changes are compared here), and every run ends.
class ReadingModeFuzz : public ReadingModeTest {
  protected:
    TempDir dir;
    std::mt19937 rng{20261222};
    int pick(int n) { return int(rng() % unsigned(n)); }
    void boot_random() {
        sim::Config cfg;
        cfg.dir = dir.path;
        sim::reset(cfg);
        ASSERT_NE(sim::load_program(), 0);
        for (int n = 0; n < 8; ++n) set_line(n, kLines[n]);
        const uint8_t modes[] = {0, 1, 2, 3, 3, 3, 7, 7, 4, 0x13};
        const int rows[] = {25, 25, 43, 50};
        sim::VideoSetup v;
        v.mode = modes[pick(10)];
        v.rows = rows[pick(4)];
        v.adapter = pick(4) ? sim::Adapter::Ega : sim::Adapter::Cga;
        int height = v.adapter == sim::Adapter::Ega ? v.rows : 25;
        for (int r = 0; r < height; ++r) {
            std::string line;
            std::vector<uint8_t> attrs;
            for (int c = 0; c < 80; ++c) {
                int kind = pick(4);
                line.push_back(char(kind == 0 ? ' ' : kind == 1 ? 'a' + pick(26) : pick(256)));
                attrs.push_back(uint8_t(pick(256)));
            }
            v.lines.push_back(line);
            v.attrs.push_back(attrs);
        }
        v.cursor_row = pick(height);
        v.cursor_col = pick(v.mode <= 1 ? 40 : 80);
        sim::video_setup(v);
    }
    std::string random_bytes(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s.push_back(char(pick(256)));
        return s;
    }
    // What no command may change: the markers, windows 1 to 9 and the left and top of
    // window 0, and the file name.
    static std::string untouched() {
        const SettingsState& s = vr().settings;
        std::string out(reinterpret_cast<const char*>(s.markers), sizeof s.markers);
        out.append(reinterpret_cast<const char*>(&s.windows[1]), 36);
        out.push_back(char(s.windows[0].left));
        out.push_back(char(s.windows[0].top));
        out.append(s.file_name, sizeof s.file_name);
        return out;
    }
};

TEST_F(ReadingModeFuzz, RandomSettingsFilesThenEveryCommand) {
    std::vector<sim::Key> commands;
    for (const KeyCase& c : kCommands) commands.push_back(named(c.key));
    for (const char* k : {"a", "z", "ctrl+w", "alt+a", "ins", "ctrl+e"})
        commands.push_back(named(k));
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        boot_random();
        std::string file = random_bytes(size_t(pick(201)));
        dir.write("fuzz.set", file);
        std::strcpy(vr().settings.file_name, "fuzz.set");
        settings_file_load(vr().settings.file_name);
        std::string kept = untouched();

        // The loaded window number before any entry synchronises it away.
        review_up();
        review_right();
        review_next_word(true);
        review_prev_word();
        review_line_end();
        review_next_word(false);
        review_show(SHOW_CHAR_TONE);
        read_line();
        read_highlighted();
        read_word();

        std::vector<sim::Key> keys = commands;
        std::shuffle(keys.begin(), keys.end(), rng);
        keys.resize(size_t(20 + pick(int(keys.size()) - 20)));
        keys.push_back(named(pick(2) ? "enter" : "ctrl+f"));
        sim::clear_events();
        EXPECT_TRUE(run_keys(keys)); // left by itself: no command waited or looped
        EXPECT_EQ(sim::input_left(), 0u);
        EXPECT_EQ(vr().commands.reading_active, 0);
        EXPECT_EQ(untouched(), kept);
        EXPECT_GE(vr().settings.rs.current_window, 0);
        EXPECT_LE(vr().settings.rs.current_window, 9);
        if (HasFailure()) break;
    }
}

} // namespace

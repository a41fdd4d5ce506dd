// The settings file (its layout, partial loads, failed saves) and the spoken dialogue
// that names it, observed through the simulated DOS's folder and the synthesizer bytes.
#include "copy_fixture.h"

#include "settings/settings_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Line 7 as "|" shows where every phrase ends.
class SettingsFileTest : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override { boot(sim::Config()); }
    void boot(sim::Config cfg) {
        cfg.dir = dir.path;
        sim::reset(cfg);
        ASSERT_NE(sim::load_program(), 0);
        for (int n = 0; n < 8; ++n) set_line(n, "\n");
        set_line(7, "|\n");
        sim::clear_events();
    }
    static void set_line(int n, const char* text) { param_lines::set(n, text); }
    // The 116 bytes the fields hold, in file order, gathered by hand.
    static std::string fields_in_file_order() {
        const ReaderSettings& s = vr().settings.rs;
        std::string out = {
            char(s.echo_mode),    char(s.cursor_read_mode), char(s.output_window),
            char(s.find_window),  char(s.highlight_window), char(s.attributes),
            char(s.punctuation),  char(s.cut_off_mode),     char(s.screen_echo),
            char(s.capitals),     char(s.sounds),           char(s.current_window),
            char(s.screen_watch), char(s.spare_mode_2),     char(s.highlight_type),
            char(s.compress),     char(s.spare_byte),       char(s.delete_reads_previous)};
        out.append(reinterpret_cast<const char*>(vr().settings.markers), 52);
        out.append(reinterpret_cast<const char*>(vr().settings.windows), 40);
        out.append(reinterpret_cast<const char*>(vr().speech.voice_index), 6);
        return out;
    }
    // Every byte of the file's fields set to a distinct value, so that any change shows.
    static void fill_fields(uint8_t base) {
        ReaderSettings& s = vr().settings.rs;
        uint8_t* b = reinterpret_cast<uint8_t*>(&s);
        for (size_t i = 0; i < sizeof s; ++i) b[i] = uint8_t(base + i);
        uint8_t* m = reinterpret_cast<uint8_t*>(vr().settings.markers);
        for (int i = 0; i < 52; ++i) m[i] = uint8_t(base + 40 + i);
        uint8_t* w = reinterpret_cast<uint8_t*>(vr().settings.windows);
        for (int i = 0; i < 40; ++i) w[i] = uint8_t(base + 100 + i);
        for (int i = 0; i < 6; ++i) vr().speech.voice_index[i] = int8_t(base + 150 + i);
    }
    static std::string pattern(size_t n, uint8_t seed) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s.push_back(char(uint8_t(seed + 7 * i)));
        return s;
    }
    // Runs the dialogue on these keys (names of the simulated keyboard); true when it
    // ended before the keys ran out.
    static bool dialogue(const std::vector<std::string>& keys) {
        std::vector<sim::Key> ks;
        for (const std::string& k : keys) ks.push_back(named(k));
        return dialogue_keys(ks);
    }
    static sim::Key named(const std::string& k) {
        sim::Key key;
        EXPECT_TRUE(sim::key_by_name(k, &key)) << k;
        return key;
    }
    static bool dialogue_keys(const std::vector<sim::Key>& keys) {
        for (const sim::Key& k : keys) sim::queue_key(k);
        bool ran_out = sim::run_until_input_end([] { load_or_save(); });
        return !ran_out && sim::input_left() == 0;
    }
    static std::string heard() {
        sim::drain_serial();
        return sim::synth_bytes();
    }
    static std::vector<std::string> tones() {
        std::vector<std::string> out;
        for (const sim::Event& e : sim::events())
            if (e.kind == sim::Ev::Tone)
                out.push_back(std::to_string(e.a) + " " + std::to_string(e.b));
        return out;
    }
};

TEST_F(SettingsFileTest, EachFileOffsetLandsInItsField) {
    std::string bytes = pattern(SETTINGS_FILE_SIZE, 3);
    dir.write("ALL.SET", bytes);
    std::strcpy(vr().settings.file_name, "all.set"); // DOS names ignore case
    settings_file_load(vr().settings.file_name);
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(fields_in_file_order(), bytes);
    // A few fields named, so that the hand-made order above is itself checked.
    EXPECT_EQ(vr().settings.rs.echo_mode, uint8_t(bytes[0]));
    EXPECT_EQ(vr().settings.rs.attributes, uint8_t(bytes[5]));
    EXPECT_EQ(uint8_t(vr().settings.rs.current_window), uint8_t(bytes[11]));
    EXPECT_EQ(vr().settings.rs.delete_reads_previous, uint8_t(bytes[17]));
    EXPECT_EQ(vr().settings.markers[0].row, uint8_t(bytes[18]));
    EXPECT_EQ(vr().settings.markers[25].column, uint8_t(bytes[69]));
    EXPECT_EQ(uint8_t(vr().settings.windows[0].left), uint8_t(bytes[70]));
    EXPECT_EQ(uint8_t(vr().settings.windows[9].bottom), uint8_t(bytes[109]));
    EXPECT_EQ(uint8_t(vr().speech.voice_index[5]), uint8_t(bytes[115]));
    // pending_read is not in the file.
    EXPECT_EQ(vr().settings.rs.pending_read, 0);

    // Saving writes the same bytes back.
    settings_file_save("copy.set");
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(dir.read("copy.set"), bytes);
}

// Right after installation on an 80x25 screen the file holds the defaults, window 0 as
// the screen, and the position the installation's first rate item left in entry 0.
TEST_F(SettingsFileTest, SavingRightAfterStartUpGivesTheInstalledBytes) {
    std::ifstream bundled("DEFAULT.VRL", std::ios::binary);
    std::string bundled_text((std::istreambuf_iterator<char>(bundled)),
                             std::istreambuf_iterator<char>());
    ASSERT_FALSE(bundled_text.empty()) << "the bundled parameter file";
    struct Case {
        const char* what;
        std::string vrl; // empty: no parameter file
        int first_item_end;
    };
    const Case cases[] = {
        {"no parameter file", "", 0},
        {"bundled", bundled_text, 6}, // "\0010s," : the escape is four characters
        {"two items", "\\0015s,\\0016s\r\n", 6},
        {"one item", "fast\r\n", 4}, // ended by the line feed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        if (!c.vrl.empty()) d.write("DEFAULT.VRL", c.vrl);
        sim::Config cfg;
        cfg.dir = d.path;
        sim::reset(cfg);
        ASSERT_EQ(sim::start_program({}), -1);
        sim::enter_copy(sim::copies().back().psp);
        sim::clear_events();
        settings_file_save("inst.set");
        EXPECT_EQ(heard(), "");
        std::string expected(
            "\x01\x03\x00\x00\x00\x00\xFF\x00\x02\x00\x02\x00\x00\x00\x00\xFF\x02\x00", 18);
        expected += std::string(52, '\0');
        expected += std::string("\x00\x4F\x00\x18", 4) + std::string(36, '\0');
        expected += char(c.first_item_end) + std::string(5, '\0');
        EXPECT_EQ(d.read("inst.set"), expected);
    }
}

// A short file changes exactly the bytes it supplies, in file order, even inside a block.
TEST_F(SettingsFileTest, ShortAndLongFilesChangeOnlyWhatTheySupply) {
    for (size_t len : {size_t(0), size_t(10), size_t(18), size_t(30), size_t(115), size_t(200)}) {
        SCOPED_TRACE(len);
        SetUp();
        fill_fields(0x40);
        std::string before = fields_in_file_order();
        std::string bytes = pattern(len, 0x91);
        dir.write("part.set", bytes);
        settings_file_load("part.set");
        std::string expected = before;
        expected.replace(0, std::min(len, expected.size()), bytes.substr(0, expected.size()));
        EXPECT_EQ(fields_in_file_order(), expected);
        EXPECT_EQ(heard(), "");
    }
}

TEST_F(SettingsFileTest, TenByteFileChangesEchoModeToCapitalsOnly) {
    std::string before = fields_in_file_order();
    dir.write("ten.set", std::string("\x02\x01\x03\x04\x05\x01\x00\x01\x00\x01", 10));
    settings_file_load("ten.set");
    const ReaderSettings& s = vr().settings.rs;
    EXPECT_EQ(s.echo_mode, 2);
    EXPECT_EQ(s.cursor_read_mode, 1);
    EXPECT_EQ(s.output_window, 3);
    EXPECT_EQ(s.find_window, 4);
    EXPECT_EQ(s.highlight_window, 5);
    EXPECT_EQ(s.attributes, 1);
    EXPECT_EQ(s.punctuation, 0);
    EXPECT_EQ(s.cut_off_mode, 1);
    EXPECT_EQ(s.screen_echo, 0);
    EXPECT_EQ(s.capitals, 1);
    EXPECT_EQ(fields_in_file_order().substr(10), before.substr(10));
}

TEST_F(SettingsFileTest, MissingFileSaysLoadFailedAndChangesNothing) {
    fill_fields(0x20);
    std::string before = fields_in_file_order();
    settings_file_load("nothere.set");
    EXPECT_EQ(heard(), "|Load failed.|");
    EXPECT_EQ(fields_in_file_order(), before);
}

// A save replaces the file only when the new one is whole: a refused write at any of
// the 21 pieces, a disk that fills up, a drive that is not ready at any of the save's
// DOS calls, or a name that cannot be made, each says "Save failed." and leaves the old
// file as it was and nothing else in the folder.
TEST_F(SettingsFileTest, AFailedSaveKeepsTheOldFile) {
    const std::string old_bytes = "the settings saved before";
    struct Case {
        const char* what;
        int fail_write_n = 0;
        long long room = -1;
        int critical_n = 0;
        const char* name = "keep.set";
    };
    std::vector<Case> cases;
    for (int n = 1; n <= 21; ++n) cases.push_back({"write refused", n});
    for (long long room : {0LL, 1LL, 50LL, 115LL}) cases.push_back({"disk full", 0, room});
    for (int n = 3; n <= 26; ++n) cases.push_back({"drive not ready", 0, -1, n});
    cases.push_back({"no name", 0, -1, 0, ""});
    cases.push_back({"a folder's name alone", 0, -1, 0, "sub\\"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.fail_write_n) + " " +
                     std::to_string(c.room) + " " + std::to_string(c.critical_n));
        sim::Config cfg;
        cfg.fail_write_n = c.fail_write_n;
        cfg.disk_free_bytes = c.room;
        cfg.critical_error_n = c.critical_n;
        boot(cfg);
        dir.write("keep.set", old_bytes);
        settings_file_save(c.name);
        // The 27 calls of a save: open to look for a device and close (a failure
        // there is no device), the temporary file's create, 21 writes and close, the old
        // file's delete and the rename.
        EXPECT_EQ(heard(), "|Save failed.|");
        EXPECT_EQ(dir.read("keep.set"), old_bytes);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"keep.set"}) << "no temporary file";
    }
    // Only the rename comes after the old file has gone: when it fails, the new file
    // stays under its temporary name rather than losing both.
    for (bool fails : {true, false}) {
        sim::Config cfg;
        cfg.critical_error_n = fails ? 27 : 0;
        boot(cfg);
        for (const std::string& n : dir.names()) std::remove((dir.path + "/" + n).c_str());
        dir.write("keep.set", old_bytes);
        settings_file_save("keep.set");
        EXPECT_EQ(heard(), fails ? "|Save failed.|" : "");
        std::vector<std::string> names = dir.names();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0] == "keep.set", !fails);
        EXPECT_EQ(dir.read(names[0]), fields_in_file_order());
    }
    sim::Config cfg;
    cfg.disk_free_bytes = SETTINGS_FILE_SIZE;
    boot(cfg);
    dir.write("keep.set", "x");
    settings_file_save("keep.set");
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(dir.read("keep.set"), fields_in_file_order());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"keep.set"});
}

// Character devices are refused by name, whatever the case or extension: nothing is
// read from or written to them, the error beep sounds and the dialogue ends at once.
TEST_F(SettingsFileTest, DevicesAreRefusedForLoadAndSave) {
    for (const char* name : {"CON", "aux", "COM1", "prn.set", "NUL"}) {
        SCOPED_TRACE(name);
        SetUp();
        fill_fields(0x30);
        std::string before = fields_in_file_order();
        settings_file_load(name);
        EXPECT_EQ(heard(), "|Load failed.|");
        EXPECT_EQ(tones(), std::vector<std::string>{"50 5"});
        EXPECT_EQ(fields_in_file_order(), before);
        sim::clear_events();
        settings_file_save(name);
        EXPECT_EQ(heard(), "|Save failed.|");
        EXPECT_EQ(tones(), std::vector<std::string>{"50 5"});
        EXPECT_EQ(sim::device_bytes_written(), 0u);
        EXPECT_TRUE(dir.names().empty());
    }
}

// While the dialogue's file calls run, DOS sees the program's own PSP, its own
// critical-error handler (the foreground program's is never asked) and Ctrl+C
// ignored with break checking off; afterwards all of it is as the foreground left it.
TEST_F(SettingsFileTest, FileWorkRunsWithItsOwnPspAndHandlers) {
    struct Seen {
        uint16_t psp;
        FarPtr int23, int24;
        bool break_check;
    };
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "load");
        sim::Config cfg;
        cfg.critical_error_n = save ? 3 : 1; // the temporary file's create, the open
        boot(cfg);
        dir.write("a.set", std::string(116, '\x01'));
        const FarPtr foreground_23 = {0x0000, 0x7100}, foreground_24 = {0x0010, 0x7100};
        int foreground_asked = 0;
        sim::place_code(foreground_23, [](Regs&) {});
        sim::place_code(foreground_24, [&foreground_asked](Regs& r) {
            ++foreground_asked;
            r.ax = word(hi(r.ax), 2); // abort
        });
        sim::set_vector_raw(0x23, foreground_23);
        sim::set_vector_raw(0x24, foreground_24);
        sim::dos_set_current_psp(sim::FOREGROUND_PSP);
        Regs on{};
        on.ax = 0x3301;
        on.dx = 1;
        seam_int(0x21, on); // BREAK=ON
        std::vector<Seen> seen;
        FarPtr dos = sim::vector(0x21);
        sim::place_code({0x0000, 0x7200}, [&seen, dos](Regs& r) {
            uint8_t ah = hi(r.ax);
            if ((ah >= 0x3C && ah <= 0x41) || ah == 0x56 || ah == 0x5A)
                seen.push_back({sim::dos_current_psp(), sim::vector(0x23), sim::vector(0x24),
                                sim::dos_break_check()});
            sim::run_target(dos, r);
        });
        sim::set_vector_raw(0x21, {0x0000, 0x7200});
        if (save)
            settings_file_save("a.set");
        else
            settings_file_load("a.set");
        sim::set_vector_raw(0x21, dos);
        EXPECT_EQ(heard(), save ? "|Save failed.|" : "|Load failed.|");
        EXPECT_EQ(foreground_asked, 0);
        EXPECT_EQ(sim::critical_errors(), 1);
        ASSERT_FALSE(seen.empty());
        for (const Seen& s : seen) {
            EXPECT_NE(s.psp, sim::FOREGROUND_PSP);
            EXPECT_EQ(s.psp, seen[0].psp);
            EXPECT_TRUE(far_equal(s.int23, seam_break_ignore_entry()));
            EXPECT_TRUE(far_equal(s.int24, seam_critical_fail_entry()));
            EXPECT_FALSE(s.break_check);
        }
        EXPECT_EQ(sim::dos_current_psp(), sim::FOREGROUND_PSP);
        EXPECT_TRUE(far_equal(sim::vector(0x23), foreground_23));
        EXPECT_TRUE(far_equal(sim::vector(0x24), foreground_24));
        EXPECT_TRUE(sim::dos_break_check());
        EXPECT_EQ(dir.read("a.set"), std::string(116, '\x01'));
    }
}

TEST_F(SettingsFileTest, DialogueSavesAndLoadsByTypedName) {
    vr().settings.rs.punctuation = 0; // a plain '.' in the echo
    vr().settings.rs.capitals = 1;
    EXPECT_TRUE(dialogue({"s", "a", "B", ".", "s", "enter"}));
    EXPECT_EQ(heard(), "|Load or Save? ||Save to? |a|| cap |B|.|s|");
    EXPECT_STREQ(vr().settings.file_name, "aB.s");
    std::string saved = dir.read("aB.s");
    EXPECT_EQ(saved, fields_in_file_order());
    EXPECT_EQ(vr().commands.reading_active, 0);

    vr().settings.rs.capitals = 0;
    sim::clear_events();
    EXPECT_TRUE(dialogue({"L", "a", "b", ".", "S", "enter"}));
    EXPECT_EQ(heard(), "|Load or Save? ||Load from? |a|b|.|S|");
    EXPECT_EQ(vr().settings.rs.capitals, 1); // loaded back (the name matches without case)
}

// At the first question only L and S act, by character code or, for a key without
// one, by scan code: Del (scan 83) is S, while Ctrl+Left (scan 115, the code of s) is
// no letter and beeps.
TEST_F(SettingsFileTest, FirstKeyChoosesLoadSaveOrBeeps) {
    struct Case {
        const char* key;
        const char* said;
    };
    const Case cases[] = {
        {"l", "|Load or Save? ||Load from? |"},
        {"L", "|Load or Save? ||Load from? |"},
        {"s", "|Load or Save? ||Save to? |"},
        {"del", "|Load or Save? ||Save to? |"},
        {"x", "|Load or Save? |"},
        {"enter", "|Load or Save? |"},
        {"esc", "|Load or Save? |"},
        {"f1", "|Load or Save? |"},
        {"ctrl+left", "|Load or Save? |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SetUp();
        bool asks = std::string(c.said).find("? ||") != std::string::npos;
        std::vector<std::string> keys = {c.key};
        if (asks) keys.push_back("enter");
        EXPECT_TRUE(dialogue(keys));
        std::string failed = std::string(c.said).find("Load from") != std::string::npos
                                 ? "|Load failed.|"
                                 : "|Save failed.|";
        EXPECT_EQ(heard(), std::string(c.said) + (asks ? failed : ""));
        EXPECT_EQ(tones(), asks ? std::vector<std::string>{} : std::vector<std::string>{"50 5"});
    }
}

TEST_F(SettingsFileTest, BackspaceOnEmptyNameBeepsAndDropsTheLastCharacterOtherwise) {
    sim::Key del_char{0x7F, 0x0E, 0, false}; // DEL as a character code
    EXPECT_TRUE(dialogue_keys({named("s"), named("backspace"), del_char, named("a"), named("b"),
                               named("c"), named("backspace"), named("x"), named("enter")}));
    EXPECT_EQ(heard(), "|Load or Save? ||Save to? |a|b|c||d leat|x|");
    EXPECT_EQ(tones(), (std::vector<std::string>{"50 5", "50 5"}));
    EXPECT_STREQ(vr().settings.file_name, "abx");
    EXPECT_EQ(dir.read("abx").size(), size_t(SETTINGS_FILE_SIZE));
}

TEST_F(SettingsFileTest, FortiethCharacterEndsTheNameWithABeep) {
    std::vector<std::string> keys = {"s"};
    for (int i = 0; i < 40; ++i) keys.push_back(std::string(1, char('a' + i % 26)));
    EXPECT_TRUE(dialogue(keys)); // no Enter needed
    std::string name = vr().settings.file_name;
    ASSERT_EQ(name.size(), 40u);
    EXPECT_EQ(name.substr(0, 27), "abcdefghijklmnopqrstuvwxyza");
    EXPECT_EQ(tones(), std::vector<std::string>{"50 5"});
    EXPECT_EQ(dir.read(name).size(), size_t(SETTINGS_FILE_SIZE));

    // Thirty-nine characters and Enter: no beep.
    SetUp();
    keys.pop_back();
    keys.push_back("enter");
    EXPECT_TRUE(dialogue(keys));
    EXPECT_EQ(std::string(vr().settings.file_name).size(), 39u);
    EXPECT_TRUE(tones().empty());
}

// Control codes and Esc are characters of the name; there is no cancel key.
TEST_F(SettingsFileTest, EscIsPartOfTheName) {
    EXPECT_TRUE(dialogue({"l", "esc", "enter"}));
    EXPECT_STREQ(vr().settings.file_name, "\x1b");
    EXPECT_EQ(heard(), "|Load or Save? ||Load from? |\r||Load failed.|");
}

} // namespace

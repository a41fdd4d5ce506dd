// vestrel-settings: the fields by name and word, the faults it refuses, and the exact
// round trip through its text, also for a file that Vestrel itself saved.
#include "sim_fixture.h"

#include "settings/settings_file.h"
#include "settings_text.h"

#include <sstream>
#include <sys/stat.h>

namespace {

using vsettings::Image;

// The explicit length keeps zero bytes in the string, so comparing two results compares whole
// images and not just the part up to the first zero.
std::string bytes_of(const Image& img) {
    return std::string(reinterpret_cast<const char*>(img.bytes), sizeof img.bytes);
}

// Every NAME=VALUE that a show printed, set again on a fresh image.
Image replay(const std::string& shown, int cols, int rows) {
    // A field that the text leaves out keeps the value of this fresh image, so a caller who passes
    // another screen size than the shown image had can catch a window line that went missing.
    Image img = vsettings::installed(cols, rows);
    std::istringstream in(shown);
    std::string line;
    while (std::getline(in, line)) {
        // The name ends at the first " = " and the value starts three characters later. A remark
        // after two spaces is cut off, so "sounds = 2  (all tones)" becomes "sounds=2". A "[not in
        // the file]" mark is not cut, so the text must come from a show of a complete image.
        std::string name = line.substr(0, line.find(" = "));
        std::string value = line.substr(line.find(" = ") + 3);
        value = value.substr(0, value.find("  ("));
        std::string error;
        EXPECT_TRUE(vsettings::assign(img, name + "=" + value, &error)) << line << ": " << error;
    }
    return img;
}

// The shell splits args into words, so paths in it must hold no spaces. The result is the tool's
// exit status, or -1 when it did not end by exiting, which cannot be mistaken for the 0 or 2 the
// tests expect.
int run_tool(const std::string& args) {
    int status =
        std::system((std::string(VESTREL_SETTINGS_BIN) + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit status and what the tool wrote to its standard error.
int run_tool_said(const std::string& args, std::string* said) {
    TempDir d;
    int status = std::system(
        (std::string(VESTREL_SETTINGS_BIN) + " " + args + " 2>" + d.path + "/err").c_str());
    *said = d.read("err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(SettingsTool, WordsAndNumbersLandOnTheirFileBytes) {
    struct Case {
        const char* assignment;
        int offset;
        uint8_t byte;
    };
    // Offsets inside a block count from its start: marker.z is entry 25 of two bytes, so its row
    // is at 50, and window.3 starts at 3 * 4 = 12 with its bottom row in the fourth byte, at 12 +
    // 3.
    const Case cases[] = {
        {"echo_mode=words", 0, 2},
        {"cursor_read=lines", 1, 3},
        {"cursor_read=highlighted", 1, 4},
        {"output_window=1", 2, 1},
        {"highlight_window=9", 4, 9},
        {"attributes=on", 5, 1},
        {"punctuation=off", 6, 0},
        {"cut_off=always", 7, 2},
        {"screen_echo=on", 8, 1},
        {"sounds=beeps", 10, 1},
        {"current_window=3", 11, 3},
        {"screen_watch=on", 12, 1},
        {"highlight_type=blink", 14, 66},
        {"highlight_type=background", 14, 73},
        {"highlight_type=underline", 14, 85},
        {"highlight_type=cyan", 14, 3},
        {"compress=0xFF", 15, 255},
        {"delete_reads_previous=previous", 17, 1},
        {"marker.z=7,8", SETTINGS_MARKERS_AT + 50, 7},
        {"window.3=1,2,3,4", SETTINGS_WINDOWS_AT + 12 + 3, 4},
        {"voice.5=9", SETTINGS_VOICES_AT + 5, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        Image img = vsettings::installed(80, 25);
        Image before = img;
        std::string error;
        ASSERT_TRUE(vsettings::assign(img, c.assignment, &error)) << error;
        EXPECT_EQ(img.bytes[c.offset], c.byte);
        int changed = 0;
        for (size_t i = 0; i < sizeof img.bytes; ++i) changed += img.bytes[i] != before.bytes[i];
        // Four is the size of the largest field, a window. The check is an upper bound because a
        // case may assign the value already there: compress=0xFF changes no byte at all.
        EXPECT_LE(changed, 4) << "only the field's own bytes";
    }
}

TEST(SettingsTool, BadInputNamesTheFieldAndChangesNothing) {
    struct Case {
        const char* assignment;
        const char* said;
    };
    // Window values run left, right, top, bottom. Several cases sit just past a limit: window.10
    // and voice.6 follow the last entry, and 256 is one more than a byte holds.
    const Case cases[] = {
        {"volume=3", "unknown field 'volume'"},
        {"sounds=3", "sounds: 3 is outside 0..2"},
        {"sounds=loud", "sounds: 'loud' is not a number or one of"},
        {"output_window=10", "output_window: 10 is outside 0..9"},
        {"window.2=5,4,0,0", "right column 4 lies left of the left column 5"},
        {"window.2=0,4,9,8", "bottom row 8 lies above the top row 9"},
        {"window.2=1,2,3", "not 4 numbers"},
        {"window.10=1,2,3,4", "unknown field 'window.10'"},
        {"marker.AA=1,2", "unknown field"},
        {"marker.B=1,256", "256 is outside 0..255"},
        {"voice.6=1", "unknown field"},
        {"sounds", "not NAME=VALUE"},
        {"echo_mode=-1", "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        Image img = vsettings::installed(80, 25);
        std::string before = bytes_of(img), error;
        EXPECT_FALSE(vsettings::assign(img, c.assignment, &error));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        // In window.2=0,4,9,8 the columns are valid and only the rows are refused, so this also
        // shows that no half of a field is stored before the whole of it is checked.
        EXPECT_EQ(bytes_of(img), before);
    }
}

// The file that the dialogue saves right after installation is what the tool makes for
// a new file, and show then set gives back its 116 bytes exactly.
TEST(SettingsTool, FileSavedByVestrelReadsBackIdentically) {
    TempDir d;
    std::string bundled;
    {
        std::ifstream in("DEFAULT.VRL", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        bundled = s.str();
    }
    // The parameter file is read from the directory the test runs in. Without this check a wrong
    // directory would go on with an empty file.
    ASSERT_FALSE(bundled.empty());
    d.write("DEFAULT.VRL", bundled);
    sim::Config cfg;
    cfg.dir = d.path;
    sim::reset(cfg);
    // A start that exits returns its exit code, so -1 means that the program stayed loaded and
    // there is a copy to enter.
    ASSERT_EQ(sim::start_program({}), -1);
    sim::enter_copy(sim::copies().back().psp);
    settings_file_save("saved.vrs");
    std::string saved = d.read("saved.vrs");
    ASSERT_EQ(saved.size(), size_t(SETTINGS_FILE_BYTES));
    // The start leaves the end position of the parameter file's first item in voice entry 0, so
    // the tool's image needs the same position to match the saved bytes.
    Image made = vsettings::installed(80, 25, vsettings::first_item_end(bundled));
    EXPECT_EQ(bytes_of(made), saved);

    // Every field away from its default, saved by Vestrel, round-trips through the text.
    vr().settings.rs.sounds = 1;
    vr().settings.rs.highlight_type = 73;
    vr().settings.rs.punctuation = 1;
    // Right column 60 lies outside the 40-column image that replay starts from below, so the round
    // trip also needs assign to accept corners beyond that screen.
    vr().settings.windows[4] = {2, 60, 3, 20};
    vr().settings.markers[25] = {24, 79};
    vr().speech.voice_index[3] = 17;
    settings_file_save("changed.vrs");
    Image img{};
    saved = d.read("changed.vrs");
    // The size is checked first because the copy below reads a full image's worth of bytes from
    // the string.
    ASSERT_EQ(saved.size(), sizeof img.bytes);
    std::memcpy(img.bytes, saved.data(), sizeof img.bytes);
    EXPECT_EQ(bytes_of(replay(vsettings::show(img), 40, 50)), saved);
}

// Any file within the fields' ranges survives show then set, byte for byte.
TEST(SettingsTool, RoundTripOfEveryValueTheToolAccepts) {
    // The fixed seed makes a failing round repeatable. The unsigned arithmetic wraps by
    // definition, and next takes the upper bits because the low bits of such a generator repeat
    // after short periods.
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    const char* words[] = {"echo_mode=", "cursor_read=", "cut_off=", "screen_echo=", "sounds="};
    // Each limit belongs to the word at the same index and is exclusive: cursor_read gets 0 to 4.
    const int limits[] = {3, 5, 3, 3, 3};
    for (int round = 0; round < 50; ++round) {
        Image img = vsettings::installed(80, 25);
        std::string error;
        for (int k = 0; k < 5; ++k)
            ASSERT_TRUE(vsettings::assign(img, words[k] + std::to_string(next(limits[k])), &error));
        for (const char* f : {"punctuation=", "compress=", "spare_byte=", "highlight_type=",
                              "find_window=", "attributes="})
            ASSERT_TRUE(vsettings::assign(img, f + std::to_string(next(256)), &error));
        // Adding to l and t keeps right at or after left and bottom below top, so the window is
        // never refused for its order. The largest corners are column 79 + 19 = 98 and row 24 + 3
        // = 27, past the 80x25 screen but within a byte.
        int l = next(80), t = next(25);
        ASSERT_TRUE(vsettings::assign(img,
                                      "window." + std::to_string(next(10)) + "=" +
                                          std::to_string(l) + "," + std::to_string(l + next(20)) +
                                          "," + std::to_string(t) + "," + std::to_string(t + 3),
                                      &error))
            << error;
        ASSERT_TRUE(vsettings::assign(img,
                                      std::string("marker.") + char('A' + next(26)) + "=" +
                                          std::to_string(next(256)) + "," +
                                          std::to_string(next(256)),
                                      &error));
        EXPECT_EQ(bytes_of(replay(vsettings::show(img), 80, 25)), bytes_of(img));
    }
}

TEST(SettingsTool, ShowMarksWhatAShortFileDoesNotHold) {
    Image img = vsettings::installed(80, 25);
    // With 40 bytes held, marker.K at 18 + 2 * 10 = 38 fills the last two, and marker.L at 40 is
    // the first field left out. The line feed right after K's value proves that it has no mark.
    std::string text = vsettings::show(img, 40);
    EXPECT_NE(text.find("marker.K = 0,0\n"), std::string::npos) << "ends at byte 40";
    EXPECT_NE(text.find("marker.L = 0,0  [not in the file]\n"), std::string::npos);
    EXPECT_NE(text.find("window.0 = 0,79,0,24  [not in the file]\n"), std::string::npos);
    EXPECT_EQ(vsettings::missing_fields(SETTINGS_FILE_BYTES), "");
    // Four bytes of the voice block are held, entries 0 to 3, so just the last two are missing.
    EXPECT_EQ(vsettings::missing_fields(SETTINGS_VOICES_AT + 4), "voice.4 voice.5");
    EXPECT_NE(text.find("sounds = 2  (all tones)\n"), std::string::npos);
}

// The command: a refused set leaves the file as it was and no temporary file behind.
TEST(SettingsTool, CommandRefusesBadInputWithStatusTwo) {
    TempDir d;
    std::string f = d.path + "/a.vrs";
    ASSERT_EQ(run_tool("set --cols 100 --rows 43 " + f + " sounds=off"), 0);
    std::string made = d.read("a.vrs");
    ASSERT_EQ(made.size(), size_t(SETTINGS_FILE_BYTES));
    EXPECT_EQ(uint8_t(made[10]), 0);
    // Window 0 covers the screen given by the options, with its right column at 100 - 1 = 99 and
    // its bottom row at 43 - 1 = 42.
    EXPECT_EQ(uint8_t(made[SETTINGS_WINDOWS_AT + 1]), 99);
    EXPECT_EQ(uint8_t(made[SETTINGS_WINDOWS_AT + 3]), 42);
    // The first assignment is valid and the second is not, since right column 3 is left of 9. The
    // comparison below shows that the valid one was not written either.
    EXPECT_EQ(run_tool("set " + f + " sounds=all window.1=9,3,0,0"), 2);
    EXPECT_EQ(run_tool("set " + f + " nosuch=1"), 2);
    EXPECT_EQ(d.read("a.vrs"), made);
    d.write("short.vrs", made.substr(0, 50));
    // Byte 10, the sounds field, is within these 50 bytes, yet the command refuses the file
    // because it is incomplete.
    EXPECT_EQ(run_tool("set " + d.path + "/short.vrs sounds=1"), 2);
    EXPECT_EQ(d.read("short.vrs"), made.substr(0, 50));
    EXPECT_EQ(run_tool("show " + d.path + "/short.vrs"), 2);
    EXPECT_EQ(run_tool("show " + f), 0);
    EXPECT_EQ(run_tool("show " + d.path + "/missing.vrs"), 2);
    EXPECT_EQ(run_tool("frobnicate " + f), 2);
    // The two entries are a.vrs and short.vrs, so this also shows that the failed show did not
    // create missing.vrs.
    EXPECT_EQ(std::system(("test $(ls " + d.path + " | wc -l) -eq 2").c_str()), 0)
        << "no temporary file left";
}

// set changes the file a user has, as it is: its mode stays, a link stays a link and its
// target is changed, a read-only file is refused, and a run killed while it writes (a
// file size limit of 0) leaves the old file and nothing else.
TEST(SettingsTool, SetKeepsTheFileAsItIs) {
    TempDir d;
    std::string f = d.path + "/a.vrs";
    ASSERT_EQ(run_tool("set " + f + " sounds=off"), 0);
    chmod(f.c_str(), 0600);
    ASSERT_EQ(run_tool("set " + f + " sounds=beeps"), 0);
    EXPECT_EQ(mode_of(f), mode_t(0600));
    ASSERT_EQ(symlink("a.vrs", (d.path + "/link.vrs").c_str()), 0);
    ASSERT_EQ(run_tool("set " + d.path + "/link.vrs sounds=all"), 0);
    struct stat st {};
    ASSERT_EQ(lstat((d.path + "/link.vrs").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "still a link";
    EXPECT_EQ(uint8_t(d.read("a.vrs").at(10)), 2) << "the target changed";
    EXPECT_EQ(mode_of(f), mode_t(0600));
    ASSERT_EQ(symlink("new.vrs", (d.path + "/ahead.vrs").c_str()), 0);
    ASSERT_EQ(run_tool("set " + d.path + "/ahead.vrs sounds=off"), 0);
    ASSERT_EQ(lstat((d.path + "/ahead.vrs").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "a link to a file not yet made";
    EXPECT_EQ(d.read("new.vrs").size(), size_t(SETTINGS_FILE_BYTES));
    std::remove((d.path + "/ahead.vrs").c_str());
    std::remove((d.path + "/new.vrs").c_str());
    const std::string before = d.read("a.vrs");

    chmod(f.c_str(), 0444);
    std::string said;
    EXPECT_EQ(run_tool_said("set " + f + " sounds=off", &said), 2);
    EXPECT_NE(said.find("is read-only"), std::string::npos) << said;
    EXPECT_EQ(d.read("a.vrs"), before);

    chmod(f.c_str(), 0644);
    int status = std::system(("ulimit -f 0; exec " + std::string(VESTREL_SETTINGS_BIN) + " set " +
                              f + " sounds=off 2>/dev/null")
                                 .c_str());
    EXPECT_NE(status, 0) << "the run was stopped";
    EXPECT_EQ(d.read("a.vrs"), before);
    EXPECT_EQ(d.names(), (std::vector<std::string>{"a.vrs", "link.vrs"})) << "no temporary file";
}

// Names that are no settings or parameter file are refused with the reason, status 2.
TEST(SettingsTool, RefusesWhatIsNoFile) {
    TempDir d;
    struct Case {
        std::string args, reason;
    } cases[] = {
        {"show " + d.path, "is a directory"},
        {"set " + d.path + " sounds=off", "is a directory"},
        {"set \"\" sounds=off", "no file name"},
        {"show \"\"", "no file name"},
        {"set --params " + d.path + " " + d.path + "/n.vrs sounds=off", "is a directory"},
        {"set --params /dev/null " + d.path + "/n.vrs sounds=off", "not a parameter file"},
        {"set --params \"\" " + d.path + "/n.vrs sounds=off", "no file name"},
    };
    for (const Case& c : cases) {
        std::string said;
        EXPECT_EQ(run_tool_said(c.args, &said), 2) << c.args;
        EXPECT_NE(said.find(c.reason), std::string::npos) << c.args << ": " << said;
    }
    EXPECT_TRUE(d.names().empty());
}

// The start-up sequence as DOS, the serial port and the synthesizer see it.
#include "startup/startup.h"

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/hw/uart.h"

#include "settings_text.h"
#include "sim_fixture.h"

namespace {

struct Startup : ::testing::Test {
    TempDir dir;
    // A test that calls this again gets a fresh simulated PC but the same directory, so files
    // written for one case are still there for the next.
    void SetUp() override {
        sim::Config cfg;
        cfg.dir = dir.path;
        sim::reset(cfg);
    }
    void bundled_params() {
        std::ifstream in("DEFAULT.VRL", std::ios::binary);
        // A failed ASSERT leaves only this helper; the calling test goes on without a DEFAULT.VRL
        // in its directory.
        ASSERT_TRUE(in) << "run from the repository root";
        std::stringstream s;
        s << in.rdbuf();
        dir.write("DEFAULT.VRL", s.str());
    }
    // Each line keeps its line feed, and a last line without one is kept too. So "\n" is an empty
    // line, and a bare "Vestrel installed" shows that no line feed follows it.
    static std::vector<std::string> console_lines() {
        std::vector<std::string> lines;
        std::string cur;
        for (char c : sim::console_text()) {
            cur.push_back(c);
            if (c == '\n') lines.push_back(cur), cur.clear();
        }
        if (!cur.empty()) lines.push_back(cur);
        return lines;
    }
};

TEST_F(Startup, InstallsWithTheBannerThePortAndTheParameterLines) {
    bundled_params();
    EXPECT_EQ(sim::start_program({}), -1);
    std::vector<std::string> lines = console_lines();
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "\n");
    EXPECT_EQ(lines[1], "Vestrel  V1.00A\n");
    // The port's line, empty, three, empty, the options, empty, three, empty.
    EXPECT_EQ(lines[2], "A screen reader that speaks through a speech synthesizer on COM1.\n");
    std::string shape;
    for (size_t i = 2; i < lines.size() - 2; ++i) shape += lines[i] == "\n" ? 'e' : 'x';
    EXPECT_EQ(shape, "xexxxexxxxxexxxe");
    // The simulated DOS has no upper memory.
    EXPECT_EQ(lines[lines.size() - 2], "Vestrel stays in conventional memory.\n");
    EXPECT_EQ(lines[12], "To hear new text on the screen as it appears, start it as: VESTREL -w\n");
    EXPECT_EQ(lines.back(), "Vestrel installed");
    ASSERT_EQ(sim::serial_inits().size(), 1u);
    EXPECT_EQ(sim::serial_inits()[0].port, 0);
    EXPECT_EQ(sim::serial_inits()[0].settings, 0xE3);
    // The literal is split because the hex escape would otherwise take the 3 as well and become
    // \x13.
    EXPECT_EQ(sim::synth_bytes(), "\x18\x01"
                                  "3s"); // cut-off, then the first rate item
    const sim::Copy& c = sim::copies().at(0);
    EXPECT_TRUE(c.resident);
    EXPECT_EQ(c.exit_code, 0);
    // The copy keeps its environment and its program block up to the heap in use.
    sim::enter_copy(c.psp);
    ASSERT_EQ(sim::blocks().size(), 2u);
    for (const sim::Block& b : sim::blocks())
        if (b.seg == c.psp) {
            EXPECT_EQ(b.paras, resident_paragraphs());
        }
    EXPECT_EQ(vr().hooks.live, 1);
}

TEST_F(Startup, MissingParameterFileStillInstalls) {
    EXPECT_EQ(sim::start_program({}), -1);
    std::string text = sim::console_text();
    EXPECT_NE(text.find("\n\nDEFAULT.VRL not found ... no parameters for synthesiser.\n"
                        "Vestrel stays in conventional memory.\n"
                        "Vestrel installed"),
              std::string::npos);
    EXPECT_EQ(sim::synth_bytes(), "");
}

// A parameter line cut at 254 characters shifts the lines after it, as the file is
// read; start-up says so, naming the line, and reads on as before.
TEST_F(Startup, ACutParameterLineIsNamed) {
    const std::string long_line(300, 'a'), full(254, 'b');
    struct Case {
        std::string vrl;
        const char* said;    // nullptr: no warning
        int second_line_len; // of parameter line 2 (index 1)
    } cases[] = {
        {long_line + "\r\nx\r\n",
         "Line 1 of DEFAULT.VRL is cut after 254 characters; its rest is read as line 2.\n", 46},
        {std::string(253, 'c') + "\nx\n", nullptr, 1},
        {full + "\nx\n",
         "Line 1 of DEFAULT.VRL is cut after 254 characters; its rest is read as line 2.\n", 0},
        {full, nullptr, 0}, // the file ends there: nothing shifts
        {"1\n2\n3\n4\n5\n6\n7\n" + long_line,
         "Line 8 of DEFAULT.VRL is cut after 254 characters; its rest is not read.\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vrl.size());
        SetUp();
        dir.write("DEFAULT.VRL", c.vrl);
        ASSERT_EQ(sim::start_program({}), -1);
        std::string text = sim::console_text();
        if (c.said) {
            EXPECT_NE(text.find(c.said), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("DEFAULT.VRL is cut"), std::string::npos) << text;
        }
        sim::enter_copy(sim::copies().at(0).psp);
        EXPECT_EQ(vr().speech.param_len[1], c.second_line_len);
    }
}

TEST_F(Startup, OptionsAndBadArguments) {
    struct Case {
        std::vector<std::string> args;
        int result;             // -1 resident; 0 for "-r" with no copy installed
        bool port_init, remove; // the port is set up only by a start that installs
        bool low = false;
        bool watch = false;
    } cases[] = {
        {{"-l"}, -1, true, false, true},
        {{"-L", "-b"}, -1, false, false, true},
        {{}, -1, true, false},
        {{"-b"}, -1, false, false},
        {{"-B"}, -1, false, false},
        {{"-R"}, 0, false, true},
        {{"-rb"}, 0, false, true}, // letters after the option are ignored
        {{"-b", "-r"}, 0, false, true},
        {{"x"}, 106, false, false},
        {{"-"}, 106, false, false},
        {{"-q"}, 106, false, false},
        {{"/b"}, 106, false, false},
        {{"-b", "x"}, 106, false, false},
        {{"-r", "-x", "-b"}, 106, false, true}, // reading stops at the bad one
        {{"x", "-b"}, 106, false, false},
        {{"-w"}, -1, true, false, false, true},
        {{"-b", "-W"}, -1, false, false, false, true},
        {{"-w", "x"}, 106, false, false}, // not installed, nothing turned on
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += "'" + a + "' ";
        SetUp();
        EXPECT_EQ(sim::start_program(c.args), c.result) << name;
        EXPECT_EQ(sim::serial_inits().size(), c.port_init ? 1u : 0u) << name;
        sim::enter_copy(sim::copies().at(0).psp);
        EXPECT_EQ(vr().startup.remove_requested, c.remove ? 1 : 0) << name;
        EXPECT_EQ(vr().startup.keep_low, c.low ? 1 : 0) << name;
        EXPECT_EQ(reader_settings().screen_watch, c.watch ? SCREEN_WATCH_ON : SCREEN_WATCH_OFF)
            << name;
        std::string text = sim::console_text();
        bool bad = text.find("Bad parameter on command line!\n") != std::string::npos;
        EXPECT_EQ(bad, c.result == 106) << name;
        EXPECT_EQ(text.find("Vestrel installed") != std::string::npos, c.result == -1) << name;
    }
}

// A start that does not install leaves the port to the copy that is there: its line
// settings (this copy was installed with -b) and its transmit interrupt.
TEST_F(Startup, AStartThatDoesNotInstallLeavesThePortAlone) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int result;
        bool removable = true;
    } cases[] = {
        {"refused", {}, 0},
        {"bad option", {"-x"}, EXIT_BAD_PARAMETER},
        {"bad argument after -r", {"-r", "x"}, EXIT_BAD_PARAMETER},
        {"removal refused", {"-r"}, EXIT_CANNOT_REMOVE, false},
        {"removed", {"-r"}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(sim::start_program({"-b"}), -1);
        const uint16_t com1 = sim::peek16(BDA_SEG, BDA_COM_BASE);
        const uint8_t ier = seam_in(uint16_t(com1 + UART_IER));
        ASSERT_TRUE(ier & UART_IER_THRE);
        if (!c.removable) {
            sim::enter_copy(sim::copies().at(0).psp);
            vr().hooks.blocks[TICK_HOOK].owner_psp = 0x1234;
        }
        EXPECT_EQ(sim::start_program(c.args), c.result) << c.what;
        EXPECT_TRUE(sim::serial_inits().empty()) << c.what << ": the line untouched";
        if (c.result != 0 || c.args.empty()) { // a removal puts the interrupt back as it was
            EXPECT_EQ(seam_in(uint16_t(com1 + UART_IER)), ier) << c.what;
        }
    }
    SetUp();
    EXPECT_EQ(sim::start_program({"-z"}), EXIT_BAD_PARAMETER);
    EXPECT_TRUE(sim::serial_inits().empty());
    EXPECT_TRUE(sim::blocks().empty()); // the program's memory went back to DOS
}

// A port the BIOS does not list is named in a warning; the start installs all the same.
TEST_F(Startup, APortTheBiosDoesNotListIsWarnedOf) {
    struct Case {
        std::vector<std::string> args;
        bool uarts, lpt;
        const char* warning; // nullptr: none
    } cases[] = {
        {{"-2"}, true, true, nullptr},
        {{"-2"}, false, true, "The BIOS lists no COM2: the synthesizer may not be heard.\n"},
        {{}, false, true, "The BIOS lists no COM1: the synthesizer may not be heard.\n"},
        {{"-p"}, false, true, nullptr},
        {{"-p"}, true, false, "The BIOS lists no LPT1: the synthesizer may not be heard.\n"},
        {{"-2", "x"}, false, true, nullptr}, // not installed: no word on the port
    };
    for (const Case& c : cases) {
        sim::Config cfg;
        cfg.dir = dir.path;
        cfg.serial_uarts = c.uarts;
        sim::reset(cfg);
        if (!c.lpt) sim::poke16(BDA_SEG, BDA_LPT_BASE, 0);
        std::string name = c.args.empty() ? "COM1" : c.args[0];
        int result = sim::start_program(c.args);
        EXPECT_EQ(result, c.args.size() > 1 ? EXIT_BAD_PARAMETER : -1) << name;
        std::string text = sim::console_text();
        size_t at = text.find("The BIOS lists no ");
        if (c.warning) {
            EXPECT_NE(text.find(c.warning), std::string::npos) << name << text;
        } else {
            EXPECT_EQ(at, std::string::npos) << name << text;
        }
    }
}

// -2 and -p move the synthesizer; -b still leaves a serial port's line alone, and the
// banner names the port in use.
TEST_F(Startup, PortOptionsChooseWhereTheSynthesizerIs) {
    // Ports count from 0: COM1, COM2, then 2 for LPT1. Only a serial port has a line to set up, so
    // "-p" expects none; "-2 -b" expects none either, though the bytes still go to COM2.
    struct Case {
        std::vector<std::string> args;
        int init_port; // -1: no line set up
        int synth_port;
        const char* banner;
    } cases[] = {
        {{}, 0, 0, "on COM1."},
        {{"-2"}, 1, 1, "on COM2."},
        {{"-2", "-b"}, -1, 1, "on COM2."},
        {{"-p"}, -1, 2, "on LPT1."},
        {{"-P", "-2"}, 1, 1, "on COM2."}, // the last port option holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "none" : c.args[0] + (c.args.size() > 1 ? c.args[1] : ""));
        SetUp();
        bundled_params();
        ASSERT_EQ(sim::start_program(c.args), -1);
        ASSERT_EQ(sim::serial_inits().size(), c.init_port < 0 ? 0u : 1u);
        if (c.init_port >= 0) {
            EXPECT_EQ(sim::serial_inits()[0].port, c.init_port);
        }
        // No byte may go to another port. With no bytes at all this loop would pass, which the
        // comparison of synth_bytes after it rules out.
        for (const sim::Event& e : sim::events()) {
            if (e.kind == sim::Ev::Synth) {
                EXPECT_EQ(e.b, c.synth_port);
            }
        }
        EXPECT_EQ(sim::synth_bytes(), "\x18\x01"
                                      "3s"); // the cut-off and the first rate
        EXPECT_NE(sim::console_text().find(c.banner), std::string::npos);
    }
}

// VESTREL.VRS in the current directory is in force once installed, as far as it goes.
TEST_F(Startup, SavedSettingsAreLoadedAtInstallation) {
    vsettings::Image img = vsettings::installed(80, 25);
    std::string error;
    ASSERT_TRUE(vsettings::assign(img, "sounds=off", &error));
    ASSERT_TRUE(vsettings::assign(img, "echo_mode=words", &error));
    ASSERT_TRUE(vsettings::assign(img, "marker.B=3,4", &error));
    std::string file(reinterpret_cast<const char*>(img.bytes), sizeof img.bytes);
    struct Case {
        int length; // -1: no file
        uint8_t sounds, echo_mode, marker_b_row;
    } cases[] = {{-1, SOUNDS_ALL, ECHO_CHARACTERS, 0},
                 {int(sizeof img.bytes), SOUNDS_OFF, ECHO_WORDS, 3},
                 {5, SOUNDS_ALL, ECHO_WORDS, 0},
                 {0, SOUNDS_ALL, ECHO_CHARACTERS, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        SetUp();
        if (c.length >= 0) dir.write("VESTREL.VRS", file.substr(0, size_t(c.length)));
        ASSERT_EQ(sim::start_program({}), -1);
        sim::enter_copy(sim::copies().at(0).psp);
        EXPECT_EQ(vr().settings.rs.sounds, c.sounds);
        EXPECT_EQ(vr().settings.rs.echo_mode, c.echo_mode);
        EXPECT_EQ(vr().settings.markers[1].row, c.marker_b_row);
        std::string text = sim::console_text();
        bool loaded = text.find("Settings loaded from VESTREL.VRS.\n"
                                "Vestrel stays in conventional memory.\n"
                                "Vestrel installed") != std::string::npos;
        EXPECT_EQ(loaded, c.length > 0) << text;
        bool empty = text.find("VESTREL.VRS is empty: no settings loaded.\n") != std::string::npos;
        EXPECT_EQ(empty, c.length == 0) << text;
    }
}

// Installed in a folder of its own and started from another directory, the program
// finds its parameter file beside itself, as DOS names its file after the environment,
// and says which file it used; the missing-file message comes only when neither place
// has one.
TEST_F(Startup, ParameterFileFromTheCurrentDirectoryElseBesideTheProgram) {
    const std::string deep = "C:\\FREEDOS\\PACKAGES\\SPEECH\\READERS\\VESTREL\\BIN\\";
    struct Case {
        const char* name;
        bool here, beside;
        std::string program_path;
        const char* rate; // the rate item sent at installation; null: no parameter lines
        std::string said; // the parameter file named on the console; empty: none
    } cases[] = {
        {"current directory", true, false, "C:\\FDOS\\BIN\\VESTREL.COM", "3s", ""},
        {"beside the program", false, true, "C:\\FDOS\\BIN\\VESTREL.COM", "7s",
         "C:\\FDOS\\BIN\\DEFAULT.VRL"},
        {"both: the current directory's", true, true, "C:\\FDOS\\BIN\\VESTREL.COM", "3s", ""},
        {"neither", false, false, "C:\\FDOS\\BIN\\VESTREL.COM", nullptr, ""},
        {"a path longer than a settings name", false, true, deep + "VESTREL.COM", "7s",
         deep + "DEFAULT.VRL"},
        {"a drive's folder", false, true, "A:VESTREL.COM", "7s", "A:DEFAULT.VRL"},
        {"no program file named (DOS 2)", false, true, "", nullptr, ""},
        {"a path beyond DOS's 128 bytes", false, true,
         "C:\\" + std::string(120, 'D') + "\\VESTREL.COM", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        folder.write("DEFAULT.VRL", "\\0017s\n\n\n\n\n\\024\n\n\n");
        sim::Config cfg;
        cfg.dir = dir.path;
        cfg.program_path = c.program_path;
        cfg.program_dir = c.beside ? folder.path : "";
        sim::reset(cfg);
        std::remove((dir.path + "/DEFAULT.VRL").c_str());
        if (c.here) bundled_params();
        ASSERT_EQ(sim::start_program({}), -1);
        std::string text = sim::console_text();
        EXPECT_EQ(sim::synth_bytes(), c.rate ? std::string("\x18\x01") + c.rate : "");
        bool missing = text.find("\nDEFAULT.VRL not found ... no parameters for synthesiser.\n") !=
                       std::string::npos;
        EXPECT_EQ(missing, c.rate == nullptr) << text;
        size_t named = text.find("Parameters loaded from ");
        if (c.said.empty()) {
            EXPECT_EQ(named, std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("Parameters loaded from " + c.said + ".\n"), std::string::npos)
                << text;
        }
    }
}

// VESTREL.VRS likewise: the current directory's first, else the one beside the program,
// the message naming the file loaded.
TEST_F(Startup, SavedSettingsFromTheCurrentDirectoryElseBesideTheProgram) {
    vsettings::Image img = vsettings::installed(80, 25);
    std::string error;
    ASSERT_TRUE(vsettings::assign(img, "sounds=off", &error));
    std::string off(reinterpret_cast<const char*>(img.bytes), sizeof img.bytes);
    ASSERT_TRUE(vsettings::assign(img, "sounds=beeps", &error));
    std::string beeps(reinterpret_cast<const char*>(img.bytes), sizeof img.bytes);
    const std::string beside = "C:\\PROGRAMS\\SPEECH\\SCREEN.RDR\\VESTREL\\VESTREL.VRS";
    struct Case {
        const char* name;
        bool here, there;
        uint8_t sounds;
        std::string said;
    } cases[] = {
        {"current directory", true, false, SOUNDS_OFF, "VESTREL.VRS"},
        {"beside the program", false, true, SOUNDS_BEEPS, beside},
        {"both: the current directory's", true, true, SOUNDS_OFF, "VESTREL.VRS"},
        {"neither", false, false, SOUNDS_ALL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        if (c.there) folder.write("VESTREL.VRS", beeps);
        sim::Config cfg;
        cfg.dir = dir.path;
        cfg.program_path = "C:\\PROGRAMS\\SPEECH\\SCREEN.RDR\\VESTREL\\VESTREL.COM";
        cfg.program_dir = folder.path;
        sim::reset(cfg);
        std::remove((dir.path + "/VESTREL.VRS").c_str());
        if (c.here) dir.write("VESTREL.VRS", off);
        ASSERT_EQ(sim::start_program({}), -1);
        sim::enter_copy(sim::copies().at(0).psp);
        EXPECT_EQ(vr().settings.rs.sounds, c.sounds);
        std::string text = sim::console_text();
        if (c.said.empty()) {
            EXPECT_EQ(text.find("Settings loaded from"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("Settings loaded from " + c.said +
                                ".\n"
                                "Vestrel stays in conventional memory.\n"),
                      std::string::npos)
                << text;
        }
    }
}

} // namespace

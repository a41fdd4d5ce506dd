// The settings-file fuzz body, shared by the libFuzzer target and the seeded loop of the
// unit tests: arbitrary bytes loaded as a settings file on one of several screens, then
// reading mode with every command key, and more keys the input chooses.
//
// Input: byte 0 chooses the screen, the next bytes (up to the file's 116) are the file,
// and each byte after them one more key. The sanitizers watch the host side; the far-copy
// check watches where the program reads and writes in the PC's memory, and reading mode
// must end at the Enter that closes the input.
#pragma once
#include "fuzz_machine.h"
#include "commands/reading_mode.h"
#include "settings/settings_file.h"
#include "speech/synth.h"

#include <string>
#include <vector>

namespace settings_fuzz {

[[noreturn]] inline void fail(const char* what) {
    fuzz_machine::fail("settings fuzz", what);
}

// Every reading-mode key but Enter and Ctrl+F, which leave; and keys without a command.
inline const std::vector<sim::Key>& command_keys() {
    static const std::vector<sim::Key> keys = [] {
        std::vector<std::string> names;
        for (char c = 'a'; c <= 'z'; ++c) names.push_back(std::string(1, c));
        for (const char* n :
             {",",      ".",      "@",         "1",        "/",         "A",          "ctrl+c",
              "ctrl+d", "ctrl+k", "ctrl+n",    "ctrl+o",   "ctrl+p",    "ctrl+s",     "ctrl+t",
              "ctrl+u", "ctrl+a", "alt+i",     "alt+o",    "alt+s",     "alt+g",      "alt+j",
              "alt+k",  "alt+l",  "alt+m",     "alt+2",    "alt+w",     "f1",         "f2",
              "f3",     "f4",     "f5",        "f6",       "f7",        "f8",         "f9",
              "f10",    "home",   "up",        "pgup",     "left",      "right",      "end",
              "down",   "pgdn",   "del",       "ins",      "ctrl+left", "ctrl+right", "space",
              "esc",    "tab",    "backspace", "capslock", "numlock"})
            names.push_back(n);
        std::vector<sim::Key> out;
        for (const std::string& n : names) {
            sim::Key k;
            if (!sim::key_by_name(n, &k)) fail("a key name the simulated keyboard lacks");
            out.push_back(k);
        }
        return out;
    }();
    return keys;
}

// The screens an input chooses from: adapters, modes and sizes the program must read.
inline sim::VideoSetup screen(uint8_t choice) {
    sim::VideoSetup v;
    switch (choice % 6) {
    case 1: v.rows = 43; break;
    case 2: v.rows = 50; break;
    case 3:
        v.adapter = sim::Adapter::Mda;
        v.mode = 7;
        break;
    case 4: v.adapter = sim::Adapter::Cga; break;
    case 5: v.mode = 1; break; // 40 columns
    default: break;
    }
    // A few short words a row, spread over the columns: every kind of character and
    // both screen edges, with little to speak (reads cost the run most of its time).
    for (int r = 0; r < v.rows; ++r) {
        std::string line(80, ' ');
        if (r % 3 == 0) line.replace(size_t(r * 7 % 70), 10, "ab, C9.x\xE9@");
        if (r % 5 == 1) line[0] = line[79] = 'Z';
        v.lines.push_back(line);
    }
    v.attr = uint8_t(0x17 + choice);
    v.cursor_row = (choice / 6) % v.rows;
    v.cursor_col = (choice / 3) % 40;
    return v;
}

// Every screen an input's first byte can choose, built once.
inline const sim::VideoSetup& screen_for(uint8_t choice) {
    static const std::vector<sim::VideoSetup> screens = [] {
        std::vector<sim::VideoSetup> all;
        for (int c = 0; c < 256; ++c) all.push_back(screen(uint8_t(c)));
        return all;
    }();
    return screens[choice];
}

inline void run(const uint8_t* data, size_t size) {
    fuzz_machine::start("settings fuzz", [] {
        const std::string vrl = "\\0013s,\\0015s\n\\0011o,\\0012o\n\\00150p\n\n\n\\024\n \n\\013\n";
        fuzz_machine::write_file("DEFAULT.VRL", vrl.data(), vrl.size());
        load_param_file();
    });
    sim::video_setup(screen_for(size ? data[0] : 0));
    fuzz_machine::watch_far_copies("settings fuzz");
    size_t file = size > 1 ? std::min<size_t>(size - 1, SETTINGS_FILE_SIZE) : 0;
    fuzz_machine::write_file("FUZZ.SET", data + 1, file);
    settings_file_load("FUZZ.SET");
    const std::vector<sim::Key>& keys = command_keys();
    for (const sim::Key& k : keys) sim::queue_key(k);
    for (size_t i = 1 + file; i < size; ++i) sim::queue_key(keys[data[i] % keys.size()]);
    sim::Key enter;
    sim::key_by_name("enter", &enter);
    sim::queue_key(enter);
    if (sim::run_until_input_end([] { reading_mode(); })) fail("reading mode did not end");
}

} // namespace settings_fuzz

// A simulated PC with one loaded copy of the program (its Resident record at its
// defaults) and a screen put on its display, for the screen and tone tests.
#pragma once
#include "sim_fixture.h"

#include <string>
#include <vector>

inline void boot_screen(const sim::VideoSetup& s = sim::VideoSetup()) {
    ASSERT_NE(fresh_copy(), 0);
    sim::video_setup(s);
    sim::clear_events();
}

inline sim::VideoSetup screen_of(std::vector<std::string> lines, uint8_t mode = 3, int rows = 25) {
    sim::VideoSetup s;
    s.mode = mode;
    s.rows = rows;
    s.lines = std::move(lines);
    return s;
}

// The review position, and putting it somewhere.
inline ScreenPos& rp() {
    return vr().screen.review;
}
inline void put(int16_t row, int16_t col) {
    rp().row = row;
    rp().column = col;
}

// Where the simulated display's cursor stands.
inline int cursor_row() {
    int r, c;
    sim::video_cursor(&r, &c);
    return r;
}
inline int cursor_col() {
    int r, c;
    sim::video_cursor(&r, &c);
    return c;
}

// The tones logged since the last clear, as "HZ TICKS" items separated by commas.
inline std::string tones_heard() {
    std::string out;
    for (const sim::Event& e : sim::events())
        if (e.kind == sim::Ev::Tone) {
            if (!out.empty()) out += ", ";
            out += std::to_string(e.a) + " " + std::to_string(e.b);
        }
    return out;
}

inline std::string heard() {
    sim::drain_serial();
    return sim::escape(sim::synth_bytes());
}

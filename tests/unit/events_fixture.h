// A simulated PC with one copy of the program installed in its five hooks and started,
// a known screen, and an application's side of the BIOS: key reads and peeks through
// INT 16h, character writes and cursor moves through INT 10h, DOS idle calls.
#pragma once
#include "screen_fixture.h"

#include "startup/install.h"

#include <string>
#include <vector>

class EventsTest : public ::testing::Test {
  protected:
    void SetUp() override { boot(screen()); }
    TempDir dir_;

    static sim::VideoSetup screen() {
        sim::VideoSetup s;
        s.lines = {"Hello world, this is row zero", "second line here", "menu File Edit",
                   "abc def"};
        // "File" stands out in inverse video.
        s.attrs.resize(3);
        s.attrs[2].assign(80, 0x07);
        for (int c = 5; c < 9; ++c) s.attrs[2][size_t(c)] = 0x70;
        s.cursor_row = 0;
        s.cursor_col = 0;
        return s;
    }

    // Lines 0 to 4 empty, the cut-off string (18h) so that cut-offs can be heard, line 6
    // empty and the phrase end `line7`.
    static std::string param_file(const std::string& line7 = "") {
        return "\r\n\r\n\r\n\r\n\r\n\\024\r\n\r\n" + line7 + "\r\n";
    }
    // Starts the program as from the DOS prompt with that parameter file. The copy stays
    // resident and is the one the test looks at.
    void boot(const sim::VideoSetup& s, const std::string& params = param_file()) {
        sim::Config cfg;
        cfg.dir = dir_.path;
        sim::reset(cfg);
        sim::video_setup(s);
        dir_.write("DEFAULT.VRL", params);
        ASSERT_EQ(sim::start_program({}), -1) << sim::render_log();
        sim::enter_copy(sim::copies().back().psp);
        sim::clear_events();
    }

    // Acts on keys given by their script names, separated by blanks.
    static void each_key(const std::string& names, void (*act)(const sim::Key&)) {
        size_t p = 0;
        while (p < names.size()) {
            size_t e = names.find(' ', p);
            if (e == std::string::npos) e = names.size();
            if (e > p) {
                sim::Key k;
                ASSERT_TRUE(sim::key_by_name(names.substr(p, e - p), &k)) << names;
                act(k);
            }
            p = e + 1;
        }
    }
    // Pressed now, or queued for the next key wait.
    static void press(const std::string& names) { each_key(names, sim::press_key); }
    static void queue(const std::string& names) { each_key(names, sim::queue_key); }

    // The application's INT 16h read (function 00h or 10h): the AX it gets.
    static uint16_t app_read(uint8_t fn = 0x00) {
        Regs r{};
        r.ax = word(fn, 0);
        seam_int(0x16, r);
        return r.ax;
    }
    // The application's INT 16h peek (01h or 11h): false when ZF says no key waits.
    static bool app_peek(uint16_t* ax = nullptr, uint8_t fn = 0x01) {
        Regs r{};
        r.ax = word(fn, 0);
        seam_int(0x16, r);
        if (ax) *ax = r.ax;
        return !(r.flags & FLAG_ZF);
    }
    // The application writes one character: teletype (0Eh), or 09h/0Ah at the cursor.
    static void app_write(uint8_t ch, uint8_t fn = 0x0E) {
        Regs r{};
        r.ax = word(fn, ch);
        r.bx = 0x0007;
        r.cx = 1;
        seam_int(0x10, r);
    }
    static void app_cursor(int row, int col) {
        Regs r{};
        r.ax = 0x0200;
        r.dx = word(uint8_t(row), uint8_t(col));
        seam_int(0x10, r);
    }
    static void app_idle() {
        Regs r{};
        seam_int(0x28, r);
    }
    static void set_indos(uint8_t v) {
        FarPtr p = vr().startup.indos_address;
        sim::poke8(p.seg, p.off, v);
    }

    // What the synthesizer received since the last call, escaped.
    static std::string speech() {
        sim::drain_serial();
        std::string s = sim::escape(sim::synth_bytes());
        sim::clear_events();
        return s;
    }
    static int count_of(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
    static std::vector<uint16_t> bios_buffer() {
        std::vector<uint16_t> keys;
        uint16_t head = sim::peek16(0x40, 0x1A), tail = sim::peek16(0x40, 0x1C);
        while (head != tail) {
            keys.push_back(sim::peek16(0x40, head));
            head = uint16_t(head + 2 >= 0x3E ? 0x1E : head + 2);
        }
        return keys;
    }
};

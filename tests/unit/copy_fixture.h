// A fresh simulated PC with one copy's Resident record at its defaults and no start-up
// run: every parameter line empty (as with no parameter file) and an empty log.
#pragma once
#include "sim_fixture.h"

class CopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(fresh_copy(), 0);
        for (int n = 0; n < 8; ++n) set_line(n, "\n");
        sim::clear_events();
    }
    // Parameter line n as the file would give it, its line feed included.
    static void set_line(int n, const char* text) {
        char* line = vr().speech.param_lines[n];
        std::memset(line, 0, sizeof vr().speech.param_lines[n]);
        std::strncpy(line, text, sizeof vr().speech.param_lines[n] - 1);
    }
    // Everything the synthesizer received since the last call.
    static std::string take_synth() {
        sim::drain_serial();
        std::string s = sim::synth_bytes();
        sim::clear_events();
        return s;
    }
};

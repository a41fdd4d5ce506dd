// A fresh simulated PC with one copy's Resident record at its defaults and no start-up
// run: every parameter line empty (as with no parameter file) and an empty log.
#pragma once
#include "param_lines_fixture.h"
#include "sim_fixture.h"

class CopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(fresh_copy(), 0);
        for (int n = 0; n < 8; ++n) set_line(n, "\n");
        sim::clear_events();
    }
    // Parameter line n as the file would give it, its line feed included.
    static void set_line(int n, const char* text) { param_lines::set(n, text); }
    // Everything the synthesizer received since the last call.
    static std::string take_synth() {
        sim::drain_serial();
        std::string s = sim::synth_bytes();
        sim::clear_events();
        return s;
    }
};

// The parameter-file fuzz body, shared by the libFuzzer target and the seeded loop of
// the unit tests: load arbitrary bytes as the parameter file, then run the cut-off,
// the phrase end and every voice step on every list from several read positions.
//
// Reading past the characters loaded is caught by running everything twice with
// different bytes behind each line's first zero byte: the synthesizer must receive
// exactly the same bytes. After a step, positions must be 0..127 and inside their line.
#pragma once
#include "fuzz_machine.h"
#include "speech/synth.h"

#include <cstring>
#include <string>

namespace param_fuzz {

[[noreturn]] inline void fail(const char* what) {
    fuzz_machine::fail("param fuzz", what);
}

// The stored position of line n after a step on it, against the line's end.
inline void check_position(int n, int end) {
    int p = vr().speech.voice_index[n];
    // A step on an empty line does nothing, so a loaded position stays as it was.
    if (end > 0 && (p < 0 || p > 127 || p > end)) fail("read position outside its line");
}

// Everything the synthesizer receives, with `garbage` behind each line's end.
inline std::string run_once(const char (*loaded)[PARAM_LINE_SIZE], uint8_t garbage,
                            const uint8_t* starts) {
    std::memcpy(vr().speech.param_lines, loaded, sizeof vr().speech.param_lines);
    for (int8_t& p : vr().speech.voice_index) p = 0;
    for (auto& l : vr().speech.param_lines) {
        int z = 0;
        while (z < PARAM_LINE_SIZE && l[z]) ++z;
        for (int i = z + 1; i < PARAM_LINE_SIZE; ++i) l[i] = char(garbage + i);
    }
    std::string out;
    auto take = [&out](size_t limit) {
        std::string b = sim::synth_bytes();
        if (b.size() > limit) fail("one step sent more than its line holds");
        out += b;
        out += '|';
        sim::clear_events();
    };
    sim::clear_events();
    synth_reset();
    take(2 * PARAM_LINE_SIZE);
    for (int n : {5, 6, 7}) {
        send_param_line(n);
        take(PARAM_LINE_SIZE);
    }
    phrase_end();
    take(PARAM_LINE_SIZE);
    for (int n = 0; n < VOICE_INDEX_COUNT - 1; ++n) {
        // Enough steps to pass every item of the line and stand at both ends.
        const char* l = vr().speech.param_lines[n];
        int steps = 3, end = 0;
        for (const char* c = l; *c; ++c) steps += *c == ',';
        while (end < PARAM_LINE_SIZE - 1 && l[end] && l[end] != '\n') ++end;
        auto step = [&](auto op) {
            op();
            take(PARAM_LINE_SIZE);
            check_position(n, end);
        };
        for (int s = 0; s < 3; ++s) {
            // After its first step a walk stands where the first start's full passes have
            // been, so the other starts need only the steps that leave them.
            int k = s == 0 ? steps : 2;
            vr().speech.voice_index[n] = int8_t(starts[(n * 3 + s) % 15]);
            for (int i = 0; i < k; ++i) step([n] { voice_next(n, false); });
            for (int i = 0; i < k; ++i) step([n] { voice_prev(n); });
            for (int i = 0; i < k; ++i) step([n] { voice_next(n, true); });
            voice_back(n);
            take(0);
            check_position(n, end);
        }
    }
    return out;
}

// Runs one input. The first bytes (when there are enough) also choose the read
// positions a settings file might have left; all of the input is the file.
inline void run(const uint8_t* data, size_t size) {
    fuzz_machine::start("param fuzz", [] {});
    fuzz_machine::watch_far_copies("param fuzz");
    fuzz_machine::write_file("DEFAULT.VRL", data, size);
    uint8_t starts[15] = {0, 0, 0, 127, 200, 5, 1, 64, 255, 9, 0, 3, 100, 128, 17};
    for (size_t i = 0; i < 15 && i < size; i += 2) starts[i] = data[i];
    load_param_file();
    static char loaded[PARAM_LINE_COUNT][PARAM_LINE_SIZE];
    std::memcpy(loaded, vr().speech.param_lines, sizeof loaded);
    std::string a = run_once(loaded, 0x5A, starts);
    std::string b = run_once(loaded, 0xC3, starts);
    if (a != b) fail("a walk read past the characters loaded");
}

} // namespace param_fuzz

// The parameter-file fuzz body, shared by the libFuzzer target and the seeded loop of
// the unit tests: load arbitrary bytes as the parameter file, then run the cut-off,
// the phrase end and every voice step on every list from several read positions.
//
// The loader must keep each line's characters before its line feed or zero byte, one
// line right after the other, and keep nothing else. Reading outside the characters
// kept is caught by running everything twice with each line in a slot of its own
// between different bytes: the synthesizer must receive exactly the same bytes. After a
// step, positions must be 0..127 and inside their line.
#pragma once
#include "../unit/param_lines_fixture.h"
#include "fuzz_machine.h"
#include "platform/bios.h"
#include "platform/runtime.h"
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

// Everything the synthesizer receives, with `garbage` around each line.
inline std::string run_once(const std::string* loaded, uint8_t garbage, const uint8_t* starts) {
    for (int n = 0; n < PARAM_LINE_COUNT; ++n) param_lines::set(n, loaded[n], garbage);
    for (int8_t& p : vr().speech.voice_index) p = 0;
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
        const std::string& l = loaded[n];
        int steps = 3, end = int(l.size());
        for (char c : l) steps += c == ',';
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
    uint16_t heap = uint16_t((heap_mark() + 3) & ~3);
    load_param_file();
    std::string loaded[PARAM_LINE_COUNT];
    uint16_t at = heap;
    for (int n = 0; n < PARAM_LINE_COUNT; ++n) {
        int len;
        if (far_address(param_line(n, &len)).off != at) fail("a line kept apart from the others");
        loaded[n] = param_lines::get(n);
        if (loaded[n].find_first_of(std::string("\n\0", 2)) != std::string::npos)
            fail("a line kept past its end");
        at = uint16_t(at + len);
    }
    if (heap_mark() != at) fail("the loader kept more than the lines");
    std::string a = run_once(loaded, 0x5A, starts);
    std::string b = run_once(loaded, 0xC3, starts);
    if (a != b) fail("a walk read past the characters loaded");
}

} // namespace param_fuzz

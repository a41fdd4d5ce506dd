// The parameter-file fuzz body, shared by the libFuzzer target and the seeded loop of
// the unit tests: load arbitrary bytes as the parameter file, then run the cut-off,
// the phrase end and every voice step on every list from several read positions.
//
// The loader must keep each line's characters before its line feed or zero byte, one
// line right after the other, and keep nothing else. For the walks each line is put in
// a slot of its own. Reading outside the characters a walk may read: under
// AddressSanitizer everything in the slots but the lines being walked is poisoned
// while they are, so any read of it stops the run; without it everything runs twice
// with different bytes around each line, and the synthesizer must receive exactly the
// same bytes. After a step, positions must be 0..127 and inside their line, and a step
// sends no more than its line holds.
#pragma once
#include "../unit/param_lines_fixture.h"
#include "fuzz_machine.h"
#include "platform/bios.h"
#include "platform/runtime.h"
#include "speech/synth.h"

#include <cstring>
#include <initializer_list>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define PARAM_FUZZ_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARAM_FUZZ_POISON 1
#endif
#endif
#ifdef PARAM_FUZZ_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace param_fuzz {

[[noreturn]] inline void fail(const char* what) {
    fuzz_machine::fail("param fuzz", what);
}

#ifdef PARAM_FUZZ_POISON
constexpr bool POISON = true;
#else
constexpr bool POISON = false;
#endif

// The slots of the poisoned walks, at the top of the heap room: ASan marks memory in
// 8-byte granules and can only begin what may be read at a granule's start, so each
// line starts at an 8-byte boundary, a granule after the slot before.
constexpr int SLOT_SIZE = PARAM_LINE_SIZE + 8;
inline uint16_t slots_start() {
    return uint16_t(seam_heap_end() - PARAM_LINE_COUNT * SLOT_SIZE);
}
inline void place(int n, const std::string& text) {
    uint16_t at = uint16_t(slots_start() + n * SLOT_SIZE + 8);
    if (reinterpret_cast<uintptr_t>(seam_near(at)) % 8) fail("a slot off the 8-byte boundary");
    std::memcpy(seam_near(at), text.data(), text.size());
    vr().speech.param_at[n] = at;
    vr().speech.param_len[n] = uint8_t(text.size());
}

// While the lines named are walked, nothing else in the slots may be read (under
// AddressSanitizer; a no-op without it). The marks come off at the end of the walk.
class Guard {
  public:
    Guard(std::initializer_list<int> lines) {
#ifdef PARAM_FUZZ_POISON
        ASAN_POISON_MEMORY_REGION(seam_near(slots_start()), size_t(PARAM_LINE_COUNT * SLOT_SIZE));
        for (int n : lines) {
            int len;
            const char* l = param_line(n, &len);
            ASAN_UNPOISON_MEMORY_REGION(l, size_t(len));
        }
#else
        (void)lines;
#endif
    }
    ~Guard() {
#ifdef PARAM_FUZZ_POISON
        ASAN_UNPOISON_MEMORY_REGION(seam_near(slots_start()), size_t(PARAM_LINE_COUNT * SLOT_SIZE));
#endif
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// The stored position of line n after a step on it, against the line's end.
inline void check_position(int n, int end) {
    int p = vr().speech.voice_index[n];
    // A step on an empty line does nothing, so a loaded position stays as it was.
    if (end > 0 && (p < 0 || p > 127 || p > end)) fail("read position outside its line");
}

// What the synthesizer received since the last take: no more than `limit` bytes, kept
// in *out when there is one.
inline void take(std::string* out, size_t limit) {
    if (sim::synth_count() > limit) fail("one step sent more than its line holds");
    if (out) {
        *out += sim::synth_bytes();
        *out += '|';
    }
    sim::clear_events();
}

// Every walk over the lines as loaded; what the synthesizer receives goes to *out when
// there is one.
inline void walk(const std::string* loaded, const uint8_t* starts, std::string* out) {
    for (int8_t& p : vr().speech.voice_index) p = 0;
    sim::clear_events();
    {
        Guard g{5, PARAM_LINE_RATE};
        synth_reset();
        take(out, 2 * PARAM_LINE_SIZE);
    }
    for (int n : {5, 6, 7}) {
        Guard g{n};
        send_param_line(n);
        take(out, PARAM_LINE_SIZE);
    }
    {
        Guard g{7};
        phrase_end();
        take(out, PARAM_LINE_SIZE);
    }
    for (int n = 0; n < VOICE_INDEX_COUNT - 1; ++n) {
        // Enough steps to pass every item of the line and stand at both ends.
        const std::string& l = loaded[n];
        int steps = 3, end = int(l.size());
        for (char c : l) steps += c == ',';
        Guard g{n};
        auto step = [&](auto op) {
            op();
            take(out, PARAM_LINE_SIZE);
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
            take(out, 0);
            check_position(n, end);
        }
    }
}

// Everything the synthesizer receives, with `garbage` around each line.
inline std::string walk_with(const std::string* loaded, uint8_t garbage, const uint8_t* starts) {
    for (int n = 0; n < PARAM_LINE_COUNT; ++n) param_lines::set(n, loaded[n], garbage);
    std::string out;
    walk(loaded, starts, &out);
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
    if (POISON) {
        if (heap_mark() > slots_start()) fail("the heap reaches the slots");
        for (int n = 0; n < PARAM_LINE_COUNT; ++n) place(n, loaded[n]);
        walk(loaded, starts, nullptr);
        return;
    }
    std::string a = walk_with(loaded, 0x5A, starts);
    std::string b = walk_with(loaded, 0xC3, starts);
    if (a != b) fail("a walk read past the characters loaded");
}

} // namespace param_fuzz

// What the fuzz bodies share: one simulated PC set up once (a copy loaded, its current
// directory in memory) and brought back by rewind before each input, with no event
// log kept; and a check that the program's far copies stay where it may read and write.
#pragma once
#include "platform/resident.h"
#include "platform/sim/sim.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace fuzz_machine {

[[noreturn]] inline void fail(const char* body, const char* what) {
    std::fprintf(stderr, "%s: %s\n", body, what);
    std::abort();
}

// A file in the simulated current directory, created or replaced.
inline void write_file(const std::string& name, const void* data, size_t size) {
    sim::put_file(name, data, size);
}

// Brings back the machine that `setup` made the first time (a fresh machine, its
// current directory in memory, with one copy loaded, then whatever setup adds). Each
// body passes its own setup; a process that runs two bodies sets up again when the
// body changes.
inline void start(const char* body, const std::function<void()>& setup) {
    static const char* ready = nullptr;
    if (ready != body) {
        sim::Config cfg;
        cfg.memory_dir = true;
        sim::reset(cfg);
        if (!sim::load_program()) fail(body, "no copy loaded");
        setup();
        sim::checkpoint();
        ready = body;
    }
    sim::rewind();
    sim::keep_log(false);
}

// A far copy may touch the running copy's own segment, the BIOS data area, the ROM's
// model byte and the text page on screen; anything else is a read or write out of place.
inline bool far_range_allowed(FarPtr p, uint16_t n) {
    uint32_t a = sim::linear(p), end = a + n;
    uint32_t ds = uint32_t(sim::current_ds()) << 4;
    if (a >= ds && end <= ds + 0x10000) return true;
    if (a >= 0x400 && end <= 0x500) return true;
    if (a >= 0xFFFFE && end <= 0x100000) return true;
    uint32_t video = sim::video_mode() == 7 ? 0xB0000 : 0xB8000;
    uint32_t page = uint32_t(sim::video_columns() * sim::video_rows() * 2);
    return a >= video && end <= video + page;
}

inline void watch_far_copies(const char* body) {
    sim::watch_far_copies([body](FarPtr dst, FarPtr src, uint16_t n) {
        if (!far_range_allowed(dst, n) || !far_range_allowed(src, n)) {
            std::fprintf(stderr, "far copy of %u bytes from %04X:%04X to %04X:%04X\n", unsigned(n),
                         src.seg, src.off, dst.seg, dst.off);
            fail(body, "a far copy outside the program, the BIOS data and the screen");
        }
    });
}

} // namespace fuzz_machine

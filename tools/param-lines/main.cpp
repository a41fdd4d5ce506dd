// Prints how many characters of a parameter file the program keeps resident: it runs
// the program's own loader (load_param_file) on the simulated PC with FOLDER as the
// current directory and adds up the lines as the loader keeps them. The size report of
// VESTREL.COM counts them, so that it never needs a second reader of the format.
//
//     param-lines FOLDER      (the folder that holds DEFAULT.VRL)
#include "platform/resident.h"
#include "platform/sim/sim.h"
#include "speech/synth.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: param-lines FOLDER\n");
        return 2;
    }
    const std::filesystem::path file = std::filesystem::path(argv[1]) / "DEFAULT.VRL";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        std::fprintf(stderr, "param-lines: no file %s\n", file.c_str());
        return 2;
    }
    sim::Config cfg;
    cfg.dir = argv[1];
    cfg.program_path.clear(); // the current directory's file, never one beside the program
    sim::reset(cfg);
    sim::load_program();
    load_param_file();
    int kept = 0;
    for (uint8_t n : vr().speech.param_len) kept += n;
    std::printf("%d\n", kept);
    return 0;
}

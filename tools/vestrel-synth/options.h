// The command line of vestrel-synth.
#pragma once

#include "espeak_backend.h"
#include "input.h"

#include <cstdint>

#include <string>
#include <vector>

namespace vsynth {

struct Options {
    enum class Input { standard_input, listen, connect, serial };
    Input input = Input::standard_input;
    HostPort address;   // listen, connect
    std::string device; // serial
    int baud = 9600;
    bool once = false; // listen, connect: end with the first connection
    bool sound = false;
    std::string wav_dir;
    std::uint64_t wav_limit_mb = DEFAULT_WAV_LIMIT_MB; // all the WAV files of one run
    bool text = false;
    bool help = false;
};

// False and a message in error for anything it cannot use; the program then exits with 2.
bool parse_options(const std::vector<std::string>& args, Options& out, std::string& error);
const char* usage_text();

} // namespace vsynth

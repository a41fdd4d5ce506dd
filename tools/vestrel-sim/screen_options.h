// The runner's screen options and the screen and attribute files they name, turned
// into a setup of the simulated display.
#pragma once
#include "platform/sim/sim_video.h"

#include <string>
#include <vector>

namespace runner {

// One row of an attribute file: two-digit hex attributes separated by blanks. False
// (and *bad the offending word) on anything else.
bool parse_attr_line(const std::string& line, std::vector<uint8_t>* out, std::string* bad);
// A screen file (one line a row, bytes as they are, a CR before the LF dropped) and an
// attribute file (one row of parse_attr_line a line). False with *err on failure.
bool read_screen_file(const std::string& path, std::vector<std::string>* lines, std::string* err);
bool read_attr_file(const std::string& path, std::vector<std::vector<uint8_t>>* rows,
                    std::string* err);
// The screen options, gathered: --screen FILE, --attrs FILE, --cursor ROW,COL,
// --mode N (decimal, 0x13 or 13h), --rows 25|43|50, --adapter ega|cga|mda, --model HH.
// False with *err when a value is not understood.
struct VideoOptions {
    sim::VideoSetup setup;
    bool mode_given = false;
};
bool video_option(const std::string& name, const std::string& value, VideoOptions* o,
                  std::string* err);
// After the last option: an MDA shows mode 7 unless told otherwise; a CGA or an MDA
// has 25 rows, only an MDA shows mode 7 and none shows the other's modes.
bool video_options_done(VideoOptions* o, std::string* err);

} // namespace runner

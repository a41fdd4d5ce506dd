// vestrel-sim, the scenario runner: one start of Vestrel on the simulated PC, and the
// ordered log of what a user or the synthesizer would observe, one event per line.
#include "platform/sim/sim.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the options build up before the run.
struct Run {
    sim::Config config;
    std::vector<std::string> args;
    // Steps on the fresh machine before the program starts (screens, files...) and
    // after its start-up (scripted keys...).
    std::vector<std::function<void()>> before_start, after_start;
    bool help = false;
    sim::VideoOptions video;
};

// The screen on the simulated display, built up by the screen options.
bool screen_option(Run& r, const char* name, const std::string& value) {
    std::string err;
    if (sim::video_option(name, value, &r.video, &err)) return true;
    std::fprintf(stderr, "vestrel-sim: %s\n", err.c_str());
    return false;
}

struct Option {
    const char* name;
    const char* value; // null: the option takes no value
    const char* help;
    std::function<bool(Run&, const std::string& value)> apply;
};

// Further options are added here, one entry each.
const std::vector<Option>& options() {
    static const std::vector<Option> table = {
        {"--dir", "DIR", "the simulated current directory (default .)",
         [](Run& r, const std::string& v) {
             r.config.dir = v;
             return true;
         }},
        {"--screen", "FILE", "the screen's text, one line a row, padded with blanks",
         [](Run& r, const std::string& v) { return screen_option(r, "--screen", v); }},
        {"--attrs", "FILE", "its attributes, a line a row: hex pairs such as 1F 07 (default 07)",
         [](Run& r, const std::string& v) { return screen_option(r, "--attrs", v); }},
        {"--cursor", "ROW,COL", "the screen cursor (default 0,0)",
         [](Run& r, const std::string& v) { return screen_option(r, "--cursor", v); }},
        {"--mode", "N", "the video mode: text 0-3 and 7, graphics 4-6 and 0Dh-13h (default 3)",
         [](Run& r, const std::string& v) { return screen_option(r, "--mode", v); }},
        {"--rows", "N", "text rows on an EGA/VGA: 25, 43 or 50 (default 25)",
         [](Run& r, const std::string& v) { return screen_option(r, "--rows", v); }},
        {"--adapter", "KIND", "the display adapter: ega (an EGA/VGA, default), cga or mda",
         [](Run& r, const std::string& v) { return screen_option(r, "--adapter", v); }},
        {"--model", "HH", "the BIOS machine model byte in hex (default FC)",
         [](Run& r, const std::string& v) { return screen_option(r, "--model", v); }},
        {"--help", nullptr, "show this text",
         [](Run& r, const std::string&) {
             r.help = true;
             return true;
         }},
    };
    return table;
}

const char* const OUTPUT_HELP =
    "Runs one start of Vestrel with ARGs as its command line on a simulated PC and\n"
    "prints what happened, one event per line, in order:\n"
    "  console: TEXT        standard output (a line ends after each \\n)\n"
    "  synth: BYTES         bytes sent to the synthesizer port (a line ends after\n"
    "                       each byte 13)\n"
    "  tone: HZ TICKS       a speaker tone\n"
    "  serial: init PORT HH a serial port initialisation (INT 14h AH 00h): the port\n"
    "                       number (0 COM1, 1 COM2) and the line settings in hex\n"
    "  exit: CODE           the exit code, or \"exit: resident\" after terminate and\n"
    "                       stay resident\n"
    "  note: TEXT           a remark of the simulated PC itself\n"
    "In TEXT and BYTES, bytes 32..126 other than backslash stand as they are; a\n"
    "backslash is \\\\, byte 13 \\r, byte 10 \\n, any other byte \\xHH (upper-case hex).\n";

void usage(FILE* out) {
    std::fprintf(out, "usage: vestrel-sim [OPTION...] [-- ARG...]\n\n%s\noptions:\n", OUTPUT_HELP);
    for (const Option& o : options()) {
        std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        std::fprintf(out, "  %-20s %s\n", left.c_str(), o.help);
    }
}

// 0 when the command line was understood.
int parse(int argc, char** argv, Run* run) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            for (++i; i < argc; ++i) run->args.push_back(argv[i]);
            return 0;
        }
        const Option* found = nullptr;
        for (const Option& o : options())
            if (a == o.name) found = &o;
        if (!found) {
            std::fprintf(stderr, "vestrel-sim: unknown option %s\n", a.c_str());
            return 2;
        }
        std::string value;
        if (found->value) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vestrel-sim: %s needs %s\n", found->name, found->value);
                return 2;
            }
            value = argv[++i];
        }
        if (!found->apply(*run, value)) return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Run run;
    if (int e = parse(argc, argv, &run)) {
        usage(stderr);
        return e;
    }
    if (run.help) {
        usage(stdout);
        return 0;
    }
    std::string err;
    if (!sim::video_options_done(&run.video, &err)) {
        std::fprintf(stderr, "vestrel-sim: %s\n", err.c_str());
        return 2;
    }
    sim::reset(run.config);
    sim::video_setup(run.video.setup);
    for (auto& step : run.before_start) step();
    sim::start_program(run.args);
    for (auto& step : run.after_start) step();
    std::fputs(sim::render_log().c_str(), stdout);
    return 0;
}

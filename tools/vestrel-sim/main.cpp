// vestrel-sim, the scenario runner: one start of Vestrel on the simulated PC, and the
// ordered log of what a user or the synthesizer would observe, one event per line.
#include "commands/reading_mode.h"
#include "platform/sim/sim.h"
#include "screen_options.h"
#include "script.h"
#include "settings/settings_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// What the options build up before the run.
struct Run {
    // Filled while the options are read; main hands it to sim::reset, so a change made after that
    // call would not reach the machine.
    sim::Config config;
    // Whatever follows "--", passed word by word to start_program. main refuses it together with a
    // script, whose start lines carry their own arguments.
    std::vector<std::string> args;
    // Steps on the fresh machine before the program starts (screens, files...) and
    // after its start-up (scripted keys...).
    std::vector<std::function<void()>> before_start, after_start;
    bool help = false;
    // Gathered one option at a time; the rules between options wait for video_options_done, so the
    // order on the command line does not matter to them.
    runner::VideoOptions video;
    std::string script; // empty: one start with args
    // Scripted keys, and what the installed copy runs on them.
    std::vector<sim::Key> keys;
    // Either flag makes drive call into the installed copy instead of just pressing the keys; with
    // both set, the dialogue comes first.
    bool reading = false, dialogue = false;
};

// The screen on the simulated display, built up by the screen options.
bool screen_option(Run& r, const char* name, const std::string& value) {
    std::string err;
    // Every screen option comes through here under its own name; a refused value is reported at
    // once, and the false result ends parsing.
    if (runner::video_option(name, value, &r.video, &err)) return true;
    std::fprintf(stderr, "vestrel-sim: %s\n", err.c_str());
    return false;
}

bool is_folder(const char* option, const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder passes. A missing path and a plain file
    // get the same message.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    std::fprintf(stderr, "vestrel-sim: %s %s: no such folder\n", option, path.c_str());
    return false;
}

// Key names separated by blanks; false (with a message) on a name the keyboard lacks.
bool parse_keys(const std::string& text, std::vector<sim::Key>* out) {
    // Index just past the last name read. With " a  esc" the first pass finds start 1 and end 2,
    // the second start 4 and end 7 (the text's size), and the loop stops.
    size_t at = 0;
    while (at < text.size()) {
        size_t start = text.find_first_not_of(" \t", at);
        // Nothing but blanks is left. Text that is empty or all blanks therefore succeeds and adds
        // no keys.
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(" \t", start);
        // The last name may have no blank after it.
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(start, end - start);
        sim::Key k;
        // Names ahead of a bad one are already in *out by now; that does no harm as the caller
        // gives up on false and main exits before any key is queued.
        if (!sim::key_by_name(name, &k)) {
            std::fprintf(stderr, "vestrel-sim: unknown key %s\n", name.c_str());
            return false;
        }
        // Appends rather than replaces, so several --keys options add up in the order given.
        out->push_back(k);
        at = end;
    }
    return true;
}

// One row of the option table, read by both parse and usage: an entry is understood and listed in
// the help without further code.
struct Option {
    const char* name;
    // Doubles as the placeholder in the help and in the "needs" message.
    const char* value; // null: the option takes no value
    const char* help;
    // Prints its own message before returning false, as parse adds none. An option without a value
    // is handed an empty string.
    std::function<bool(Run&, const std::string& value)> apply;
};

// Further options are added here, one entry each.
const std::vector<Option>& options() {
    // Built on the first call and kept for the whole run, so parse can hold a pointer to an entry.
    // The order here is the order of the help text.
    static const std::vector<Option> table = {
        {"--dir", "DIR", "the simulated current directory (default .)",
         [](Run& r, const std::string& v) {
             r.config.dir = v;
             return is_folder("--dir", v);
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
        {"--script", "FILE", "run the script FILE instead of one start (below)",
         [](Run& r, const std::string& v) {
             // A repeated --script replaces the earlier one. An empty name counts as no script,
             // since main tests for emptiness.
             r.script = v;
             return true;
         }},
        {"--keys", "\"K K ...\"",
         "keys pressed after start-up through the keyboard interrupt, with\n"
         "                       timer ticks between them; names: a single printable\n"
         "                       character, space, enter, esc, backspace, tab, del, ins,\n"
         "                       up, down, left, right, home, end, pgup, pgdn, f1..f10,\n"
         "                       ctrl+X and alt+X (X a letter or digit), ctrl+left,\n"
         "                       ctrl+right, capslock, numlock, scrolllock",
         [](Run& r, const std::string& v) { return parse_keys(v, &r.keys); }},
        {"--reading", nullptr,
         "enter reading mode in the installed copy after start-up; the\n"
         "                       run ends when it returns or the keys run out",
         [](Run& r, const std::string&) {
             r.reading = true;
             return true;
         }},
        {"--dialogue", nullptr,
         "run the settings-file dialogue (load or save) in the installed\n"
         "                       copy after start-up (before reading mode with --reading)",
         [](Run& r, const std::string&) {
             r.dialogue = true;
             return true;
         }},
        {"--help", nullptr, "show this text",
         [](Run& r, const std::string&) {
             // Just noted here: the options after --help are still parsed, and a bad one among
             // them ends with status 2 instead.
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

// Describes the commands run_command and feed_wait accept in script.cpp, so a command added or
// changed there needs its lines here too.
const char* const SCRIPT_HELP =
    "With --script FILE, the lines of FILE run in order in one simulated PC (blank\n"
    "lines and lines starting with # are skipped); the other options set up the\n"
    "machine first, and the events are printed after each line:\n"
    "  start [ARG...]       start a new copy of Vestrel with these arguments\n"
    "  keys K [K...]        press keys while the foreground application runs: a\n"
    "                       character, space, enter, esc, backspace, tab, del, ins,\n"
    "                       up, down, left, right, home, end, pgup, pgdn, f1..f10,\n"
    "                       ctrl+X, alt+X, ctrl+left, ctrl+right, capslock, numlock,\n"
    "                       scrolllock\n"
    "  app KIND [echo|direct] how the application reads keys: reader (INT 16h 00h,\n"
    "                       the default), peeker (01h until a key waits, then 00h),\n"
    "                       enhanced (11h, then 10h), dos (INT 21h 08h: it waits\n"
    "                       inside DOS, which issues the idle interrupt 28h) or\n"
    "                       none; with echo it writes each character through INT\n"
    "                       10h teletype output, with direct straight into video\n"
    "                       memory as `direct` does\n"
    "  type TEXT            the application writes TEXT through INT 10h teletype\n"
    "  direct TEXT          the application writes TEXT at the cursor straight into\n"
    "                       video memory: no INT 10h call, line ends and scrolling\n"
    "                       as teletype output, the cursor moved in the BIOS data\n"
    "                       area; TEXT takes the escapes \\\\, \\r, \\n and \\xHH\n"
    "  ticks N              N timer ticks pass with the application idle\n"
    "  dos busy|free        the InDOS flag\n"
    "  hook NN              another resident program hooks vector NN (hex) on top\n"
    "                       with a handler that passes every call on\n"
    "  show vectors         vector: NN SSSS:OOOO for 08h, 09h, 10h, 16h and 28h\n"
    "  show memory          memory: SSSS PARAS OWNER (hex) for each DOS block\n"
    "A keys line that ends while a hook waits for the next key (after a hot key it\n"
    "swallowed, in reading mode) leaves that wait to the next keys or ticks line;\n"
    "show, dos and hook lines run while it waits, and any other line ends it first.\n"
    "A bad line stops the run (exit status 2).\n";

// Goes to stdout when asked for with --help, and to stderr after a command line that was not
// understood.
void usage(FILE* out) {
    std::fprintf(out,
                 "usage: vestrel-sim [OPTION...] [-- ARG...]\n"
                 "       vestrel-sim [OPTION...] --script FILE\n\n%s\n%s\noptions:\n",
                 OUTPUT_HELP, SCRIPT_HELP);
    for (const Option& o : options()) {
        std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        // Two blanks, 20 columns and one blank put the help at column 23 (counting from 0), which
        // is why continuation lines in the table begin with 23 blanks.
        std::fprintf(out, "  %-20s %s\n", left.c_str(), o.help);
    }
}

// 0 when the command line was understood.
int parse(int argc, char** argv, Run* run) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            // Taken as they are, so arguments for Vestrel may look like the runner's own options.
            for (++i; i < argc; ++i) run->args.push_back(argv[i]);
            return 0;
        }
        const Option* found = nullptr;
        // Names must match in full: no abbreviations, and no NAME=VALUE form.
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
            // The next word is the value whatever it looks like: "--script --help" names a file
            // called --help, and a "--" in this place does not end the options.
            value = argv[++i];
        }
        if (!found->apply(*run, value)) return 2;
    }
    return 0;
}

// The installed copy runs the dialogue and reading mode on the scripted keys, as its
// deferred work would; without either, the keys are simply pressed.
void drive(const Run& run) {
    // Queued ahead of the choice below, since both ways of running take their input from this
    // queue.
    for (const sim::Key& k : run.keys) sim::queue_key(k);
    if (!run.reading && !run.dialogue) {
        // The body is empty because the call itself does the work; it returns false when no input
        // is left.
        while (sim::run_next_input()) {
        }
        return;
    }
    const sim::Copy* resident = nullptr;
    // Several copies may be resident after a script; the loop does not stop at a match, so the
    // last one in the list is used.
    for (const sim::Copy& c : sim::copies())
        if (c.resident) resident = &c;
    if (!resident) {
        // A remark in the log, not a failure: the queued keys stay unused, main still prints the
        // events, and the exit status remains 0.
        sim::log_event({sim::Ev::Note, "note: no installed copy to run reading mode"});
        return;
    }
    sim::enter_copy(resident->psp);
    sim::set_irq(true); // deferred work runs with interrupts enabled
    // Both calls sit in one function and share one queue, so the keys for the dialogue must come
    // before those for reading mode.
    bool ran_out = sim::run_until_input_end([&run] {
        if (run.dialogue) load_or_save();
        if (run.reading) reading_mode();
    });
    if (ran_out) sim::log_event({sim::Ev::Note, "note: the keys ran out"});
}

} // namespace

int main(int argc, char** argv) {
    Run run;
    // The nonzero result of parse is both the test and the exit status.
    if (int e = parse(argc, argv, &run)) {
        usage(stderr);
        return e;
    }
    // Answered before the checks below, so --help works even beside options that contradict each
    // other.
    if (run.help) {
        usage(stdout);
        return 0;
    }
    std::string err;
    // Has to wait until all options are read: the default mode of an MDA, for one, depends on
    // whether --mode was given anywhere.
    if (!runner::video_options_done(&run.video, &err)) {
        std::fprintf(stderr, "vestrel-sim: %s\n", err.c_str());
        return 2;
    }
    // Each argument counts its length plus one blank: "/a" and "/b" make 6 characters. run_command
    // makes the same check for each start line of a script.
    if (!runner::command_tail_fits(run.args)) {
        std::fprintf(stderr, "vestrel-sim: the arguments make more than DOS's %d characters\n",
                     int(runner::DOS_TAIL_MAX));
        return 2;
    }
    if (!run.script.empty() && !run.args.empty()) {
        std::fprintf(stderr,
                     "vestrel-sim: with --script the arguments belong to its start lines\n");
        return 2;
    }
    // The reset comes first and the display is set up on the fresh machine; run_script relies on
    // its caller having done both.
    sim::reset(run.config);
    sim::video_setup(run.video.setup);
    for (auto& step : run.before_start) step();
    int status = 0;
    if (run.script.empty()) {
        sim::start_program(run.args);
    } else {
        struct stat st {};
        // Checked apart because some systems let a directory be opened as a file; reading it would
        // then fail, and the run would pass for an empty script.
        if (stat(run.script.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "vestrel-sim: %s: is a directory\n", run.script.c_str());
            return 2;
        }
        std::ifstream in(run.script);
        if (!in) {
            std::fprintf(stderr, "vestrel-sim: cannot read %s\n", run.script.c_str());
            return 2;
        }
        // Writes and clears the event log after each line, so what is rendered at the end of main
        // holds just the events that came later.
        status = runner::run_script(in, run.script, std::cout, std::cerr);
        // The script's output went through std::cout and the rest goes through stdio; flushing
        // here keeps the two in order.
        std::cout.flush();
        // A bad line skips the --keys, --reading and --dialogue work; the events up to it are
        // already written.
        if (status) return status;
    }
    // With a script, the steps that follow a start come after its last line.
    for (auto& step : run.after_start) step();
    // After a script, run_script has removed its input source, so keys running out here do not ask
    // for further script lines.
    drive(run);
    // Must come before the log is rendered, or speech still waiting in the port would be missing
    // from it.
    sim::drain_serial(); // everything said has left the serial port
    std::fputs(sim::render_log().c_str(), stdout);
    return status;
}

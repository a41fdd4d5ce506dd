// Scripted runs: one simulated PC driven line by line through starts of the program,
// the foreground application's keys and output, time, DOS's state and other resident
// programs, with the vectors and memory blocks shown on request.
#include "script.h"

#include "number.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_app.h"

#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

namespace runner {

// DOS's command tail: a blank before each argument, at most 126 characters.
bool command_tail_fits(const std::vector<std::string>& args) {
    size_t n = 0;
    for (const std::string& a : args) n += 1 + a.size();
    return n <= DOS_TAIL_MAX;
}

namespace {

using namespace sim;

std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

void note(const char* format, unsigned a, unsigned b, unsigned c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    log_event({Ev::Note, buf});
}

// Another resident program on top of vector n: a block of its own, and code that
// passes every call on to what the vector held before, as a far jump would.
void hook_other(uint8_t n) {
    uint16_t seg = dos_alloc(0x10, 0);
    if (!seg) {
        log_event({Ev::Note, "note: no memory for the other resident program"});
        return;
    }
    dos_set_owner(seg, seg);
    FarPtr below = vector(n);
    place_code({0x0000, seg}, [below](Regs& r) { run_target(below, r); });
    Regs r{};
    r.ax = word(0x25, n);
    r.ds = seg;
    r.dx = 0x0000;
    seam_int(0x21, r);
}

void show_vectors() {
    for (uint8_t n : {0x08, 0x09, 0x10, 0x16, 0x28}) {
        FarPtr v = vector(n);
        note("vector: %02X %04X:%04X", n, v.seg, v.off);
    }
}

void show_memory() {
    for (const Block& b : blocks()) note("memory: %04X %04X %04X", b.seg, b.paras, b.owner);
}

// The text after a command word and the one blank that follows it.
std::string rest_of(const std::string& line, const char* cmd) {
    size_t at = line.find(cmd) + std::string(cmd).size();
    if (at < line.size() && line[at] == ' ') ++at;
    return line.substr(at);
}

// The runner's escapes of bytes: \\, \r, \n and \xHH (hex digits in either case).
bool unescape(const std::string& in, std::string* out) {
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            *out += in[i];
            continue;
        }
        if (++i >= in.size()) return false;
        long v = 0;
        if (in[i] == '\\')
            *out += '\\';
        else if (in[i] == 'r')
            *out += '\r';
        else if (in[i] == 'n')
            *out += '\n';
        else if (in[i] == 'x' && i + 2 < in.size() &&
                 parse_number(in.substr(i + 1, 2), 16, 0, 0xFF, &v)) {
            *out += char(v);
            i += 2;
        } else
            return false;
    }
    return true;
}

void set_indos(bool busy) {
    Regs r{};
    r.ax = 0x3400;
    seam_int(0x21, r);
    poke8(r.es, r.bx, busy ? 1 : 0);
}

// The keys of a keys line, queued as scripted input; false with *why (and nothing
// queued) for a bad line.
bool queue_keys(const std::vector<std::string>& w, std::string* why) {
    if (w.size() < 2) return *why = "keys: no key named", false;
    std::vector<Key> keys;
    for (size_t i = 1; i < w.size(); ++i) {
        Key k;
        if (!key_by_name(w[i], &k)) return *why = "keys: unknown key " + w[i], false;
        keys.push_back(k);
    }
    for (const Key& k : keys) queue_key(k);
    return true;
}

bool parse_ticks(const std::vector<std::string>& w, long* n, std::string* why) {
    if (w.size() == 2 && parse_number(w[1], 10, 0, 1000000, n)) return true;
    *why = "ticks: a number of ticks";
    return false;
}

// One command; false with *why set for a bad line.
bool run_command(const std::string& line, std::string* why) {
    std::vector<std::string> w = split(line);
    const std::string& cmd = w[0];
    if (cmd == "start") {
        std::vector<std::string> args(w.begin() + 1, w.end());
        if (!command_tail_fits(args))
            return *why = "start: the arguments make more than DOS's " +
                          std::to_string(DOS_TAIL_MAX) + " characters",
                   false;
        start_program(args);
    } else if (cmd == "keys") {
        if (!queue_keys(w, why)) return false;
        app_run();
    } else if (cmd == "app") {
        static const struct {
            const char* name;
            AppKind kind;
        } kinds[] = {{"reader", AppKind::Reader},
                     {"peeker", AppKind::Peeker},
                     {"enhanced", AppKind::Enhanced},
                     {"dos", AppKind::Dos},
                     {"none", AppKind::None}};
        AppEcho echo = AppEcho::None;
        if (w.size() == 3 && w[2] == "echo") echo = AppEcho::Bios;
        if (w.size() == 3 && w[2] == "direct") echo = AppEcho::Direct;
        if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && echo == AppEcho::None))
            return *why = "app: reader|peeker|enhanced|dos|none [echo|direct]", false;
        if (w[1] == "none" && echo != AppEcho::None)
            return *why = "app: none reads no keys, so it has none to echo", false;
        for (const auto& k : kinds)
            if (w[1] == k.name) {
                app_set(k.kind, echo);
                return true;
            }
        return *why = "app: unknown kind " + w[1], false;
    } else if (cmd == "type") {
        if (rest_of(line, "type").empty()) return *why = "type: no text", false;
        app_type(rest_of(line, "type"));
    } else if (cmd == "direct") {
        std::string text;
        if (rest_of(line, "direct").empty()) return *why = "direct: no text", false;
        if (!unescape(rest_of(line, "direct"), &text))
            return *why = "direct: \\\\, \\r, \\n or \\xHH after a backslash", false;
        app_direct(text);
    } else if (cmd == "ticks") {
        long n = 0;
        if (!parse_ticks(w, &n, why)) return false;
        app_ticks(int(n));
    } else if (cmd == "dos") {
        if (w.size() != 2 || (w[1] != "busy" && w[1] != "free"))
            return *why = "dos: busy|free", false;
        set_indos(w[1] == "busy");
    } else if (cmd == "hook") {
        long n = 0;
        if (w.size() != 2 || !parse_number(w[1], 16, 0, 0xFF, &n))
            return *why = "hook: a vector number in hex", false;
        hook_other(uint8_t(n));
    } else if (cmd == "show") {
        if (w.size() == 2 && w[1] == "vectors")
            show_vectors();
        else if (w.size() == 2 && w[1] == "memory")
            show_memory();
        else
            return *why = "show: vectors|memory", false;
    } else {
        return *why = "unknown command " + cmd, false;
    }
    return true;
}

// The script being run: its lines, one of them read ahead at times, and its output.
struct Script {
    Script(std::istream& i, std::ostream& o) : in(i), out(o) {}
    std::istream& in;
    std::ostream& out;
    int number = 0; // of the line last read
    bool holding = false;
    std::string held; // a line read ahead, run next
    int held_number = 0;
};

// The next line with a command; false at the end.
bool next_command(Script& s, std::string* line, int* number) {
    if (s.holding) {
        s.holding = false;
        *line = s.held;
        *number = s.held_number;
        return true;
    }
    for (std::string l; std::getline(s.in, l);) {
        ++s.number;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        std::vector<std::string> w = split(l);
        if (w.empty() || w[0][0] == '#') continue;
        *line = l;
        *number = s.number;
        return true;
    }
    return false;
}

// The log of what a line made happen, written out after it.
void flush(Script& s) {
    drain_serial(); // a step's speech is on the line before the next step
    s.out << render_log();
    s.out.flush();
    clear_events();
}

// A wait inside a hook call found the input used up (a keys line that ended on a
// swallowed hot key, or inside reading mode): the lines that follow carry on with it as
// the user's next actions would. Keys and ticks are given to the wait; show, dos and
// hook lines run while it waits. Any other line, a bad one or the end of the script
// ends the run, and the line read ahead runs once the hook call is abandoned.
bool feed_wait(Script& s) {
    flush(s); // the output of the line that ran out ends here
    std::string line;
    int number = 0;
    while (next_command(s, &line, &number)) {
        std::vector<std::string> w = split(line);
        std::string why;
        long ticks = 0;
        if (w[0] == "keys" && queue_keys(w, &why)) return true;
        if (w[0] == "ticks" && parse_ticks(w, &ticks, &why)) {
            queue_ticks(int(ticks));
            return true;
        }
        if ((w[0] == "show" || w[0] == "dos" || w[0] == "hook") && run_command(line, &why)) {
            flush(s);
            continue;
        }
        s.holding = true;
        s.held = line;
        s.held_number = number;
        return false;
    }
    return false;
}

} // namespace

int run_script(std::istream& in, const std::string& name, std::ostream& out, std::ostream& err) {
    Script s(in, out);
    set_input_source([&s] { return feed_wait(s); });
    int status = 0;
    std::string line;
    int number = 0;
    while (next_command(s, &line, &number)) {
        std::string why;
        bool ok = run_command(line, &why);
        flush(s);
        if (!ok) {
            err << name << ":" << number << ": " << why << "\n";
            status = 2;
            break;
        }
    }
    set_input_source({});
    return status;
}

} // namespace runner

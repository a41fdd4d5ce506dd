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

void set_indos(bool busy) {
    Regs r{};
    r.ax = 0x3400;
    seam_int(0x21, r);
    poke8(r.es, r.bx, busy ? 1 : 0);
}

// One command; false with *why set for a bad line.
bool run_command(const std::string& line, std::string* why) {
    std::vector<std::string> w = split(line);
    const std::string& cmd = w[0];
    if (cmd == "start") {
        start_program(std::vector<std::string>(w.begin() + 1, w.end()));
    } else if (cmd == "keys") {
        if (w.size() < 2) return *why = "keys: no key named", false;
        std::vector<Key> keys;
        for (size_t i = 1; i < w.size(); ++i) {
            Key k;
            if (!key_by_name(w[i], &k)) return *why = "keys: unknown key " + w[i], false;
            keys.push_back(k);
        }
        for (const Key& k : keys) queue_key(k);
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
        bool echo = w.size() == 3 && w[2] == "echo";
        if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && !echo))
            return *why = "app: reader|peeker|enhanced|dos|none [echo]", false;
        for (const auto& k : kinds)
            if (w[1] == k.name) {
                app_set(k.kind, echo);
                return true;
            }
        return *why = "app: unknown kind " + w[1], false;
    } else if (cmd == "type") {
        size_t at = line.find("type") + 4;
        if (at < line.size() && line[at] == ' ') ++at;
        app_type(line.substr(at));
    } else if (cmd == "ticks") {
        long n = 0;
        if (w.size() != 2 || !parse_number(w[1], 10, 0, 1000000, &n))
            return *why = "ticks: a number of ticks", false;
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

} // namespace

int run_script(std::istream& in, const std::string& name, std::ostream& out, std::ostream& err) {
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> w = split(line);
        if (w.empty() || w[0][0] == '#') continue;
        std::string why;
        bool ok = run_command(line, &why);
        out << render_log();
        out.flush();
        clear_events();
        if (!ok) {
            err << name << ":" << number << ": " << why << "\n";
            return 2;
        }
    }
    return 0;
}

} // namespace runner

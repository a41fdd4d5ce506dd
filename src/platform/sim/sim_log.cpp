// The event log of the simulated PC and its rendering in the scenario runner's lines.
#include "platform/sim/sim_log.h"

#include <cstdio>

namespace sim {
namespace {
std::vector<Event> g_events;
bool g_keep = true;
std::string g_synth; // the synthesizer's bytes while no log is kept
} // namespace

// The reference is to the live log: later logging can lengthen its last event in place or move the
// elements, and clear_events empties it.
const std::vector<Event>& events() {
    return g_events;
}
void clear_events() {
    g_events.clear();
    g_synth.clear();
}
// Clears both stores even when the setting does not change, so bytes from before a switch never
// mix with those after it.
void keep_log(bool on) {
    g_keep = on;
    clear_events();
}
void log_event(const Event& e) {
    if (g_keep) g_events.push_back(e);
}
// Bytes of one kind and port gather in the last event until its line ends, at CR for Synth and at
// LF for other kinds. Console bytes "A\r\nB" on one port give two events, "A\r\n" and "B". An
// event of another kind or port in between also starts a new one.
void log_bytes(Ev kind, uint8_t byte, int port) {
    if (!g_keep) {
        if (kind == Ev::Synth) g_synth.push_back(char(byte));
        return;
    }
    if (!g_events.empty()) {
        Event& last = g_events.back();
        bool ended = !last.bytes.empty() &&
                     (kind == Ev::Synth ? last.bytes.back() == '\r' : last.bytes.back() == '\n');
        if (last.kind == kind && last.b == port && !ended) {
            last.bytes.push_back(char(byte));
            return;
        }
    }
    Event e{kind, std::string(1, char(byte)), 0, port};
    g_events.push_back(e);
}

// Doubling the backslash keeps a literal "\r" in the data distinct from an escaped CR. The
// unsigned loop variable makes byte E0h come out as \xE0 rather than as a sign-extended value.
std::string escape(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\\')
            out += "\\\\";
        else if (c == 13)
            out += "\\r";
        else if (c == 10)
            out += "\\n";
        else if (c >= 32 && c <= 126)
            out += char(c);
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string render_log() {
    std::string out;
    for (const Event& e : g_events) {
        char buf[64];
        switch (e.kind) {
        case Ev::Console: out += "console: " + escape(e.bytes) + "\n"; break;
        case Ev::Synth: out += "synth: " + escape(e.bytes) + "\n"; break;
        case Ev::Note: out += e.bytes + "\n"; break;
        case Ev::Serial:
            std::snprintf(buf, sizeof buf, "serial: init %d %02X\n", e.a, unsigned(e.b));
            out += buf;
            break;
        case Ev::Tone:
            std::snprintf(buf, sizeof buf, "tone: %d %d\n", e.a, e.b);
            out += buf;
            break;
        case Ev::Exit:
            // A negative code stands for staying resident, so it is never printed as a number.
            if (e.a < 0)
                out += "exit: resident\n";
            else {
                std::snprintf(buf, sizeof buf, "exit: %d\n", e.a);
                out += buf;
            }
            break;
        }
    }
    return out;
}

static std::string joined(Ev kind) {
    std::string s;
    for (const Event& e : g_events)
        if (e.kind == kind) s += e.bytes;
    return s;
}
std::string synth_bytes() {
    return g_keep ? joined(Ev::Synth) : g_synth;
}
// Equals synth_bytes().size() in both modes, without building the joined string.
size_t synth_count() {
    if (!g_keep) return g_synth.size();
    size_t n = 0;
    for (const Event& e : g_events)
        if (e.kind == Ev::Synth) n += e.bytes.size();
    return n;
}
// Joining first lets a CR and LF held in separate events still pair up: "A\r\nB\rC" becomes
// "A\nB\rC", the lone CR staying. Empty while no log is kept.
std::string console_text() {
    std::string raw = joined(Ev::Console), text;
    for (size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) text += raw[i];
    return text;
}

} // namespace sim

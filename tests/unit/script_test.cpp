// Scripted runs of the simulated PC and its foreground application.
#include "hooks/hooks_state.h"
#include "platform/bios.h"
#include "platform/resident.h"
#include "platform/sim/sim_app.h"
#include "vestrel-sim/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ScriptRun {
    int code;
    std::string out, err;
};

ScriptRun run(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    sim::reset();
    int code = runner::run_script(in, "test.script", out, err);
    return {code, out.str(), err.str()};
}

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

std::vector<std::string> lines_starting(const std::string& s, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

int keys_waiting() {
    int head = sim::peek16(BDA_SEG, BDA_KBD_HEAD), tail = sim::peek16(BDA_SEG, BDA_KBD_TAIL);
    return (tail - head + 32) % 32 / 2;
}

const std::vector<std::string> ORIGINAL_VECTORS = {"vector: 08 F000:E020", "vector: 09 F000:E024",
                                                   "vector: 10 F000:E040", "vector: 16 F000:E058",
                                                   "vector: 28 F000:E0A0"};

TEST(Script, InstallRefuseRemoveLeavesTheMachineAsItWas) {
    ScriptRun r = run("start\nstart\nstart -r\nshow vectors\nshow memory\n");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> exits = lines_starting(r.out, "exit: ");
    EXPECT_EQ(exits, (std::vector<std::string>{"exit: resident", "exit: 0", "exit: 0"})) << r.out;
    EXPECT_TRUE(contains(r.out, "console: Vestrel installed")) << r.out;
    EXPECT_TRUE(contains(r.out, "console: Previous copy of VRL detected -- aborting.\\r\\n"));
    EXPECT_TRUE(
        contains(r.out, "console: Previous copy of VRL detected and successfully removed.\\r\\n"));
    EXPECT_EQ(lines_starting(r.out, "vector: "), ORIGINAL_VECTORS);
    EXPECT_TRUE(lines_starting(r.out, "memory: ").empty()) << r.out;
}

TEST(Script, ShowsTheInstalledCopysVectorsAndBlocks) {
    ScriptRun r = run("start\nshow vectors\nshow memory\n");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(sim::copies().size(), 1u);
    uint16_t psp = sim::copies()[0].psp;
    char seg[8];
    std::snprintf(seg, sizeof seg, "%04X", psp);
    for (const std::string& v : lines_starting(r.out, "vector: "))
        EXPECT_EQ(v.substr(11, 4), seg) << v;
    std::vector<std::string> mem = lines_starting(r.out, "memory: ");
    ASSERT_EQ(mem.size(), 2u) << r.out;
    for (const std::string& m : mem) EXPECT_EQ(m.substr(18), seg) << "owned by the copy";
    EXPECT_EQ(mem[1].substr(8, 4), seg) << "the program block";
}

// The calls as runs of one function: "01*1001 00" is 1001 calls of 01h, then one of 00h.
std::string call_runs(const std::vector<uint8_t>& calls) {
    std::string out;
    for (size_t i = 0; i < calls.size();) {
        size_t j = i;
        while (j < calls.size() && calls[j] == calls[i]) ++j;
        char buf[24];
        std::snprintf(buf, sizeof buf, j - i > 1 ? "%s%02X*%zu" : "%s%02X", out.empty() ? "" : " ",
                      calls[i], j - i);
        out += buf;
        i = j;
    }
    return out;
}

// What each kind of application asks the BIOS keyboard services, seen from a program
// hooked on 16h; and what it writes with echo. A polling application peeks on and on
// between two keys, until the keyboard model lets the next one come; none of them waits
// for keys that will not come.
TEST(Script, ApplicationsReadKeysTheirOwnWay) {
    const std::string peeks = std::to_string(sim::SPIN_PEEKS);
    struct Case {
        const char* app;
        std::string calls; // AH of each INT 16h, for two keys
        const char* screen;
        int left_in_buffer;
    } cases[] = {
        {"reader echo", "00*2", "ab", 0},
        {"reader", "00*2", "", 0},
        {"peeker echo", "01*" + peeks + " 00 01*" + peeks + " 00", "ab", 0},
        {"enhanced echo", "11*" + peeks + " 10 11*" + peeks + " 10", "ab", 0},
        {"none", "", "", 2},
    };
    for (const Case& c : cases) {
        std::istringstream in(std::string("app ") + c.app + "\n");
        std::ostringstream out, err;
        sim::reset();
        ASSERT_EQ(runner::run_script(in, "t", out, err), 0) << err.str();
        std::vector<uint8_t> calls;
        FarPtr bios = sim::vector(0x16);
        sim::place_code({0x0000, 0x7000}, [&calls, bios](Regs& r) {
            calls.push_back(hi(r.ax));
            sim::run_target(bios, r);
        });
        sim::set_vector_raw(0x16, {0x0000, 0x7000});
        sim::Key a, b;
        ASSERT_TRUE(sim::key_by_name("a", &a) && sim::key_by_name("b", &b));
        sim::queue_key(a);
        sim::queue_key(b);
        sim::app_run();
        EXPECT_EQ(call_runs(calls), c.calls) << c.app;
        std::string want = c.screen;
        want.resize(2, ' ');
        EXPECT_EQ(sim::video_row_text(0).substr(0, 2), want) << c.app;
        EXPECT_EQ(keys_waiting(), c.left_in_buffer) << c.app;
    }
}

// A key that arrives while the BIOS answers a peek (it enables interrupts before it
// looks) still reaches the hook first: a polling application never sees a hot key, and
// its next read is not swallowed.
TEST(Script, APeekNeverReportsAHotKey) {
    for (const char* app : {"peeker echo", "enhanced echo"}) {
        std::istringstream in(std::string("start\napp ") + app + "\n");
        std::ostringstream out, err;
        sim::reset();
        ASSERT_EQ(runner::run_script(in, "t", out, err), 0) << err.str();
        std::vector<uint16_t> seen;
        FarPtr hook = sim::vector(0x16);
        sim::place_code({0x0000, 0x7000}, [&seen, hook](Regs& r) {
            uint8_t fn = hi(r.ax);
            sim::run_target(hook, r);
            if ((fn & 0xEF) == 0x01 && !(r.flags & FLAG_ZF)) seen.push_back(r.ax);
        });
        sim::set_vector_raw(0x16, {0x0000, 0x7000});
        sim::Key a, b, alt_l;
        ASSERT_TRUE(sim::key_by_name("a", &a) && sim::key_by_name("b", &b) &&
                    sim::key_by_name("alt+l", &alt_l));
        for (const sim::Key& k : {alt_l, a, alt_l, b}) sim::queue_key(k);
        sim::clear_events();
        sim::app_run();
        EXPECT_EQ(seen, (std::vector<uint16_t>{0x1E61, 0x3062})) << app;
        EXPECT_EQ(sim::video_row_text(0).substr(0, 3), "ab ") << app;
        std::string said = sim::synth_bytes();
        EXPECT_EQ(std::count(said.begin(), said.end(), 'a'), 2) << app << ": echoed, then read";
    }
}

TEST(Script, TypeTicksAndTheInDosFlag) {
    ScriptRun r = run("type Hello, world\nticks 5\ndos busy\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(sim::video_row_text(0).substr(0, 13), "Hello, world ");
    int row = 0, col = 0;
    sim::video_cursor(&row, &col);
    EXPECT_EQ(col, 12);
    EXPECT_EQ(sim::peek16(BDA_SEG, BDA_TICKS), 5);
    EXPECT_EQ(sim::peek8(0x0070, 0x0100), 1) << "the byte DOS function 34h names";
    r = run("dos busy\ndos free\n");
    EXPECT_EQ(sim::peek8(0x0070, 0x0100), 0);
}

// Another resident program on top of 16h: its block appears, the vector names it, the
// keys still reach the BIOS through it, and the copy below is found in memory but
// cannot be removed.
TEST(Script, AnotherProgramHookedOnTop) {
    ScriptRun r =
        run("start\nhook 16\nshow vectors\nshow memory\napp reader echo\nkeys x y\nstart -r\n");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> mem = lines_starting(r.out, "memory: ");
    ASSERT_EQ(mem.size(), 3u) << r.out;
    std::string other = mem[2].substr(8, 4);
    EXPECT_EQ(mem[2], "memory: " + other + " 0010 " + other);
    EXPECT_TRUE(contains(r.out, "vector: 16 " + other + ":0000\n")) << r.out;
    EXPECT_EQ(sim::video_row_text(0).substr(0, 3), "xy ");
    EXPECT_TRUE(contains(
        r.out, "console: Previous copy of VRL detected but it can't be removed -- aborting.\\r\\n"))
        << r.out;
}

// A key wait inside the copy's keyboard hook (after the swallowed Alt+L) that no line
// feeds is abandoned as its return would leave it: later reads are not dismissed as a
// fifth nested entry, and the stack is the system's again.
TEST(Script, ReadsThatRunOutInsideAHookGiveTheirSliceBack) {
    ScriptRun r = run("start\napp reader echo\nkeys a alt+l\ntype x\nkeys b\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "note: the input ran out inside a hook call")) << r.out;
    EXPECT_EQ(sim::video_row_text(0).substr(0, 4), "axb ");
    sim::enter_copy(sim::copies()[0].psp);
    const HookBlock& kbd = vr().hooks.blocks[KBD_HOOK];
    EXPECT_EQ(kbd.nesting, 0);
    EXPECT_EQ(kbd.stack_top, kbd.stack_base.off);
    EXPECT_TRUE(far_equal(sim::stack_pointer(), {0x1000, 0x0700}));
}

// A line read ahead for a wait inside a hook call that it cannot feed runs after the
// call is abandoned, with its own line number when it is bad.
TEST(Script, ALineThatCannotFeedAWaitRunsAfterIt) {
    ScriptRun r = run("start\napp reader\nkeys alt+l\n\n# c\nkeys nosuchkey\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "test.script:6: keys: unknown key nosuchkey\n");
    EXPECT_TRUE(contains(r.out, "note: the input ran out inside a hook call")) << r.out;
    EXPECT_EQ(sim::stack_limit(), 0) << "the abandoned handler's limit is gone with it";
    r = run("start\napp reader echo\nkeys alt+l\ntype T\nkeys u\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(sim::video_row_text(0).substr(0, 3), "Tu ") << "typed once the wait was left";
}

TEST(Script, ABadLineStopsTheRunNamingIt) {
    struct Case {
        std::string script;
        const char* message;
    } cases[] = {
        {"show vectors\n\n# comment\nfly away\nstart\n", "test.script:4: unknown command fly"},
        {"keys a nosuchkey\n", "test.script:1: keys: unknown key nosuchkey"},
        {"app reader loud\n", "test.script:1: app: reader|peeker|enhanced|dos|none [echo|direct]"},
        {"ticks many\n", "test.script:1: ticks: a number of ticks"},
        {"hook 100\n", "test.script:1: hook: a vector number in hex"},
        {"dos asleep\n", "test.script:1: dos: busy|free"},
        {"show time\n", "test.script:1: show: vectors|memory"},
        {"type\n", "test.script:1: type: no text"},
        {"direct\n", "test.script:1: direct: no text"},
        {"app none echo\n", "test.script:1: app: none reads no keys, so it has none to echo"},
        {"start -b " + std::string(123, 'x') + "\n",
         "test.script:1: start: the arguments make more than DOS's 126 characters"},
    };
    for (const Case& c : cases) {
        ScriptRun r = run(c.script);
        EXPECT_EQ(r.code, 2) << c.script;
        EXPECT_EQ(r.err, std::string(c.message) + "\n");
        EXPECT_FALSE(contains(r.out, "exit: ")) << "nothing after the bad line runs";
    }
}

} // namespace

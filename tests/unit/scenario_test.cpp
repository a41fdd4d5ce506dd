// Whole user scenarios: each script of tests/scenarios runs through vestrel-sim --script
// and says in its own comments what must be heard, in order.
//   #@ OPTION...   options for vestrel-sim (paths relative to the scenario folder)
//   #> TEXT        the next output line to come starts with TEXT (lines in between
//                  are free)
//   #- TEXT        no output line starting with TEXT comes between the last #> line
//                  and the next one (or the end)
//   #! TEXT        no output line at all starts with TEXT
// Every run uses the repository's DEFAULT.VRL.
#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(VESTREL_SIM_PATH) && defined(VESTREL_SOURCE_DIR)

namespace {

const std::string SCENARIOS = std::string(VESTREL_SOURCE_DIR) + "/tests/scenarios";

struct Expect {
    char kind; // '>' comes next, '-' not before the next '>', '!' never
    std::string text;
    int line;
};

struct Scenario {
    std::string options;
    std::vector<Expect> expects;
};

Scenario parse(const std::string& path) {
    Scenario s;
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (line.rfind("#@ ", 0) == 0) {
            std::istringstream words(line.substr(3));
            for (std::string w; words >> w;) {
                bool file = w[0] != '-' && std::ifstream(SCENARIOS + "/" + w).good();
                s.options += " '" + (file ? SCENARIOS + "/" + w : w) + "'";
            }
        } else if (line.size() > 3 && line[0] == '#' && line[2] == ' ' &&
                   (line[1] == '>' || line[1] == '-' || line[1] == '!')) {
            s.expects.push_back({line[1], line.substr(3), n});
        }
    }
    return s;
}

bool run(const std::string& command, std::vector<std::string>* lines) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    std::string out;
    char buf[4096];
    for (size_t got; (got = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, got);
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines->push_back(line);
    return pclose(p) == 0;
}

bool starts(const std::string& line, const std::string& text) {
    return line.compare(0, text.size(), text) == 0;
}

std::string heard_banned(const std::vector<std::string>& out, size_t from, size_t to,
                         const std::vector<const Expect*>& banned) {
    for (size_t i = from; i < to; ++i)
        for (const Expect* b : banned)
            if (starts(out[i], b->text))
                return "line " + std::to_string(b->line) + ": heard: " + out[i];
    return "";
}

// Checks the expectations against the output; the first one not met, or empty.
std::string check(const Scenario& s, const std::vector<std::string>& out) {
    std::vector<const Expect*> never, banned;
    for (const Expect& e : s.expects)
        if (e.kind == '!') never.push_back(&e);
    std::string why = heard_banned(out, 0, out.size(), never);
    size_t at = 0; // the first output line not yet passed
    for (const Expect& e : s.expects) {
        if (!why.empty()) return why;
        if (e.kind == '-') banned.push_back(&e);
        if (e.kind != '>') continue;
        size_t found = at;
        while (found < out.size() && !starts(out[found], e.text)) ++found;
        if (found == out.size())
            return "line " + std::to_string(e.line) + ": not heard (in order): " + e.text;
        why = heard_banned(out, at, found, banned);
        banned.clear();
        at = found + 1;
    }
    return why.empty() ? heard_banned(out, at, out.size(), banned) : why;
}

std::vector<std::string> scenario_files() {
    std::vector<std::string> names;
    if (DIR* d = opendir(SCENARIOS.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 7 && n.compare(n.size() - 7, 7, ".script") == 0) names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

} // namespace

TEST(Scenario, EveryScriptIsHeardAsItSays) {
    std::vector<std::string> names = scenario_files();
    ASSERT_FALSE(names.empty()) << SCENARIOS;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Scenario s = parse(SCENARIOS + "/" + name);
        EXPECT_FALSE(s.expects.empty()) << "a scenario says what must be heard";
        std::vector<std::string> out;
        std::string command = std::string("'") + VESTREL_SIM_PATH + "' --dir '" +
                              VESTREL_SOURCE_DIR + "'" + s.options + " --script '" + SCENARIOS +
                              "/" + name + "'";
        ASSERT_TRUE(run(command, &out)) << command;
        std::string log;
        for (const std::string& l : out) log += l + "\n";
        EXPECT_EQ(check(s, out), "") << log;
    }
}

// The checker itself: order, lines in between, and lines that must not come.
TEST(Scenario, ExpectationsFollowTheOrderOfTheOutput) {
    Scenario s;
    s.expects = {{'>', "synth: a", 1}, {'-', "synth: x", 2}, {'>', "synth: b", 3}};
    EXPECT_EQ(check(s, {"synth: a\\r", "tone: 1 2", "synth: b\\r"}), "");
    EXPECT_NE(check(s, {"synth: b\\r", "synth: a\\r"}), "");
    EXPECT_NE(check(s, {"synth: a\\r", "synth: x\\r", "synth: b\\r"}), "");
    EXPECT_EQ(check(s, {"synth: x\\r", "synth: a\\r", "synth: b\\r", "synth: x\\r"}), "");
    s.expects.push_back({'-', "synth: x", 4});
    EXPECT_NE(check(s, {"synth: a\\r", "synth: b\\r", "synth: x\\r"}), "");
    s.expects = {{'!', "note:", 1}, {'>', "synth: a", 2}};
    EXPECT_EQ(check(s, {"synth: a\\r"}), "");
    EXPECT_NE(check(s, {"synth: a\\r", "note: x"}), "");
}

#endif

// Whole user scenarios: each script of tests/scenarios runs through vestrel-sim --script
// in the scenario folder and says in its own comments what must happen, in order.
//   #@ OPTION...    options for vestrel-sim (file names relative to the scenario
//                   folder); "..." keeps blanks inside one option
//   #+ FILE         FILE of the scenario folder is put in the simulated current
//                   directory, a fresh folder for each run that holds DEFAULT.VRL
//   #> TEXT         the next output line to come starts with TEXT (lines in between
//                   are free)
//   #= TEXT         the output line right after the last one matched starts with TEXT
//   #- TEXT         no output line starting with TEXT comes between the last #> or #=
//                   line and the next one (or the end)
//   #! TEXT         no output line at all starts with TEXT
//   #$              no output line comes after the last one matched
//   #? STATUS       the runner's exit status (0 unless told)
//   #E TEXT         a line of the error output starts with TEXT, in the order of the #E
//                   lines (without any #E line the error output must be empty)
//   #% FILE BYTES   after the run the simulated current directory holds FILE, BYTES long
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#if defined(VESTREL_SIM_PATH) && defined(VESTREL_SOURCE_DIR)

namespace {

const std::string SCENARIOS = std::string(VESTREL_SOURCE_DIR) + "/tests/scenarios";

struct Expect {
    char kind; // '>' comes next, '=' right next, '-' not before the next match, '!' never,
               // '$' nothing after
    std::string text;
    int line;
};

struct Scenario {
    std::vector<std::string> options;
    std::vector<std::string> files; // put in the current directory
    std::vector<Expect> expects, errors;
    int status = 0;
    std::vector<std::pair<std::string, long>> sizes; // of files after the run
};

// The words of an option line; a double-quoted run of words is one.
std::vector<std::string> option_words(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        size_t end;
        if (text[i] == '"') {
            end = text.find('"', i + 1);
            if (end == std::string::npos) end = text.size();
            words.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            end = text.find(' ', i);
            if (end == std::string::npos) end = text.size();
            words.push_back(text.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

Scenario parse(const std::string& path) {
    Scenario s;
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (line.size() < 2 || line[0] != '#') continue;
        const char kind = line[1];
        const std::string text = line.size() > 3 ? line.substr(3) : "";
        if (line.size() > 2 && line[2] != ' ') continue;
        switch (kind) {
        case '@':
            for (const std::string& w : option_words(text)) s.options.push_back(w);
            break;
        case '+': s.files.push_back(text); break;
        case '?': s.status = std::atoi(text.c_str()); break;
        case 'E': s.errors.push_back({'>', text, n}); break;
        case '%': {
            std::istringstream words(text);
            std::string name;
            long bytes = -1;
            words >> name >> bytes;
            s.sizes.push_back({name, bytes});
            break;
        }
        case '$': s.expects.push_back({'$', "", n}); break;
        case '>':
        case '=':
        case '-':
        case '!':
            if (!text.empty()) s.expects.push_back({kind, text, n});
            break;
        default: break;
        }
    }
    return s;
}

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool copy_file(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return bool(out);
}

// The runner's exit status, its output and its error output.
int run(const std::string& command, const std::string& err_path, std::vector<std::string>* out,
        std::vector<std::string>* err) {
    FILE* p = popen((command + " 2>" + quoted(err_path)).c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    for (size_t got; (got = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, got);
    int status = pclose(p);
    *out = lines_of(text);
    *err = lines_of(read_all(err_path));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool starts(const std::string& line, const std::string& text) {
    return line.compare(0, text.size(), text) == 0;
}

std::string at_line(const Expect& e) {
    return "line " + std::to_string(e.line) + ": ";
}

std::string heard_banned(const std::vector<std::string>& out, size_t from, size_t to,
                         const std::vector<const Expect*>& banned) {
    for (size_t i = from; i < to; ++i)
        for (const Expect* b : banned)
            if (starts(out[i], b->text)) return at_line(*b) + "heard: " + out[i];
    return "";
}

// Checks the expectations against the output; the first one not met, or empty.
std::string check(const std::vector<Expect>& expects, const std::vector<std::string>& out) {
    std::vector<const Expect*> never, banned;
    for (const Expect& e : expects)
        if (e.kind == '!') never.push_back(&e);
    std::string why = heard_banned(out, 0, out.size(), never);
    size_t at = 0; // the first output line not yet passed
    for (const Expect& e : expects) {
        if (!why.empty()) return why;
        if (e.kind == '-') banned.push_back(&e);
        if (e.kind == '$' && at < out.size()) return at_line(e) + "heard after the end: " + out[at];
        if (e.kind == '=' && (at == out.size() || !starts(out[at], e.text)))
            return at_line(e) + "not heard right after: " + e.text +
                   (at < out.size() ? " (heard: " + out[at] + ")" : "");
        if (e.kind != '>' && e.kind != '=') continue;
        size_t found = at;
        while (found < out.size() && !starts(out[found], e.text)) ++found;
        if (found == out.size()) return at_line(e) + "not heard (in order): " + e.text;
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

long file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

} // namespace

TEST(Scenario, EveryScriptRunsAsItSays) {
    std::vector<std::string> names = scenario_files();
    ASSERT_FALSE(names.empty()) << SCENARIOS;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Scenario s = parse(SCENARIOS + "/" + name);
        EXPECT_FALSE(s.expects.empty() && s.errors.empty()) << "a scenario says what must happen";
        char base[] = "/tmp/vestrel-scenario-XXXXXX";
        ASSERT_NE(mkdtemp(base), nullptr);
        const std::string dir = std::string(base) + "/c";
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        ASSERT_TRUE(
            copy_file(std::string(VESTREL_SOURCE_DIR) + "/DEFAULT.VRL", dir + "/DEFAULT.VRL"));
        for (const std::string& f : s.files)
            ASSERT_TRUE(copy_file(SCENARIOS + "/" + f, dir + "/" + f)) << f;
        // Appended piece by piece: g++ 12 at -O3 takes a text put in front of a
        // temporary string for an overlapping copy (-Wrestrict).
        std::string command = "cd ";
        command.append(quoted(SCENARIOS)).append(" && ").append(quoted(VESTREL_SIM_PATH));
        command.append(" --dir ").append(quoted(dir));
        for (const std::string& o : s.options) command.append(" ").append(quoted(o));
        command.append(" --script ").append(quoted(name));
        std::vector<std::string> out, err;
        int status = run(command, std::string(base) + "/stderr", &out, &err);
        std::string log;
        for (const std::string& l : out) log += l + "\n";
        for (const std::string& l : err) log += "error output: " + l + "\n";
        EXPECT_EQ(status, s.status) << command << "\n" << log;
        EXPECT_EQ(check(s.expects, out), "") << log;
        if (s.errors.empty())
            EXPECT_TRUE(err.empty()) << log;
        else
            EXPECT_EQ(check(s.errors, err), "") << log;
        for (const auto& [file, bytes] : s.sizes)
            EXPECT_EQ(file_size(dir + "/" + file), bytes) << file;
        std::system(("rm -rf " + quoted(base)).c_str());
    }
}

// What the runner cannot run is refused before anything runs: a usage error, status 2.
TEST(Scenario, TheRunnerRefusesWhatItCannotRun) {
    char base[] = "/tmp/vestrel-refused-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string dir = base;
    struct Case {
        std::string args, reason;
    } cases[] = {
        {"--script " + quoted(dir), dir + ": is a directory"},
        {"--dir " + quoted(dir + "/missing"), "no such folder"},
        {"-- " + std::string(126, 'x'), "more than DOS's 126 characters"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out, err;
        std::string command = quoted(VESTREL_SIM_PATH);
        command.append(" ").append(c.args);
        EXPECT_EQ(run(command, dir + "/stderr", &out, &err), 2) << c.args;
        ASSERT_FALSE(err.empty()) << c.args;
        EXPECT_NE(err[0].find(c.reason), std::string::npos) << c.args << ": " << err[0];
        EXPECT_TRUE(out.empty()) << c.args;
    }
    std::system(("rm -rf " + quoted(dir)).c_str());
}

// The checker itself: order, lines right after, lines in between, lines that must not
// come, the end.
TEST(Scenario, ExpectationsFollowTheOrderOfTheOutput) {
    std::vector<Expect> e = {{'>', "synth: a", 1}, {'-', "synth: x", 2}, {'>', "synth: b", 3}};
    EXPECT_EQ(check(e, {"synth: a\\r", "tone: 1 2", "synth: b\\r"}), "");
    EXPECT_NE(check(e, {"synth: b\\r", "synth: a\\r"}), "");
    EXPECT_NE(check(e, {"synth: a\\r", "synth: x\\r", "synth: b\\r"}), "");
    EXPECT_EQ(check(e, {"synth: x\\r", "synth: a\\r", "synth: b\\r", "synth: x\\r"}), "");
    e.push_back({'-', "synth: x", 4});
    EXPECT_NE(check(e, {"synth: a\\r", "synth: b\\r", "synth: x\\r"}), "");
    e = {{'!', "note:", 1}, {'>', "synth: a", 2}};
    EXPECT_EQ(check(e, {"synth: a\\r"}), "");
    EXPECT_NE(check(e, {"synth: a\\r", "note: x"}), "");
    e = {{'=', "exit: 0", 1}, {'=', "synth: a", 2}, {'$', "", 3}};
    EXPECT_EQ(check(e, {"exit: 0", "synth: a\\r"}), "");
    EXPECT_NE(check(e, {"exit: 0", "tone: 1 2", "synth: a\\r"}), "") << "not right after";
    EXPECT_NE(check(e, {"note: x", "exit: 0", "synth: a\\r"}), "") << "the first line";
    EXPECT_NE(check(e, {"exit: 0", "synth: a\\r", "tone: 1 2"}), "") << "after the end";
    EXPECT_NE(check(e, {"exit: 0"}), "");
}

TEST(Scenario, OptionsKeepQuotedBlanksAndDirectivesAreRead) {
    EXPECT_EQ(option_words(" --keys \"l enter\" --reading  --cursor 1,6"),
              (std::vector<std::string>{"--keys", "l enter", "--reading", "--cursor", "1,6"}));
    char path[] = "/tmp/vestrel-directives-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::ofstream(path) << "#@ --dialogue\n#+ quiet.set\n#? 2\n#E vestrel-sim: x\n"
                           "#% myset 116\n#= synth: a\n#$\n#>no space\n";
    Scenario s = parse(path);
    std::remove(path);
    EXPECT_EQ(s.options, std::vector<std::string>{"--dialogue"});
    EXPECT_EQ(s.files, std::vector<std::string>{"quiet.set"});
    EXPECT_EQ(s.status, 2);
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.errors[0].text, "vestrel-sim: x");
    ASSERT_EQ(s.sizes.size(), 1u);
    EXPECT_EQ(s.sizes[0], (std::pair<std::string, long>{"myset", 116}));
    ASSERT_EQ(s.expects.size(), 2u) << "a # line without a blank after its mark is a comment";
    EXPECT_EQ(s.expects[0].kind, '=');
    EXPECT_EQ(s.expects[1].kind, '$');
}

#endif

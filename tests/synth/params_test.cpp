// The bundled parameter files: each loads into exactly eight lines, its cut-off and phrase-end
// lines hold the device's bytes, its item lists fit the reader's read positions, and line 0 runs
// from slow to fast.
#include "protocol.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace vsynth {
namespace {

const std::string PARAMS = VSYNTH_PARAMS_DIR;

// Lines as the reader loads them: split at line feeds, a CR-LF pair read as one line feed.
std::vector<std::string> load_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (bytes[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += bytes[i];
        }
    }
    if (!line.empty()) lines.push_back(line); // a last line without its line feed
    return lines;
}

// A backslash and the three characters after it are one byte.
std::string decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            int v = 100 * (text[i + 1] - 48) + 10 * (text[i + 2] - 48) + (text[i + 3] - 48);
            out += static_cast<char>(((v % 256) + 256) % 256);
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Items of a list line, split at commas that are not inside an escape.
std::vector<std::string> items(const std::string& line) {
    std::vector<std::string> list(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            list.back() += line.substr(i, 4);
            i += 3;
        } else if (line[i] == ',') {
            list.emplace_back();
        } else {
            list.back() += line[i];
        }
    }
    return list;
}

TEST(ParamsLoader, FollowsTheFileFormat) {
    EXPECT_EQ(load_lines("a\r\nb\n\r\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(decode("\\001s\\044\\300\\092x"), std::string("\x01s,,\\x"));
    EXPECT_EQ(items("\\0010s,\\044,,x"), (std::vector<std::string>{"\\0010s", "\\044", "", "x"}));
}

// The speed a decoded rate item asks for, larger meaning faster; nullopt when it is no rate item.
using RateOf = std::function<std::optional<long>(const std::string&)>;

// prefix, then a number in the given base, then suffix.
RateOf number_between(std::string prefix, std::string suffix, int base = 10, int direction = 1) {
    return [=](const std::string& item) -> std::optional<long> {
        if (item.size() <= prefix.size() + suffix.size() ||
            item.compare(0, prefix.size(), prefix) != 0 ||
            item.compare(item.size() - suffix.size(), suffix.size(), suffix) != 0)
            return std::nullopt;
        std::string digits =
            item.substr(prefix.size(), item.size() - prefix.size() - suffix.size());
        std::size_t used = 0;
        long v = std::stol(digits, &used, base);
        if (used != digits.size()) return std::nullopt;
        return direction * v;
    };
}

RateOf one_of(std::string prefix, std::string order) {
    return [=](const std::string& item) -> std::optional<long> {
        if (item.size() != prefix.size() + 1 || item.compare(0, prefix.size(), prefix) != 0)
            return std::nullopt;
        std::size_t at = order.find(item.back());
        if (at == std::string::npos) return std::nullopt;
        return static_cast<long>(at);
    };
}

struct Device {
    const char* file;
    const char* device;
    std::string stop, speak;
    RateOf rate;
};

const std::vector<Device>& devices() {
    static const std::vector<Device> list = {
        {"DTLT.VRL", "DoubleTalk LT / LiteTalk", "\x18", "\r", number_between("\x01", "s")},
        {"DECTALK.VRL", "DECtalk Express", "\x03", "\x0b", number_between("[:ra ", "] ")},
        {"APOLLO.VRL", "Apollo II", "\x18", "\r", number_between("@W", "")},
        {"BNS.VRL", "Braille 'n Speak", "\x18", "\r", number_between("\x05", "E")},
        {"TRANSPRT.VRL", "Transport", "\x18", "\r", number_between("\x05R", "")},
        {"SPEAKOUT.VRL", "Speak Out", "\x18", "\r", number_between("\x05R", "")},
        {"ACCENT.VRL", "Accent SA", "\x18", "\r", one_of("\x1bR", "0123456789abcdefgh")},
        {"AUDAPTER.VRL", "Audapter", "\x18", "\r", number_between("\x05[r", "]", 10, -1)},
    };
    return list;
}

std::vector<std::string> load(const std::string& name) {
    return load_lines(test::read_file(PARAMS + "/" + name));
}

TEST(Params, EveryFileInTheFolderIsADeviceHere) {
    std::vector<std::string> names;
    if (DIR* d = opendir(PARAMS.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> known;
    for (const Device& d : devices()) known.push_back(d.file);
    std::sort(known.begin(), known.end());
    EXPECT_EQ(names, known);
}

TEST(Params, EachFileIsEightLinesWithTheDevicesBytes) {
    for (const Device& d : devices()) {
        SCOPED_TRACE(d.file);
        const std::string bytes = test::read_file(PARAMS + "/" + d.file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), '\n') << "the last line ends with its line feed";
        std::vector<std::string> lines = load_lines(bytes);
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(decode(lines[5]), d.stop) << "cut-off line";
        EXPECT_EQ(decode(lines[7]), d.speak) << "end-of-phrase line";
        for (std::size_t n = 0; n < lines.size(); ++n) {
            // Plain text: every control byte is written as an escape.
            for (char c : lines[n]) EXPECT_TRUE(c >= 32 && c < 127) << "line " << n;
            if (n <= 4) {
                EXPECT_LE(lines[n].size(), 127u) << "read positions reach 127 only, line " << n;
                if (lines[n].empty()) continue;
                for (const std::string& item : items(lines[n]))
                    EXPECT_FALSE(item.empty()) << "line " << n;
            }
        }
    }
}

TEST(Params, RatesRunFromSlowToFast) {
    for (const Device& d : devices()) {
        SCOPED_TRACE(d.file);
        std::vector<std::string> lines = load(d.file);
        ASSERT_EQ(lines.size(), 8u);
        std::vector<std::string> rates = items(lines[0]);
        ASSERT_GE(rates.size(), 5u);
        std::optional<long> last;
        for (const std::string& item : rates) {
            std::optional<long> speed = d.rate(decode(item));
            ASSERT_TRUE(speed) << "not a rate command: " << item;
            if (last) {
                EXPECT_GT(*speed, *last) << item;
            }
            last = speed;
        }
    }
}

std::vector<Event> run(const std::string& bytes) {
    ProtocolParser p;
    std::vector<Event> out;
    p.feed(bytes, out);
    return out;
}

// A DoubleTalk LT file must drive vestrel-synth itself: every item a command of the right setting.
void check_drives_vestrel_synth(const std::vector<std::string>& lines) {
    ASSERT_EQ(lines.size(), 8u);
    for (int n = 0; n < 5; ++n) {
        if (lines[n].empty()) continue;
        int last = -1;
        for (const std::string& item : items(lines[n])) {
            std::vector<Event> ev = run(decode(item));
            ASSERT_EQ(ev.size(), 1u) << item;
            EXPECT_EQ(ev[0].kind, Event::set) << item;
            if (n == 0) {
                EXPECT_EQ(ev[0].setting, Setting::rate) << item;
                EXPECT_GT(ev[0].value, last) << item;
                last = ev[0].value;
            }
        }
    }
    std::vector<Event> stop = run(decode(lines[5]));
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].kind, Event::stop);
    std::string end = lines[7].empty() ? "\r" : decode(lines[7]);
    EXPECT_EQ(run("word" + end), std::vector<Event>{Event::make_phrase("word")});
}

TEST(Params, DoubleTalkFileDrivesVestrelSynth) {
    std::vector<std::string> lines = load("DTLT.VRL");
    check_drives_vestrel_synth(lines);
    // Its lists in the usual order: voice, pitch, volume, tone.
    const Setting roles[4] = {Setting::voice, Setting::pitch, Setting::volume, Setting::tone};
    for (int n = 1; n <= 4; ++n)
        for (const std::string& item : items(lines[n]))
            EXPECT_EQ(run(decode(item)).at(0).setting, roles[n - 1]);
}

TEST(Params, BundledDefaultFileDrivesVestrelSynth) {
    const std::string bytes = test::read_file(PARAMS + "/../DEFAULT.VRL");
    if (bytes.empty()) GTEST_SKIP() << "no DEFAULT.VRL at the top of the tree yet";
    check_drives_vestrel_synth(load_lines(bytes));
}

} // namespace
} // namespace vsynth

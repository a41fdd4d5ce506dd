// The bundled parameter files, loaded by Vestrel's own loader: each is eight lines, its cut-off
// and phrase-end lines send the device's bytes, its item lists fit the reader's read positions
// and every item is reached, and line 0 runs from slow to fast.
#include "protocol.h"
#include "test_util.h"

#include "platform/resident.h"
#include "platform/sim/sim.h"
#include "speech/synth.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>

namespace vsynth {
namespace {

const std::string PARAMS = VSYNTH_PARAMS_DIR;

// A parameter file as Vestrel itself loads it: on the simulated PC of the host tests, through
// the reader's own loader, and read back through what the reader sends for each line.
class Loaded {
  public:
    explicit Loaded(const std::string& path) {
        const std::string bytes = test::read_file(path);
        {
            std::ofstream out(dir_.path() + "/DEFAULT.VRL", std::ios::binary);
            out << bytes;
        }
        sim::Config config;
        config.dir = dir_.path();
        sim::reset(config);
        ok_ = !bytes.empty() && sim::load_program() != 0;
        sim::clear_events();
        load_param_file();
        console_ = sim::console_text();
    }
    ~Loaded() { std::remove((dir_.path() + "/DEFAULT.VRL").c_str()); }
    bool ok() const { return ok_; }
    // What the loader printed; nothing when it found the file.
    const std::string& console() const { return console_; }
    // Line n as loaded, up to its line feed.
    std::string text(int n) const {
        int len;
        const char* l = param_line(n, &len);
        return std::string(l, size_t(len));
    }
    // The bytes the reader sends for line n.
    static std::string bytes(int n) {
        return sent([n] { send_param_line(n); });
    }
    static std::string phrase_end_bytes() { return sent(phrase_end); }
    // The items of list line n, each as sent, in the order the reader steps through them.
    static std::vector<std::string> items(int n) {
        std::vector<std::string> list;
        vr().speech.voice_index[n] = 0;
        for (int guard = 0; guard < 200; ++guard) {
            const int before = vr().speech.voice_index[n];
            std::string item = sent([n] { voice_next(n, false); });
            if (item.empty() || (guard > 0 && vr().speech.voice_index[n] == before)) break;
            list.push_back(item);
        }
        return list;
    }

  private:
    template <class F> static std::string sent(F f) {
        sim::clear_events();
        f();
        return sim::synth_bytes();
    }
    test::TempDir dir_;
    bool ok_ = false;
    std::string console_;
};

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
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 8) << "eight lines, no more";
        Loaded f(PARAMS + "/" + d.file);
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(f.console(), "") << "the reader found and loaded it";
        EXPECT_EQ(Loaded::bytes(5), d.stop) << "cut-off line";
        EXPECT_EQ(Loaded::phrase_end_bytes(), d.speak) << "end-of-phrase line";
        for (int n = 0; n < PARAM_LINE_COUNT; ++n) {
            // Plain text: every control byte is written as an escape.
            for (char c : f.text(n)) EXPECT_TRUE(c >= 32 && c < 127) << "line " << n;
            if (n > 4) continue;
            EXPECT_LE(f.text(n).size(), 127u) << "read positions reach 127 only, line " << n;
            if (f.text(n).empty()) continue;
            const std::vector<std::string> items = Loaded::items(n);
            const std::string text = f.text(n);
            EXPECT_EQ(std::count(text.begin(), text.end(), ',') + 1,
                      static_cast<std::ptrdiff_t>(items.size()))
                << "every item of line " << n << " is reached, none is empty";
        }
    }
}

TEST(Params, RatesRunFromSlowToFast) {
    for (const Device& d : devices()) {
        SCOPED_TRACE(d.file);
        Loaded f(PARAMS + "/" + d.file);
        ASSERT_TRUE(f.ok());
        std::vector<std::string> rates = Loaded::items(0);
        ASSERT_GE(rates.size(), 5u);
        std::optional<long> last;
        for (const std::string& item : rates) {
            std::optional<long> speed = d.rate(item);
            ASSERT_TRUE(speed) << "not a rate command: " << sim::escape(item);
            if (last) {
                EXPECT_GT(*speed, *last) << sim::escape(item);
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
void check_drives_vestrel_synth(const std::string& path) {
    Loaded f(path);
    ASSERT_TRUE(f.ok());
    ASSERT_EQ(f.console(), "");
    const Setting roles[5] = {Setting::rate, Setting::voice, Setting::pitch, Setting::volume,
                              Setting::tone};
    for (int n = 0; n < 5; ++n) {
        if (f.text(n).empty()) continue;
        int last = -1;
        for (const std::string& item : Loaded::items(n)) {
            std::vector<Event> ev = run(item);
            ASSERT_EQ(ev.size(), 1u) << sim::escape(item);
            EXPECT_EQ(ev[0].kind, Event::set) << sim::escape(item);
            EXPECT_EQ(ev[0].setting, roles[n]) << sim::escape(item);
            EXPECT_GT(ev[0].value, last) << "each item a step up: " << sim::escape(item);
            last = ev[0].value;
        }
    }
    std::vector<Event> stop = run(Loaded::bytes(5));
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].kind, Event::stop);
    EXPECT_EQ(run("word" + Loaded::phrase_end_bytes()),
              std::vector<Event>{Event::make_phrase("word")});
}

TEST(Params, DoubleTalkFileDrivesVestrelSynth) {
    check_drives_vestrel_synth(PARAMS + "/DTLT.VRL");
}

TEST(Params, BundledDefaultFileDrivesVestrelSynth) {
    const std::string path = PARAMS + "/../DEFAULT.VRL";
    if (test::read_file(path).empty()) GTEST_SKIP() << "no DEFAULT.VRL at the top of the tree yet";
    check_drives_vestrel_synth(path);
}

} // namespace
} // namespace vsynth

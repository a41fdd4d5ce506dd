// Output faster than speech: the screen echo and the screen watch send whole words or
// nothing, drop whole lines and say so, and stop everything at a cut-off.
#include "events_fixture.h"

#include "platform/sim/sim_app.h"
#include "speech/synth.h"

#include <map>
#include <set>

class PressureTest : public EventsTest {
  protected:
    static void ticks(int n) {
        for (int i = 0; i < n; ++i) sim::tick();
    }
    void watch(bool on) {
        vr().settings.rs.screen_watch = on ? SCREEN_WATCH_ON : SCREEN_WATCH_OFF;
        ticks(2); // the screen as it stands is the watch's starting point
        speech();
    }
    // The phrases the synthesizer got since the last call, the empty ones left out.
    static std::vector<std::string> phrases() {
        sim::drain_serial();
        std::string raw = sim::synth_bytes();
        sim::clear_events();
        std::vector<std::string> out;
        std::string cur;
        for (char c : raw) {
            if (c != '\r') {
                cur += c;
                continue;
            }
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        }
        if (!cur.empty()) out.push_back(cur);
        return out;
    }
    static std::string line(int n) { return "row " + std::to_string(n) + " alpha beta gamma"; }
    // Lines 100 to 100 + count - 1 through the BIOS teletype at the bottom of the screen,
    // two ticks passing after every twentieth.
    static void flood(int count) {
        app_cursor(24, 0);
        for (int i = 100; i < 100 + count; ++i) {
            sim::app_type(line(i) + "\r\n");
            if (i % 20 == 0) ticks(2);
        }
    }
    // Every phrase is a word of the lines (or the skip word); each line number is heard
    // at most once. The numbers heard, with the count of skip words.
    static std::set<int> whole_words(const std::vector<std::string>& ph, int* skips) {
        static const std::set<std::string> words{"row", "alpha", "beta", "gamma"};
        std::set<int> numbers;
        *skips = 0;
        for (size_t i = 0; i < ph.size(); ++i) {
            const std::string& p = ph[i];
            if (p == "skipped") {
                ++*skips;
                if (i + 1 < ph.size()) {
                    EXPECT_EQ(ph[i + 1], "row") << "a line heard from its start";
                }
                continue;
            }
            if (words.count(p)) continue;
            bool number = p.size() == 3 && p.find_first_not_of("0123456789") == std::string::npos;
            EXPECT_TRUE(number) << "not a word of the output: [" << p << "]";
            if (number) {
                EXPECT_TRUE(numbers.insert(std::stoi(p)).second) << "heard twice: " << p;
            }
        }
        return numbers;
    }
};

// Three hundred lines through the BIOS teletype with the screen echo alone: only whole
// words reach the synthesizer, lines that found no room are dropped whole and the next
// line heard starts with the word that says so, as does the end of the output when it
// went unheard; the first lines are heard.
TEST_F(PressureTest, AnEchoFloodIsHeardInWholeWordsAndSaysWhatWentUnheard) {
    flood(300);
    ticks(400);
    int skips = 0;
    std::vector<std::string> ph = phrases();
    std::set<int> heard = whole_words(ph, &skips);
    EXPECT_GE(skips, 1);
    ASSERT_FALSE(ph.empty());
    EXPECT_EQ(ph.back(), "skipped") << "the end of the flood went unheard";
    EXPECT_TRUE(heard.count(100) && heard.count(101));
    EXPECT_LT(heard.size(), size_t(300));
}

// The same flood with the screen watch on: still whole words, no line twice, the word
// that says lines scrolled away unheard, and every line still on the screen once it
// stands still is heard.
TEST_F(PressureTest, AFloodWithTheWatchOnLeavesNoLineOnTheScreenUnheard) {
    watch(true);
    flood(300);
    ticks(600);
    int skips = 0;
    std::set<int> heard = whole_words(phrases(), &skips);
    EXPECT_GE(skips, 1);
    for (int i = 400 - 24; i < 400; ++i) EXPECT_TRUE(heard.count(i)) << i;
}

// A key typed while the watch is still working through a long report stops it, and so
// does Alt+M: nothing the watch held back is spoken after the stop string; later output
// is.
TEST_F(PressureTest, ACutOffDropsWhatTheWatchStillHolds) {
    for (const char* key : {"x", "alt+m"}) {
        SCOPED_TRACE(key);
        boot(screen());
        watch(true);
        app_cursor(24, 0);
        for (int i = 100; i < 124; ++i)
            sim::app_direct(line(i) + " " + std::string(30, 'x') + "\r\n");
        ticks(6);
        std::string before = speech();
        ASSERT_NE(before.find("row"), std::string::npos) << before;
        ASSERT_EQ(before.find("123"), std::string::npos) << "more than the buffer holds";
        queue(key);
        sim::app_run();
        ticks(200);
        std::string after = speech();
        size_t stop = after.find("\\x18");
        ASSERT_NE(stop, std::string::npos) << after;
        EXPECT_EQ(after.find("row", stop), std::string::npos) << after;
        sim::app_direct("later");
        ticks(12);
        EXPECT_NE(speech().find("later"), std::string::npos);
    }
}

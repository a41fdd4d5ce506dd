// Joining the phrases that wait while an utterance plays, and the bound on what waits: first on
// the queue alone, then through the parser, the session and the real espeak-ng engine with a
// device that holds the first utterance until the test lets it play.
#include "espeak_backend.h"
#include "phrase_queue.h"
#include "session.h"
#include "speech/speak.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace vsynth {
namespace {

// Empties the queue: take fills the same u again on each pass and returns false once nothing
// waits.
std::vector<std::string> drain(PhraseQueue& q) {
    std::vector<std::string> said;
    for (Utterance u; q.take(u);) said.push_back(u.text);
    return said;
}

TEST(PhraseQueue, JoinsWhatWaitsUnderOneVoice) {
    struct Push {
        const char* text;
        bool after_pause = false;
        int rate = 5;
    };
    // A name such as period joins the word before it without a comma even when its own after_pause
    // is set, and the comma follows the name: ready, period, Check gives "ready period, Check".
    // commar brings its comma although b asks for no pause. An a next to single letters counts as
    // spelled and splits them (c, a, t), while between words it joins (have a dog).
    const struct {
        const char* what;
        std::vector<Push> pushes;
        std::vector<std::string> said;
    } cases[] = {
        {"words become one utterance", {{"one"}, {"two"}, {"three"}}, {"one two three"}},
        {"a rate change splits it",
         {{"one"}, {"two", false, 7}, {"three", false, 7}, {"four"}},
         {"one", "two three", "four"}},
        {"an empty phrase keeps a pause",
         {{"Vestrel installed"}, {"reeding", true}},
         {"Vestrel installed, reeding"}},
        {"a punctuation name is followed by a pause",
         {{"ready"}, {"period", true}, {"Check", true}, {"a"}, {"commar"}, {"b"}},
         {"ready period, Check a commar, b"}},
        {"no second pause after a stop espeak-ng pauses at",
         {{"ready."}, {"Check", true}},
         {"ready. Check"}},
        {"letters stay letters", {{"d"}, {"i"}, {"r"}}, {"d i r"}},
        {"a spelled a is said alone",
         {{"c"}, {"a"}, {"t"}, {"A"}, {"b"}},
         {"c", "a", "t", "A", "b"}},
        {"the article a joins its words", {{"have"}, {"a"}, {"dog"}}, {"have a dog"}},
    };
    for (const auto& c : cases) {
        PhraseQueue q;
        for (const Push& p : c.pushes) {
            Voice v;
            v.rate = p.rate;
            q.push(p.text, p.after_pause, v);
        }
        // All pushes come before the first take, so splits come only from the voice and the text,
        // not from timing.
        EXPECT_EQ(drain(q), c.said) << c.what;
        // The byte count must return to zero with the last take, or the bound would slowly shrink.
        EXPECT_EQ(q.bytes(), 0u) << c.what;
    }
}

TEST(PhraseQueue, AFloodDropsTheOldestAndStaysWithinItsBound) {
    // Phrases are 1000 to 1002 bytes long, so four fit in 4096 (at most 4008) and a fifth does
    // not. The first drop comes at i = 4, and 1000 pushes leave 996 dropped.
    PhraseQueue q(4096);
    std::vector<std::string> dropped;
    for (int i = 0; i < 1000; ++i) {
        q.push(std::to_string(i) + std::string(999, 'x'), false, Voice(), &dropped);
        ASSERT_LE(q.bytes(), 4096u);
    }
    ASSERT_EQ(dropped.size(), 996u);
    // Cutting off the 999 x's leaves the number, which must equal the index: drops run from the
    // oldest on, with no gaps.
    for (std::size_t i = 0; i < dropped.size(); ++i)
        EXPECT_EQ(dropped[i].substr(0, dropped[i].size() - 999), std::to_string(i));
    Utterance u;
    ASSERT_TRUE(q.take(u));
    EXPECT_EQ(u.phrases, 4u);
    EXPECT_EQ(u.text.substr(0, 4), "996x") << "the newest phrases are kept";
}

// The screen reader's own names for punctuation all mark a clause.
TEST(PhraseQueue, KnowsEveryPunctuationName) {
    int names = 0;
    for (std::uint16_t c = 0; c < 128; ++c) {
        const char* name = char_name(c);
        if (name == nullptr) continue;
        ++names;
        EXPECT_TRUE(is_punctuation_name(name)) << name;
    }
    // The exact count keeps the loop from passing with few or no names found.
    EXPECT_EQ(names, 32);
    // It starts with the name period, so matching only the beginning of a word would fail here.
    EXPECT_FALSE(is_punctuation_name("periods"));
    EXPECT_FALSE(is_punctuation_name("printer"));
}

// A device that holds what it is given until it is opened, so that the test decides what waits
// while an utterance plays.
class GateSink : public AudioSink {
  public:
    // The samples are ignored. playing_ is set before the wait so that wait_playing can return
    // while this call is still held; the wait releases the mutex, which set_open needs.
    void write(const std::int16_t*, std::size_t) override {
        std::unique_lock<std::mutex> lock(mutex_);
        playing_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return open_; });
    }
    void flush() override {}
    void set_open(bool open) {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = open;
        // Cleared so that an earlier utterance cannot satisfy the next wait_playing.
        playing_ = false;
        cv_.notify_all();
    }
    // Until an utterance has reached the device.
    void wait_playing() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return playing_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false, playing_ = false;
};

// Steps of a case: bytes for the parser, or one of these.
const std::string PLAYING = "<playing>"; // wait until the device holds an utterance
const std::string GAP = "<gap>";         // let everything play: silence before what follows

// Members are destroyed in reverse order, so the engine goes before the sink, mutex and list that
// it and its callback use. Keep engine declared after them.
struct Rig {
    std::shared_ptr<GateSink> sink = std::make_shared<GateSink>();
    std::mutex mutex;
    std::vector<std::string> said;
    std::unique_ptr<EspeakBackend> engine;
    ProtocolParser parser;

    explicit Rig(std::size_t queue_limit = QUEUE_LIMIT) {
        EspeakConfig config;
        config.sink = sink;
        config.queue_limit = queue_limit;
        config.on_utterance = [this](const Utterance& u) {
            std::lock_guard<std::mutex> lock(mutex);
            said.push_back(u.text);
        };
        std::string error;
        engine = EspeakBackend::create(config, error);
        // ASSERT macros cannot be used in a constructor, so each test checks engine again before
        // using it.
        EXPECT_TRUE(engine) << error;
    }
    void run(Session& session, const std::vector<std::string>& steps) {
        for (const std::string& step : steps) {
            if (step == PLAYING) {
                sink->wait_playing();
            } else if (step == GAP) {
                // The order matters: with the gate shut, wait_idle would wait for an utterance
                // that cannot finish. It is shut again only when idle, ready to hold the next one.
                sink->set_open(true);
                engine->wait_idle();
                sink->set_open(false);
            } else {
                std::vector<Event> events;
                parser.feed(step, events);
                session.handle(events);
            }
        }
        // Lets the held utterance and all that waits behind it play out, so that said is complete
        // when the caller reads it.
        sink->set_open(true);
        engine->wait_idle();
    }
};

TEST(PhraseQueue, TheEngineJoinsWhatComesWhileItSpeaks) {
    // Control bytes followed by a digit are split into two literals, because a hex escape takes in
    // every hex digit after it: \x01 and 7 written together would become the one byte 0x17.
    const struct {
        const char* what;
        std::vector<std::string> steps;
        std::vector<std::string> said;
    } cases[] = {
        {"the first phrase goes at once, the rest is joined",
         {"The\r", PLAYING, "printer\ris\rnot\rready\r"},
         {"The", "printer is not ready"}},
        {"a stop drops the joined text",
         {"first\r", PLAYING, "one\rtwo\r\x18three\rfour\r"},
         {"first", "three four"}},
        {"a rate change between makes two",
         {"first\r", PLAYING,
          "one\r\x01"
          "7stwo\rthree\r"},
         {"first", "one", "two three"}},
        {"a change inside a phrase applies where it stood",
         {"first\r", PLAYING,
          "one \x01"
          "2v two\r"},
         {"first", "one", "two"}},
        {"clause boundaries from the reader's framing",
         {"first\r", PLAYING, "Exit\r\rready\r\rperiod\r\rCheck\r"},
         {"first", "Exit, ready period, Check"}},
        {"letters typed with gaps stay separate", {"d\r", GAP, "i\r", GAP, "r\r"}, {"d", "i", "r"}},
    };
    for (const auto& c : cases) {
        Rig rig;
        ASSERT_TRUE(rig.engine);
        Session session(nullptr, rig.engine.get());
        rig.run(session, c.steps);
        EXPECT_EQ(rig.said, c.said) << c.what;
    }
}

// What a full queue drops is never heard, and the transcript says so after its say: line.
TEST(PhraseQueue, TheTranscriptMarksWhatWasDropped) {
    // Each later phrase is 9 bytes: two make 18 and fit in 20, a third makes 27 and pushes out the
    // oldest. The phrase being played has already left the queue and does not count.
    Rig rig(20);
    ASSERT_TRUE(rig.engine);
    std::FILE* f = std::tmpfile();
    Session session(f, rig.engine.get());
    rig.run(session, {"first\r", PLAYING, "aaaa bbbb\rcccc dddd\reeee ffff\r"});
    // A stream that was written must be repositioned before it is read.
    std::rewind(f);
    std::string text;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    EXPECT_EQ(text,
              "say: first\nsay: aaaa bbbb\nsay: cccc dddd\nsay: eeee ffff\ndrop: aaaa bbbb\n");
    EXPECT_EQ(rig.said, (std::vector<std::string>{"first", "cccc dddd eeee ffff"}));
}

} // namespace
} // namespace vsynth

/*
 * Sends parsed bytes through a Session and checks its two outputs: the calls made on a speech
 * backend and the transcript written to a file. Either output may be null, so each can be tested
 * alone, and one test uses both together. FakeBackend turns calls into strings, which makes their
 * order part of every comparison.
 */
#include "reader_stream.h"
#include "session.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vsynth {
namespace {

// Records what reaches the backend, in order.
class FakeBackend : public SpeechBackend {
  public:
    std::vector<std::string> calls;
    void set_rate(int v) override { calls.push_back("rate " + std::to_string(v)); }
    void set_pitch(int v) override { calls.push_back("pitch " + std::to_string(v)); }
    void set_volume(int v) override { calls.push_back("volume " + std::to_string(v)); }
    void set_voice(int v) override { calls.push_back("voice " + std::to_string(v)); }
    void set_tone(int v) override { calls.push_back("tone " + std::to_string(v)); }
    // Only the text is recorded; the flag and the list are not checked by these tests.
    void queue(const std::string& text, bool, std::vector<std::string>&) override {
        calls.push_back("speak " + text);
    }
    void stop() override { calls.push_back("stop"); }
    void wait_idle() override {}
};

// Each run has a new parser, so relative commands start from the defaults, and the Session
// receives all events in one batch.
void run(Session& session, std::string_view bytes) {
    ProtocolParser parser;
    std::vector<Event> events;
    parser.feed(bytes, events);
    session.handle(events);
}

TEST(Session, CommandsPhrasesAndStopsReachTheBackendInOrder) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> calls;
    };
    // Defaults are a single event but reach the backend as five calls, one for each voice setting.
    // Relative values arrive resolved and clamped: 50 + 60 becomes pitch 99. In the stop case
    // "def" was never completed, so it is not spoken.
    const std::vector<Case> cases = {
        {"each setting",
         "\x01"
         "9s\x01"
         "20p\x01"
         "3v\x01"
         "2o\x01"
         "0x",
         {"rate 9", "pitch 20", "volume 3", "voice 2", "tone 0"}},
        {"settings before the phrase they govern",
         "\x01"
         "1shello\r\x01"
         "8sbye\r",
         {"rate 1", "speak hello", "rate 8", "speak bye"}},
        {"stop", "abc\rdef\x18", {"speak abc", "stop"}},
        {"defaults restore every voice setting",
         "\x01"
         "9s\x01"
         "@",
         {"rate 9", "rate 5", "pitch 50", "volume 5", "voice 0", "tone 1"}},
        {"relative values arrive absolute",
         "\x01"
         "-2s\x01"
         "+60p",
         {"rate 3", "pitch 99"}},
        {"punctuation and frequency do not reach espeak",
         "\x01"
         "3b\x01"
         "2f",
         {}},
        {"garbage reaches nothing",
         std::string("\x00\x02\x1b\x7f\x01"
                     "9z",
                     7),
         {}},
    };
    for (const Case& c : cases) {
        FakeBackend fake;
        Session session(nullptr, &fake);
        run(session, c.bytes);
        EXPECT_EQ(fake.calls, c.calls) << c.what;
    }
}

std::string transcript_of(std::string_view bytes, SpeechBackend* backend = nullptr) {
    std::FILE* f = std::tmpfile();
    Session session(f, backend);
    run(session, bytes);
    // The stream was just written to; C requires a repositioning or a flush before it is read.
    std::rewind(f);
    std::string text;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
}

TEST(Session, TranscriptOfAReaderSession) {
    EXPECT_EQ(transcript_of(test::READER_STREAM), test::READER_TRANSCRIPT);
}

TEST(Session, TranscriptAndSpeechTogether) {
    FakeBackend fake;
    EXPECT_EQ(transcript_of("\x01"
                            "4shi\r\x18",
                            &fake),
              "set: rate 4\nsay: hi\nstop\n");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"rate 4", "speak hi", "stop"}));
}

} // namespace
} // namespace vsynth

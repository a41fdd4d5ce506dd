// The real espeak-ng engine, writing WAV files: settings reach espeak-ng, each phrase becomes a
// valid file, and a stop cuts the phrase short and drops the queued ones.
#include "espeak_backend.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace vsynth {
namespace {

// Files written as fast as espeak-ng runs, unless the test sets a clock.
EspeakConfig unpaced() {
    EspeakConfig config;
    // A clock of 0 means no pacing. WavFileEndsWhereTheStopCame passes 1 instead, because there
    // the length of the file has to follow the time that has passed.
    config.wav_clock = 0;
    return config;
}

// config is taken by value, so the folder is filled in on a copy. A failed create is recorded with
// its error text but does not end the test: the null engine is still returned, so callers assert
// on it before using it.
std::unique_ptr<EspeakBackend> make_engine(const std::string& dir,
                                           EspeakConfig config = unpaced()) {
    config.wav_dir = dir;
    std::string error;
    auto engine = EspeakBackend::create(config, error);
    EXPECT_TRUE(engine) << error;
    return engine;
}

// index counts from 0 in the order of wav_files(), so 1 is the second phrase written. EXPECT_GT
// does not leave the function, hence the second size test: a missing file gives a default WavInfo
// instead of an access past the end.
WavInfo only_file(EspeakBackend& engine, std::size_t index) {
    std::vector<std::string> files = engine.wav_files();
    EXPECT_GT(files.size(), index);
    return files.size() > index ? read_wav(files[index]) : WavInfo();
}

// Largest magnitude in the file, 0 when it has no samples. The samples are taken as int, where
// 32768, the magnitude of the lowest 16-bit value, still fits.
int peak(const WavInfo& w) {
    int p = 0;
    for (std::int16_t s : w.samples) p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
}

// Phrases under different settings are never joined, so each makes a file of its own.
TEST(Espeak, EachUtteranceBecomesAValidNumberedWavFile) {
    test::TempDir dir;
    auto engine = make_engine(dir.path());
    ASSERT_TRUE(engine);
    engine->speak("Vestrel installed");
    engine->set_rate(6);
    engine->speak("reeding");
    engine->wait_idle();
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"phrase-0001.wav", "phrase-0002.wav"}));
    for (std::size_t i = 0; i < 2; ++i) {
        WavInfo w = only_file(*engine, i);
        ASSERT_TRUE(w.valid) << w.error;
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.sample_rate, engine->sample_rate());
        EXPECT_GT(w.samples.size(), static_cast<std::size_t>(w.sample_rate / 10)); // over 0.1 s
        EXPECT_GT(peak(w), 1000) << "speech, not silence";
    }
}

TEST(Espeak, SettingsReachEspeakParameters) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*set)(SpeechBackend&);
        EspeakBackend::Applied expected;
    };
    // The expected values stand in the order rate, pitch, amplitude, range, voice. The rows pin
    // the scales: rates 0, 2, 5 and 9 give 80, 160, 280 and 440 words a minute, 40 a step from 80;
    // volumes 3, 5 and 9 give 60, 100 and 180, 20 a step; tones 0, 1 and 2 give ranges 25, 50 and
    // 80.
    const std::vector<Case> cases = {
        {"defaults", [](SpeechBackend&) {}, {espeak_rate_wpm(5), 50, 100, 50, "en-us"}},
        {"rate 9", [](SpeechBackend& b) { b.set_rate(9); }, {440, 50, 100, 50, "en-us"}},
        {"rate 0", [](SpeechBackend& b) { b.set_rate(0); }, {80, 50, 100, 50, "en-us"}},
        {"pitch", [](SpeechBackend& b) { b.set_pitch(20); }, {280, 20, 100, 50, "en-us"}},
        {"volume", [](SpeechBackend& b) { b.set_volume(3); }, {280, 50, 60, 50, "en-us"}},
        {"tone", [](SpeechBackend& b) { b.set_tone(0); }, {280, 50, 100, 25, "en-us"}},
        {"voice", [](SpeechBackend& b) { b.set_voice(2); }, {280, 50, 100, 50, "en-us+f2"}},
        {"all at once",
         [](SpeechBackend& b) {
             b.set_voice(7);
             b.set_rate(2);
             b.set_pitch(99);
             b.set_volume(9);
             b.set_tone(2);
         },
         {160, 99, 180, 80, "en-us+whisper"}},
    };
    test::TempDir dir;
    auto engine = make_engine(dir.path());
    ASSERT_TRUE(engine);
    SpeechBackend& b = *engine;
    for (const Case& c : cases) {
        // One engine serves all the cases and keeps its settings between phrases, so each case
        // starts again from the same base. Without this the volume 3 of one row would still hold
        // in the tone row after it.
        b.set_rate(5);
        b.set_pitch(50);
        b.set_volume(5);
        b.set_voice(0);
        b.set_tone(1);
        c.set(b);
        b.speak("test");
        b.wait_idle();
        EspeakBackend::Applied a = engine->applied();
        EXPECT_EQ(a.rate_wpm, c.expected.rate_wpm) << c.what;
        EXPECT_EQ(a.pitch, c.expected.pitch) << c.what;
        EXPECT_EQ(a.amplitude, c.expected.amplitude) << c.what;
        EXPECT_EQ(a.range, c.expected.range) << c.what;
        EXPECT_EQ(a.voice, c.expected.voice) << c.what;
    }
}

// The settings must change the sound itself, not only espeak-ng's bookkeeping.
TEST(Espeak, RateAndVolumeChangeTheAudio) {
    test::TempDir dir;
    auto engine = make_engine(dir.path());
    ASSERT_TRUE(engine);
    const std::string text = "The quick brown fox jumps over the lazy dog";
    // The phrases become files 0 to 4 in this order: rate 0, rate 9, then rate 5 at volumes 1, 9
    // and 0. The last three share a rate and a text, so only their loudness should differ.
    engine->set_rate(0);
    engine->speak(text);
    engine->set_rate(9);
    engine->speak(text); // queued behind the first: must still get its own rate
    engine->set_rate(5);
    engine->set_volume(1);
    engine->speak(text);
    engine->set_volume(9);
    engine->speak(text);
    engine->set_volume(0);
    engine->speak(text);
    engine->wait_idle();
    WavInfo slow = only_file(*engine, 0), fast = only_file(*engine, 1),
            quiet = only_file(*engine, 2), loud = only_file(*engine, 3),
            mute = only_file(*engine, 4);
    // The nominal speeds are 80 and 440 words a minute, a ratio of 5.5, and the nominal amplitudes
    // of volumes 1 and 9 are 20 and 180, a ratio of 9. The factors 2 and 3 leave a wide margin
    // below both.
    EXPECT_GT(slow.samples.size(), 2 * fast.samples.size());
    EXPECT_GT(peak(loud), 3 * peak(quiet));
    EXPECT_LT(peak(mute), 50);
}

TEST(Espeak, StopCutsThePhraseShortAndDropsTheQueue) {
    test::TempDir dir;
    // Atomic because the loop below polls it while synthesis adds to it. It is declared before the
    // engine and so destroyed after it, which keeps the reference in the callback valid for the
    // engine's whole life.
    std::atomic<long> produced{0};
    EspeakConfig config = unpaced();
    config.on_samples = [&](const std::int16_t*, std::size_t n) {
        produced += static_cast<long>(n);
    };
    auto engine = make_engine(dir.path(), config);
    ASSERT_TRUE(engine);
    std::string text;
    for (int i = 0; i < 30; ++i) text += "This sentence is long enough to take a while to say. ";
    engine->speak(text);
    engine->wait_idle();
    // The uncut length of the same text is the yardstick for the cut file further down.
    const std::size_t full = only_file(*engine, 0).samples.size();

    // Reset while the engine is idle, so that the wait below ends on the first samples of the
    // second phrase and not on the count left by the first.
    produced = 0;
    engine->speak(text);
    engine->speak("queued behind it");
    while (produced.load() == 0) std::this_thread::yield();
    // Samples have been seen by now, so the stop lands inside the phrase. Its file is already
    // begun and stays, cut short, which makes two files with the full one.
    engine->stop();
    engine->wait_idle();
    ASSERT_EQ(engine->wav_files().size(), 2u) << "the queued phrase was dropped";
    WavInfo cut = only_file(*engine, 1);
    ASSERT_TRUE(cut.valid) << cut.error;
    EXPECT_LT(cut.samples.size(), full / 4);

    engine->speak("after the stop");
    engine->wait_idle();
    ASSERT_EQ(engine->wav_files().size(), 3u);
    EXPECT_GT(only_file(*engine, 2).samples.size(), 1000u) << "speech goes on after a stop";
}

// Without a device the files follow a clock: a stop 0.3 s into a phrase ends its file about
// 0.3 s in, however fast espeak-ng made the rest, and the phrases queued behind it are not
// written.
TEST(Espeak, WavFileEndsWhereTheStopCame) {
    test::TempDir dir;
    EspeakConfig config;
    config.wav_clock = 1;
    auto engine = make_engine(dir.path(), config);
    ASSERT_TRUE(engine);
    std::string text;
    for (int i = 0; i < 10; ++i) text += "This sentence is long enough to take a while to say. ";
    engine->speak(text);
    engine->speak("queued behind it");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine->stop();
    engine->wait_idle();
    ASSERT_EQ(dir.list(), std::vector<std::string>{"phrase-0001.wav"});
    WavInfo cut = only_file(*engine, 0);
    ASSERT_TRUE(cut.valid) << cut.error;
    // The files are mono, so samples over rate is the duration. The window reaches further above
    // 0.3 s than below it because sleep_for may overrun but does not return early.
    const double seconds = static_cast<double>(cut.samples.size()) / cut.sample_rate;
    EXPECT_GT(seconds, 0.2);
    EXPECT_LT(seconds, 0.5);
}

// The files of a run never hold more than the limit, whatever is queued.
TEST(Espeak, WavFilesStayWithinTheirLimit) {
    test::TempDir dir;
    std::vector<std::string> notes;
    EspeakConfig config = unpaced();
    // At 22050 mono 16-bit samples a second this is about 0.9 s of sound, far less than the five
    // phrases need.
    config.wav_limit_bytes = 40000;
    config.notify = [&](const std::string& s) { notes.push_back(s); };
    auto engine = make_engine(dir.path(), config);
    ASSERT_TRUE(engine);
    for (int i = 0; i < 5; ++i) engine->speak("one phrase of about a second of speech");
    engine->wait_idle();
    std::uint64_t total = 0;
    for (const std::string& f : dir.list()) total += test::read_file(dir.path() + "/" + f).size();
    EXPECT_LE(total, config.wav_limit_bytes);
    // The total must also come within two header lengths of the limit, so the phrase that reaches
    // it is cut to fit and not left out whole.
    EXPECT_GT(total, config.wav_limit_bytes - 2 * WAV_HEADER_BYTES);
    EXPECT_LT(dir.list().size(), 5u);
    for (const std::string& f : engine->wav_files()) EXPECT_TRUE(read_wav(f).valid) << f;
    // One notice for the whole run, although several phrases come after the limit is reached.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("40000 bytes"), std::string::npos) << notes[0];
}

// Counts what a device is told; it plays at once.
class CountingSink : public AudioSink {
  public:
    void write(const std::int16_t*, std::size_t n) override { written += n; }
    void flush() override { ++flushes; }
    // Atomic, so that the test can read the counts whichever thread the engine calls the sink
    // from.
    std::atomic<long> written{0};
    std::atomic<int> flushes{0};
};

// A short phrase is made long before the device has played it, so the stop that silences its
// end comes when no synthesis is running: it must reach the device all the same.
TEST(Espeak, EveryStopFlushesTheDevice) {
    // The test keeps its own share of the sink to read the counts. It calls create directly
    // because make_engine would set a WAV folder, and here the sink is the output.
    auto sink = std::make_shared<CountingSink>();
    EspeakConfig config;
    config.sink = sink;
    std::string error;
    auto engine = EspeakBackend::create(config, error);
    ASSERT_TRUE(engine) << error;
    engine->speak("a");
    engine->wait_idle();
    ASSERT_GT(sink->written.load(), 0);
    // Speaking alone must not flush, so the counts that follow come from the stops.
    EXPECT_EQ(sink->flushes.load(), 0);
    engine->stop();
    engine->wait_idle();
    EXPECT_EQ(sink->flushes.load(), 1) << "a stop after the synthesis";
    engine->stop();
    engine->stop();
    engine->wait_idle();
    // At least 2 and not exactly 3: two stops in quick succession may share one flush, but the
    // count has to grow past the first.
    EXPECT_GE(sink->flushes.load(), 2) << "stops while idle";
    const long before = sink->written.load();
    engine->speak("after the stops");
    engine->wait_idle();
    EXPECT_GT(sink->written.load(), before) << "speech goes on";
}

TEST(Espeak, BadWavFolderIsReported) {
    EspeakConfig config;
    // No folder can be made under /proc, even by root, so this fails whoever runs the test.
    config.wav_dir = "/proc/no-such-folder/here";
    std::string error;
    EXPECT_FALSE(EspeakBackend::create(config, error));
    EXPECT_NE(error.find("/proc/no-such-folder/here"), std::string::npos) << error;
}

} // namespace
} // namespace vsynth

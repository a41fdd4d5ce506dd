// Responsiveness of vestrel-synth: from the carriage return to the first synthesized sample and
// to the first audible one, and from the stop byte (18h) to silence, in the middle of a phrase
// and when only the device still plays its end. It drives the same parser, session and espeak-ng
// engine as the program and prints its figures; it is not a test and asserts nothing.
#include "espeak_backend.h"
#include "protocol.h"
#include "session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

using namespace vsynth;
using Clock = std::chrono::steady_clock;

namespace {

// Watches the samples as they leave espeak-ng (on the worker thread).
struct Probe {
    std::atomic<bool> got_first{false}, got_audible{false};
    std::atomic<long> samples{0};
    Clock::time_point first, audible;
    long audible_at = 0; // samples before the first audible one: espeak-ng's leading silence

    void arm() {
        got_first = got_audible = false;
        samples = 0;
    }
    void on_samples(const std::int16_t* s, std::size_t n) {
        Clock::time_point now = Clock::now();
        if (!got_first) {
            first = now;
            got_first = true;
        }
        if (!got_audible) {
            const std::int16_t* loud =
                std::find_if(s, s + n, [](std::int16_t x) { return std::abs(x) > 300; });
            if (loud != s + n) {
                audible = now;
                audible_at = samples + (loud - s);
                got_audible = true;
            }
        }
        samples += static_cast<long>(n);
    }
};

// Stands in for a sound device with a buffer of its own, as pcaudiolib's PulseAudio stream has
// (60 ms): a write returns at once while the buffer has room and otherwise waits until enough has
// played. The device falls silent when it is flushed, or else when it has played all it holds.
class PacedSink : public AudioSink {
  public:
    PacedSink(int rate, std::chrono::milliseconds buffer) : rate_(rate), buffer_(buffer) {}
    void write(const std::int16_t*, std::size_t n) override {
        Clock::time_point wake;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Clock::time_point now = Clock::now();
            if (end_ < now) end_ = now;
            end_ += std::chrono::microseconds(1000000L * static_cast<long>(n) / rate_);
            wake = end_ - buffer_;
        }
        std::this_thread::sleep_until(wake);
    }
    void flush() override {
        std::lock_guard<std::mutex> lock(mutex_);
        flushed_ = Clock::now();
        end_ = flushed_;
    }
    // When the device holds nothing more to play.
    Clock::time_point drained_at() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return end_;
    }
    // When a stop sent at t0 silenced the device: its flush, or the end of what it held.
    Clock::time_point silent_at(Clock::time_point t0, Clock::time_point held_until) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return flushed_ >= t0 ? flushed_ : held_until;
    }

  private:
    int rate_;
    std::chrono::milliseconds buffer_;
    mutable std::mutex mutex_;
    Clock::time_point end_, flushed_;
};

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Stats {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    void print(const char* what) {
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        std::printf("  %-46s median %6.2f ms  max %6.2f ms  min %6.2f ms\n", what, v[v.size() / 2],
                    v.back(), v.front());
    }
};

// One byte on a 9600-baud line of eight data bits and one stop bit.
constexpr auto BYTE_TIME = std::chrono::microseconds(1042);

const char* PHRASE = "Reading mode. The quick brown fox jumps over the lazy dog.";
// Phrases of every kind: a sentence, single letters as typed, punctuation names, a number.
const char* const SAYINGS[] = {PHRASE, "k",    "s", "period", "C",           "back slash",
                               "262",  "Exit", "t", "p",      "greater than"};

// 01h N s: the rate command. Built by appending: GCC 12 at -O3 takes the literal-plus-string form
// for an overlapping copy (a false -Werror=restrict).
std::string rate_command(int rate) {
    std::string command(1, '\x01');
    command += std::to_string(rate);
    command += 's';
    return command;
}

// Prose as the reader sends it with punctuation named (its default): a phrase end for each
// blank, and each punctuation mark said as its own phrase between phrase ends.
std::string reader_stream(const std::string& prose) {
    std::string out;
    for (char c : prose) {
        if (c == ' ') {
            out += '\r';
        } else if (c == '.' || c == ',') {
            out += c == '.' ? "\r\rperiod\r" : "\r\rcommar\r";
        } else {
            out += c;
        }
    }
    return out + "\r";
}

// The same words as one sentence: the stream's phrases with single blanks between them.
std::string as_one_sentence(const std::string& stream) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t cr; (cr = stream.find('\r', from)) != std::string::npos; from = cr + 1) {
        if (cr == from) continue;
        if (!out.empty()) out += ' ';
        out += stream.substr(from, cr - from);
    }
    return out + ".\r";
}

// The stream with each phrase an utterance of its own, for comparison: a pitch step of one
// between phrases, too small to hear, keeps them from being joined.
std::string unjoined(const std::string& stream) {
    std::string out;
    bool up = false;
    for (char c : stream) {
        out += c;
        if (c != '\r') continue;
        out += up ? "\x01"
                    "50p"
                  : "\x01"
                    "51p";
        up = !up;
    }
    return out + "\x01"
                 "50p";
}

const char* const PROSE[] = {
    "The printer is not ready. Check that it is switched on and has paper.",
    "Volume in drive C has no label, and the directory holds twelve files, three of them "
    "hidden, with four hundred kilobytes free.",
};

// One engine with its parser, as the program wires them.
struct Rig {
    std::unique_ptr<EspeakBackend> engine;
    ProtocolParser parser;
    std::unique_ptr<Session> session;
    std::vector<Event> events;

    bool start(const EspeakConfig& config) {
        std::string error;
        engine = EspeakBackend::create(config, error);
        if (!engine) {
            std::fprintf(stderr, "vestrel-synth-bench: %s\n", error.c_str());
            return false;
        }
        session = std::make_unique<Session>(nullptr, engine.get());
        feed(std::string(PHRASE) + "\r"); // loads the voice and the dictionaries
        engine->wait_idle();
        return true;
    }
    void feed(std::string_view bytes) {
        events.clear();
        parser.feed(bytes, events);
        session->handle(events);
    }
};

} // namespace

int main(int argc, char** argv) {
    int runs = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: vestrel-synth-bench [--runs N]\n");
            return 2;
        }
    }
    Probe probe;
    std::string long_text;
    for (int i = 0; i < 40; ++i) long_text += std::string(PHRASE) + " ";
    Stats first, audible, lead, heard, stop_free, stop_mid, stop_tail, stop_joined;
    struct Fluency {
        const char* prose;
        int rate;
        double stream_ms, sentence_ms, unjoined_ms;
        std::size_t utterances;
        int runs;
    };
    std::vector<Fluency> fluency;
    std::atomic<int> utterances{0};
    std::atomic<bool> joined_playing{false};
    Clock::time_point joined_start;
    int rate = 0;

    {
        EspeakConfig config;
        config.on_samples = [&probe](const std::int16_t* s, std::size_t n) {
            probe.on_samples(s, n);
        };
        Rig rig;
        if (!rig.start(config)) return 2;
        rate = rig.engine->sample_rate();
        for (int r = 0; r < runs; ++r) {
            // Every rate in turn, and the kinds of phrase a screen reader says.
            rig.feed(rate_command(r % 10) + SAYINGS[r % std::size(SAYINGS)]);
            probe.arm();
            Clock::time_point t0 = Clock::now();
            rig.feed("\r");
            rig.engine->wait_idle();
            if (probe.got_first) first.add(ms(probe.first - t0));
            if (probe.got_audible) {
                audible.add(ms(probe.audible - t0));
                const double into = 1000.0 * static_cast<double>(probe.audible_at) / rate;
                lead.add(into);
                // A device that starts playing with the first sample plays it this late.
                heard.add(ms(probe.first - t0) + into);
            }
        }
        // Without a device, silence is the synthesis call giving up.
        for (int r = 0; r < runs; ++r) {
            probe.arm();
            rig.feed(long_text + "\r" + PHRASE + "\r"); // a second phrase queued behind the first
            while (probe.samples.load() < rate / 10) std::this_thread::yield();
            Clock::time_point t0 = Clock::now();
            rig.feed("\x18");
            rig.engine->wait_idle();
            stop_free.add(ms(Clock::now() - t0));
        }
    }
    {
        auto sink = std::make_shared<PacedSink>(rate, std::chrono::milliseconds(60));
        EspeakConfig config;
        config.sink = sink;
        config.on_utterance = [&](const Utterance& u) {
            ++utterances;
            if (u.phrases > 1 && !joined_playing) {
                joined_start = Clock::now();
                joined_playing = true;
            }
        };
        Rig rig;
        if (!rig.start(config)) return 2;
        for (int r = 0; r < runs; ++r) {
            rig.feed(long_text + "\r");
            // Well into the phrase, at a random point within a block.
            std::this_thread::sleep_for(std::chrono::milliseconds(150 + (r * 7) % 50));
            Clock::time_point t0 = Clock::now();
            Clock::time_point held = sink->drained_at();
            rig.feed("\x18");
            rig.engine->wait_idle();
            stop_mid.add(ms(sink->silent_at(t0, held) - t0));
        }
        // The common case for a screen reader: a short phrase (a letter typed) is synthesized
        // long before the device has played it, and the stop finds no synthesis running.
        for (int r = 0; r < runs; ++r) {
            rig.feed("k\r");
            rig.engine->wait_idle();
            Clock::time_point held = sink->drained_at();
            Clock::duration left = held - Clock::now();
            std::this_thread::sleep_for(left * (r % 10) / 20); // somewhere in its first half
            Clock::time_point t0 = Clock::now();
            held = sink->drained_at();
            if (held <= t0) continue; // already played out: nothing to measure
            rig.feed("\x18");
            rig.engine->wait_idle();
            stop_tail.add(ms(sink->silent_at(t0, held) - t0));
        }
        // Feeds bytes as a 9600-baud line brings them; from the first carriage return until
        // the device has played the last sample.
        auto speak_line = [&](const std::string& bytes, bool paced) {
            rig.engine->wait_idle();
            std::this_thread::sleep_until(sink->drained_at() + std::chrono::milliseconds(20));
            const Clock::time_point start = Clock::now();
            Clock::time_point first_cr{};
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (paced) std::this_thread::sleep_until(start + BYTE_TIME * i);
                if (bytes[i] == '\r' && first_cr == Clock::time_point{}) first_cr = Clock::now();
                rig.feed(std::string_view(bytes).substr(i, 1));
            }
            rig.engine->wait_idle();
            return ms(sink->drained_at() - first_cr);
        };
        for (int r : {2, 5, 8}) {
            rig.feed(rate_command(r));
            for (const char* prose : PROSE) {
                const std::string stream = reader_stream(prose);
                Fluency f{prose, r, 0, 0, 0, 0, 0};
                for (int i = 0; i < std::max(1, runs / 10); ++i) {
                    utterances = 0;
                    f.stream_ms += speak_line(stream, true);
                    f.utterances += static_cast<std::size_t>(utterances.load());
                    f.sentence_ms += speak_line(as_one_sentence(stream), false);
                    f.unjoined_ms += speak_line(unjoined(stream), true);
                    ++f.runs;
                }
                fluency.push_back(f);
            }
        }
        rig.feed(rate_command(5));
        // A stop while joined text plays: the whole joined utterance stops.
        const std::string long_stream = reader_stream(std::string(PROSE[1]) + " " + PROSE[1]);
        for (int r = 0; r < runs; ++r) {
            rig.engine->wait_idle();
            std::this_thread::sleep_until(sink->drained_at());
            joined_playing = false;
            const Clock::time_point start = Clock::now();
            const auto wait = std::chrono::milliseconds(100 + (r * 7) % 50);
            for (std::size_t i = 0; i < long_stream.size(); ++i) {
                std::this_thread::sleep_until(start + BYTE_TIME * i);
                rig.feed(std::string_view(long_stream).substr(i, 1));
                if (joined_playing && Clock::now() > joined_start + wait) break;
            }
            const Clock::time_point give_up = Clock::now() + std::chrono::seconds(3);
            while (!joined_playing && Clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!joined_playing) continue;
            std::this_thread::sleep_until(joined_start + wait);
            Clock::time_point t0 = Clock::now();
            Clock::time_point held = sink->drained_at();
            rig.feed("\x18");
            rig.engine->wait_idle();
            stop_joined.add(ms(sink->silent_at(t0, held) - t0));
            rig.feed("\x18"); // drops the rest of the line that was being sent
        }
    }

    const char* version = espeak_Info(nullptr);
    std::printf("vestrel-synth benchmark: espeak-ng %s, %d Hz, %d runs each\n",
                version != nullptr ? version : "?", rate, runs);
    first.print("carriage return -> first sample");
    audible.print("carriage return -> first audible sample made");
    lead.print("first audible sample, its place in the audio");
    heard.print("carriage return -> first audible sample played");
    stop_free.print("18h -> synthesis stopped (no device)");
    stop_mid.print("18h -> silence, device, mid-phrase");
    stop_tail.print("18h -> silence, device, after the synthesis");
    stop_joined.print("18h -> silence, device, joined text playing");
    std::printf("prose lines of the reader's stream (9600 baud, device) against the same words "
                "as one sentence:\n");
    for (const Fluency& f : fluency) {
        std::printf(
            "  rate %d: %7.0f ms against %7.0f ms, %.2f times, %.1f utterances (each phrase "
            "alone: %.2f times)  \"%.30s...\"\n",
            f.rate, f.stream_ms / f.runs, f.sentence_ms / f.runs, f.stream_ms / f.sentence_ms,
            static_cast<double>(f.utterances) / f.runs, f.unjoined_ms / f.sentence_ms, f.prose);
    }
    return 0;
}

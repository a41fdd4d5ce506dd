// Responsiveness of vestrel-synth: from the carriage return to the first synthesized sample, and
// from the stop byte (18h) to silence. It drives the same parser, session and espeak-ng engine as
// the program and prints its figures; it is not a test and asserts nothing.
#include "espeak_backend.h"
#include "protocol.h"
#include "session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace vsynth;
using Clock = std::chrono::steady_clock;

namespace {

// Watches the samples as they leave espeak-ng (on the worker thread).
struct Probe {
    std::atomic<bool> got_first{false}, got_audible{false};
    std::atomic<long> samples{0};
    Clock::time_point first, audible;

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
        if (!got_audible &&
            std::any_of(s, s + n, [](std::int16_t x) { return std::abs(x) > 300; })) {
            audible = now;
            got_audible = true;
        }
        samples += static_cast<long>(n);
    }
};

// Stands in for a sound device whose buffer is full: each write returns only once its samples
// have had time to play. The device falls silent when it is flushed.
class PacedSink : public AudioSink {
  public:
    explicit PacedSink(int rate) : rate_(rate) {}
    void write(const std::int16_t*, std::size_t n) override {
        std::this_thread::sleep_for(
            std::chrono::microseconds(1000000L * static_cast<long>(n) / rate_));
    }
    void flush() override {
        flushed_at = Clock::now();
        flushed = true;
    }
    std::atomic<bool> flushed{false};
    Clock::time_point flushed_at;

  private:
    int rate_;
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

const char* PHRASE = "Reading mode. The quick brown fox jumps over the lazy dog.";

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
    Stats first, audible, stop_free, stop_paced;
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
            rig.feed("\x01" + std::to_string(r % 10) + "s" + PHRASE); // every rate in turn
            probe.arm();
            Clock::time_point t0 = Clock::now();
            rig.feed("\r");
            rig.engine->wait_idle();
            if (probe.got_first) first.add(ms(probe.first - t0));
            if (probe.got_audible) audible.add(ms(probe.audible - t0));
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
        auto sink = std::make_shared<PacedSink>(rate);
        EspeakConfig config;
        config.sink = sink;
        config.on_samples = [&probe](const std::int16_t* s, std::size_t n) {
            probe.on_samples(s, n);
        };
        Rig rig;
        if (!rig.start(config)) return 2;
        for (int r = 0; r < runs; ++r) {
            probe.arm();
            sink->flushed = false;
            rig.feed(long_text + "\r");
            // Well into the phrase, at a random point within a block.
            auto wait = std::chrono::milliseconds(150 + (r * 7) % 50);
            std::this_thread::sleep_for(wait);
            Clock::time_point t0 = Clock::now();
            rig.feed("\x18");
            rig.engine->wait_idle();
            if (sink->flushed) stop_paced.add(ms(sink->flushed_at - t0));
        }
    }

    const char* version = espeak_Info(nullptr);
    std::printf("vestrel-synth benchmark: espeak-ng %s, %d Hz, %d runs each\n",
                version != nullptr ? version : "?", rate, runs);
    first.print("carriage return -> first sample");
    audible.print("carriage return -> first audible sample");
    stop_free.print("18h -> synthesis stopped (no device)");
    stop_paced.print("18h -> device flushed (device-paced output)");
    return 0;
}

// The speech backend on libespeak-ng. espeak-ng runs in its synchronous mode on one worker thread
// of ours, so that every espeak call comes from that thread, each phrase is synthesized with the
// settings in force when it was queued, and a stop takes effect at the next block of samples.
#pragma once

#include "backend.h"
#include "sound.h"
#include "wav.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vsynth {

struct EspeakConfig {
    std::string wav_dir; // empty: no WAV files
    bool sound = false;  // play through the sound device
    // Plays instead of the sound device when set (the benchmark's stand-in for a device).
    std::shared_ptr<AudioSink> sink;
    // Sees every block of samples on the worker thread (the benchmark's clock).
    std::function<void(const std::int16_t*, std::size_t)> on_samples;
};

class EspeakBackend : public SpeechBackend {
  public:
    // One engine at a time (espeak-ng keeps global state); nullptr and a message on failure.
    static std::unique_ptr<EspeakBackend> create(const EspeakConfig& config, std::string& error);
    ~EspeakBackend() override;

    void set_rate(int rate) override;
    void set_pitch(int pitch) override;
    void set_volume(int volume) override;
    void set_voice(int voice) override;
    void set_tone(int tone) override;
    void speak(const std::string& text) override;
    void stop() override;
    void wait_idle() override;

    // What espeak-ng reported back after taking the settings of the last phrase.
    struct Applied {
        int rate_wpm = 0, pitch = 0, amplitude = 0, range = 0;
        std::string voice;
    };
    Applied applied() const;
    int sample_rate() const { return sample_rate_; }
    // Files written so far, in order.
    std::vector<std::string> wav_files() const;

  private:
    struct Params {
        int rate = 5, pitch = 50, volume = 5, voice = 0, tone = 1;
    };
    struct Job {
        std::string text;
        Params params;
        std::uint64_t generation;
    };

    EspeakBackend(const EspeakConfig& config, int sample_rate, std::shared_ptr<AudioSink> sink);
    void play(const std::int16_t* samples, std::size_t count);
    void run();
    void synthesize(const Job& job);
    void apply(const Params& p);
    static int callback(short* samples, int count, espeak_EVENT* events);

    EspeakConfig config_;
    int sample_rate_;
    std::shared_ptr<AudioSink> sink_;
    unsigned next_wav_ = 1;
    WavWriter wav_;

    mutable std::mutex mutex_;
    std::condition_variable work_cv_, idle_cv_;
    std::deque<Job> jobs_;
    Params params_;
    bool busy_ = false, quit_ = false;
    // Raised by every stop; a synthesis whose job carries an older value gives up.
    std::atomic<std::uint64_t> generation_{0};
    std::uint64_t running_generation_ = 0;
    bool cancelled_ = false;
    Applied applied_;
    std::string espeak_voice_; // the variant espeak-ng has loaded
    std::vector<std::string> wav_files_;
    std::thread worker_;
};

} // namespace vsynth

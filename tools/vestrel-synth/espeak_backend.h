// The speech backend on libespeak-ng. espeak-ng runs in its synchronous mode on one worker thread
// of ours, so that every espeak call comes from that thread, each phrase is synthesized with the
// settings in force when it was queued, and a stop takes effect at the next block of samples.
#pragma once

#include "backend.h"
#include "phrase_queue.h"
#include "sound.h"
#include "wav.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vsynth {

constexpr std::uint64_t DEFAULT_WAV_LIMIT_MB = 256;

struct EspeakConfig {
    std::string wav_dir; // empty: no WAV files
    // Without a device, WAV files follow a clock of their own, as if played: a stop ends a file
    // where it came. 1 is real time, 2 twice as fast, 0 no clock (as fast as espeak-ng runs).
    double wav_clock = 1.0;
    // The files of one run stop growing at this size in all; nothing more is written after it.
    std::uint64_t wav_limit_bytes = DEFAULT_WAV_LIMIT_MB << 20;
    bool sound = false; // play through the sound device
    // Plays instead of the sound device when set (the benchmark's stand-in for a device).
    std::shared_ptr<AudioSink> sink;
    // Sees every block of samples on the worker thread (the benchmark's clock).
    std::function<void(const std::int16_t*, std::size_t)> on_samples;
    // Notes for the user, such as the WAV limit being reached (standard error in the program).
    std::function<void(const std::string&)> notify;
    // A WAV file that could not be written completely: "PATH: REASON". No more files are
    // written after it; the program ends with an error.
    std::function<void(const std::string&)> fail;
    // Sees each utterance as it starts, on the worker thread.
    std::function<void(const Utterance&)> on_utterance;
    std::size_t queue_limit = QUEUE_LIMIT; // bytes of text waiting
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
    void queue(const std::string& text, bool after_pause,
               std::vector<std::string>& dropped) override;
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
    EspeakBackend(const EspeakConfig& config, int sample_rate, std::shared_ptr<AudioSink> sink);
    void play(const std::int16_t* samples, std::size_t count);
    bool keep(const std::int16_t* samples, std::size_t count);
    void wav_limit_reached();
    void wav_failed();
    std::chrono::steady_clock::duration lasting(std::size_t samples, double speed) const;
    void run();
    void synthesize(const Utterance& u, std::uint64_t generation);
    void apply(const Voice& v);
    static int callback(short* samples, int count, espeak_EVENT* events);

    EspeakConfig config_;
    int sample_rate_;
    std::size_t slice_samples_;
    std::shared_ptr<AudioSink> sink_;
    unsigned next_wav_ = 1;
    WavWriter wav_;
    std::uint64_t wav_bytes_ = 0; // written by this run, headers included
    bool wav_full_ = false;       // at the limit, or after a failure: no more files
    std::chrono::steady_clock::time_point wav_clock_; // when the last slice written ends
    // When the device will have played all it was given, as far as this thread can tell.
    std::chrono::steady_clock::time_point heard_until_;

    mutable std::mutex mutex_;
    std::condition_variable work_cv_, idle_cv_;
    PhraseQueue queue_;
    Voice voice_;
    bool busy_ = false, quit_ = false;
    bool flush_ = false; // a stop came: the device must drop what it holds
    // Raised by every stop; a synthesis whose job carries an older value gives up.
    std::atomic<std::uint64_t> generation_{0};
    std::uint64_t running_generation_ = 0;
    Applied applied_;
    std::string espeak_voice_; // the variant espeak-ng has loaded
    std::vector<std::string> wav_files_;
    std::thread worker_;
};

} // namespace vsynth

#include "espeak_backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vsynth {

namespace {

// espeak-ng calls back through a plain function; only one engine exists at a time.
std::atomic<EspeakBackend*> active_engine{nullptr};

const char* const VOICES[8] = {"en-us",    "en-us+m3",    "en-us+f2",    "en-us+f4",
                               "en-us+m7", "en-us+croak", "en-us+klatt", "en-us+whisper"};

// espeak-ng 1.51 hands over blocks of about 50 ms whatever buffer size it is given, so the sink is
// fed in slices of 5 ms and a stop is looked for between them.
constexpr int SLICE_MS = 5;

// Before the device runs dry, this long is left to make the next utterance's first samples.
constexpr auto GATHER_MARGIN = std::chrono::milliseconds(25);

using Clock = std::chrono::steady_clock;

// espeak-ng cannot be shut down and started again in one process (a second espeak_Terminate
// hangs), so it is started once and kept.
int start_espeak() {
    static int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 20, nullptr, espeakINITIALIZE_DONT_EXIT);
    return rate;
}

std::string size_text(std::uint64_t bytes) {
    return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MB"
                               : std::to_string(bytes) + " bytes";
}

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

// Rate 0 is espeak-ng's slowest useful speed and 9 close to its fastest.
int espeak_rate_wpm(int rate) {
    return 80 + 40 * clamp(rate, 0, 9);
}
int espeak_pitch(int pitch) {
    return clamp(pitch, 0, 99);
}
// Volume 5, the default, is espeak-ng's normal loudness; 0 is silence.
int espeak_amplitude(int volume) {
    return 20 * clamp(volume, 0, 9);
}
int espeak_pitch_range(int tone) {
    static const int RANGE[3] = {25, 50, 80};
    return RANGE[clamp(tone, 0, 2)];
}
const char* espeak_voice_name(int voice) {
    return VOICES[clamp(voice, 0, 7)];
}

std::unique_ptr<EspeakBackend> EspeakBackend::create(const EspeakConfig& config,
                                                     std::string& error) {
    if (active_engine.load() != nullptr) {
        error = "espeak-ng is already in use in this process";
        return nullptr;
    }
    if (!config.wav_dir.empty()) {
        if (mkdir(config.wav_dir.c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot create the WAV folder " + config.wav_dir + ": " + std::strerror(errno);
            return nullptr;
        }
        struct stat st;
        if (stat(config.wav_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = "not a folder: " + config.wav_dir;
            return nullptr;
        }
        if (access(config.wav_dir.c_str(), W_OK | X_OK) != 0) {
            error =
                "cannot write to the WAV folder " + config.wav_dir + ": " + std::strerror(errno);
            return nullptr;
        }
    }
    int rate = start_espeak();
    if (rate <= 0) {
        error = "espeak-ng could not start (is the espeak-ng-data package installed?)";
        return nullptr;
    }
    std::shared_ptr<AudioSink> sink = config.sink;
    if (!sink && config.sound) {
        sink = SoundDevice::open(rate, error);
        if (!sink) return nullptr;
    }
    std::unique_ptr<EspeakBackend> engine(new EspeakBackend(config, rate, std::move(sink)));
    if (!config.wav_dir.empty()) engine->next_wav_ = next_wav_index(config.wav_dir);
    return engine;
}

EspeakBackend::EspeakBackend(const EspeakConfig& config, int sample_rate,
                             std::shared_ptr<AudioSink> sink)
    : config_(config), sample_rate_(sample_rate),
      slice_samples_(static_cast<std::size_t>(sample_rate * SLICE_MS / 1000)),
      sink_(std::move(sink)), queue_(config.queue_limit) {
    active_engine = this;
    espeak_SetSynthCallback(&EspeakBackend::callback);
    apply(voice_);
    worker_ = std::thread([this] { run(); });
}

EspeakBackend::~EspeakBackend() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        queue_.clear();
        ++generation_;
    }
    work_cv_.notify_all();
    worker_.join();
    if (sink_) sink_->drain(); // lets the device play out what it holds
    active_engine = nullptr;
}

void EspeakBackend::set_rate(int rate) {
    std::lock_guard<std::mutex> lock(mutex_);
    voice_.rate = rate;
}
void EspeakBackend::set_pitch(int pitch) {
    std::lock_guard<std::mutex> lock(mutex_);
    voice_.pitch = pitch;
}
void EspeakBackend::set_volume(int volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    voice_.volume = volume;
}
void EspeakBackend::set_voice(int voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    voice_.voice = voice;
}
void EspeakBackend::set_tone(int tone) {
    std::lock_guard<std::mutex> lock(mutex_);
    voice_.tone = tone;
}

void EspeakBackend::queue(const std::string& text, bool after_pause,
                          std::vector<std::string>& dropped) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push(text, after_pause, voice_, &dropped);
    }
    work_cv_.notify_all();
}

// Every stop reaches the device, also one that comes after the synthesis has ended while the
// device still plays the end of the phrase.
void EspeakBackend::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
        ++generation_;
        flush_ = true;
    }
    work_cv_.notify_all();
}

void EspeakBackend::wait_idle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_cv_.wait(lock, [this] { return queue_.empty() && !busy_ && !flush_; });
}

EspeakBackend::Applied EspeakBackend::applied() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return applied_;
}

std::vector<std::string> EspeakBackend::wav_files() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return wav_files_;
}

void EspeakBackend::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_cv_.wait(lock, [this] { return quit_ || flush_ || !queue_.empty(); });
        if (quit_) break;
        // Only this thread writes to the device, so only this thread flushes it: a device
        // library need not take a flush in the middle of a write.
        if (flush_) {
            lock.unlock();
            if (sink_) sink_->flush();
            lock.lock();
            flush_ = false;
            heard_until_ = Clock::now();
            if (queue_.empty()) idle_cv_.notify_all();
            continue;
        }
        // While the device still plays what it was given, the rest of a line that is on its way
        // has time to arrive and join; the device is fed again before it runs dry. After
        // silence there is nothing to wait for.
        const Clock::time_point gather_until = heard_until_ - GATHER_MARGIN;
        if (Clock::now() < gather_until) {
            work_cv_.wait_until(lock, gather_until, [this] { return quit_ || flush_; });
            continue;
        }
        // Everything that came while the last utterance played is joined into this one: the
        // first phrase after silence goes alone, at once.
        Utterance u;
        queue_.take(u);
        const std::uint64_t generation = generation_.load();
        busy_ = true;
        lock.unlock();
        synthesize(u, generation);
        lock.lock();
        busy_ = false;
        if (queue_.empty()) idle_cv_.notify_all();
    }
    busy_ = false;
    idle_cv_.notify_all();
}

// Worker thread only.
void EspeakBackend::apply(const Voice& p) {
    // The variant first: loading a voice may reset what the other settings changed.
    const char* voice = espeak_voice_name(p.voice);
    if (espeak_voice_ != voice && espeak_SetVoiceByName(voice) == EE_OK) espeak_voice_ = voice;
    espeak_SetParameter(espeakRATE, espeak_rate_wpm(p.rate), 0);
    espeak_SetParameter(espeakPITCH, espeak_pitch(p.pitch), 0);
    espeak_SetParameter(espeakVOLUME, espeak_amplitude(p.volume), 0);
    espeak_SetParameter(espeakRANGE, espeak_pitch_range(p.tone), 0);
    Applied a;
    a.rate_wpm = espeak_GetParameter(espeakRATE, 1);
    a.pitch = espeak_GetParameter(espeakPITCH, 1);
    a.amplitude = espeak_GetParameter(espeakVOLUME, 1);
    a.range = espeak_GetParameter(espeakRANGE, 1);
    a.voice = espeak_voice_;
    std::lock_guard<std::mutex> lock(mutex_);
    applied_ = a;
}

// Worker thread only.
void EspeakBackend::synthesize(const Utterance& u, std::uint64_t generation) {
    if (generation != generation_.load()) return; // stopped before it began
    if (config_.on_utterance) config_.on_utterance(u);
    apply(u.voice);
    running_generation_ = generation;
    std::string path;
    if (!config_.wav_dir.empty() && !wav_full_) {
        if (wav_bytes_ + WAV_HEADER_BYTES > config_.wav_limit_bytes) {
            wav_limit_reached();
        } else {
            path = wav_path(config_.wav_dir, next_wav_);
            if (wav_.open(path, sample_rate_)) {
                ++next_wav_;
                wav_bytes_ += WAV_HEADER_BYTES;
            } else {
                wav_failed();
                path.clear();
            }
        }
    }
    espeak_Synth(u.text.c_str(), u.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO, nullptr,
                 nullptr);
    if (path.empty() || !wav_.is_open()) return;
    const bool heard_nothing = wav_.data_bytes() == 0 && generation_.load() != generation;
    if (!wav_.close()) {
        wav_failed();
        return;
    }
    if (heard_nothing) {
        // Stopped before its first sample played: as good as dropped, so no file.
        std::remove(path.c_str());
        wav_bytes_ -= WAV_HEADER_BYTES;
        --next_wav_;
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    wav_files_.push_back(path);
}

int EspeakBackend::callback(short* samples, int count, espeak_EVENT*) {
    EspeakBackend* self = active_engine.load();
    if (self == nullptr) return 1;
    if (self->generation_.load() != self->running_generation_)
        return 1; // espeak-ng abandons the rest of the phrase
    if (samples == nullptr || count <= 0) return 0;
    const std::int16_t* s = reinterpret_cast<const std::int16_t*>(samples);
    std::size_t n = static_cast<std::size_t>(count);
    if (self->config_.on_samples) self->config_.on_samples(s, n);
    self->play(s, n);
    return 0;
}

// Worker thread only. The outputs get the samples a slice at a time, as a device plays them,
// so that a stop between slices ends the speech there, in the device and in the WAV file.
void EspeakBackend::play(const std::int16_t* samples, std::size_t count) {
    const bool writing = wav_.is_open() && !wav_full_;
    if (!sink_ && !writing) return;
    const bool paced = !sink_ && config_.wav_clock > 0;
    if (!paced) {
        for (std::size_t at = 0; at < count; at += slice_samples_) {
            if (generation_.load() != running_generation_) return;
            std::size_t n = std::min(slice_samples_, count - at);
            if (sink_) {
                sink_->write(samples + at, n);
                // The device plays in real time from when it is given samples after silence.
                heard_until_ = std::max(heard_until_, Clock::now()) + lasting(n, 1.0);
            }
            keep(samples + at, n);
        }
        return;
    }
    for (std::size_t at = 0; at < count; at += slice_samples_) {
        Clock::time_point now = Clock::now();
        if (wav_clock_ < now) wav_clock_ = now; // nothing was playing
        std::this_thread::sleep_until(wav_clock_);
        if (generation_.load() != running_generation_) return;
        std::size_t n = std::min(slice_samples_, count - at);
        if (!keep(samples + at, n)) return;
        wav_clock_ += lasting(n, config_.wav_clock);
    }
}

// Worker thread only: appends to the WAV file within the limit; false once it is reached.
bool EspeakBackend::keep(const std::int16_t* samples, std::size_t count) {
    if (!wav_.is_open()) return true;
    if (wav_full_) return false;
    const std::uint64_t room = config_.wav_limit_bytes > wav_bytes_
                                   ? (config_.wav_limit_bytes - wav_bytes_) / sizeof(std::int16_t)
                                   : 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, room));
    if (!wav_.write(samples, n)) {
        wav_.close();
        wav_failed();
        return false;
    }
    wav_bytes_ += n * sizeof(std::int16_t);
    if (n == count) return true;
    wav_limit_reached();
    return false;
}

// Worker thread only. The file keeps what was written whole, and says so in its header.
void EspeakBackend::wav_failed() {
    wav_full_ = true;
    if (config_.fail) config_.fail(wav_.path() + ": " + std::strerror(wav_.error()));
}

// How long n samples last at speed times real time (the device's 1, or the WAV files' clock).
std::chrono::steady_clock::duration EspeakBackend::lasting(std::size_t n, double speed) const {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(n) / sample_rate_ / speed));
}

// Worker thread only.
void EspeakBackend::wav_limit_reached() {
    wav_full_ = true;
    if (config_.notify)
        config_.notify("the WAV files have reached their limit of " +
                       size_text(config_.wav_limit_bytes) + "; no more are written");
}

} // namespace vsynth

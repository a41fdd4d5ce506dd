// The sound device, through pcaudiolib: the audio library espeak-ng itself plays through, so the
// device is chosen the same way (PulseAudio, then ALSA, then OSS). Samples come from our own
// synthesis callback, which lets the same phrase go to a WAV file and to the speakers at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct audio_object;

namespace vsynth {

// Where played samples go. write() may block as a device does, taking samples only as fast as
// it plays them.
class AudioSink {
  public:
    virtual ~AudioSink() = default;
    virtual void write(const std::int16_t* samples, std::size_t count) = 0;
    virtual void flush() = 0; // discards what has not been played yet
    virtual void drain() {}   // waits until everything has been played
};

class SoundDevice : public AudioSink {
  public:
    // False when this program was built without pcaudiolib.
    static bool available();
    // nullptr and a message in error when no device can be opened.
    static std::unique_ptr<SoundDevice> open(int sample_rate, std::string& error);
    ~SoundDevice();

    void write(const std::int16_t* samples, std::size_t count) override;
    void flush() override;
    void drain() override;

  private:
    explicit SoundDevice(audio_object* a) : audio_(a) {}
    audio_object* audio_;
};

} // namespace vsynth

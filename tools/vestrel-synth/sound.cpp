/*
 * Plays 16-bit mono samples through pcaudiolib when VSYNTH_HAVE_PCAUDIO is defined; otherwise the
 * same interface is built with an open that always fails and says why. open hands out a
 * SoundDevice only once the library has opened its audio object, so the other methods use it
 * without a check.
 */
#include "sound.h"

#ifdef VSYNTH_HAVE_PCAUDIO
#include <pcaudiolib/audio.h>

#include <fcntl.h>
#include <unistd.h>
#endif

namespace vsynth {

#ifdef VSYNTH_HAVE_PCAUDIO

bool SoundDevice::available() {
    return true;
}

namespace {

// The audio libraries tried in turn print their own complaints on standard error (ALSA writes
// eight lines when there is no card); while a device is looked for, they go nowhere, and the
// program says in one line what came of it.
class QuietStderr {
  public:
    // Standard error is redirected only if its duplicate was made, since it could not be restored
    // otherwise. The redirection holds for the whole process, so other threads' messages are lost
    // too while it lasts.
    QuietStderr() : saved_(::dup(STDERR_FILENO)) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

  private:
    int saved_;
};

} // namespace

std::unique_ptr<SoundDevice> SoundDevice::open(int sample_rate, std::string& error) {
    // Declared first so that every return restores standard error; the caller prints the message
    // after that, where it can be seen.
    QuietStderr quiet;
    audio_object* a = create_audio_device_object(nullptr, "vestrel-synth", "Speech");
    if (a == nullptr) {
        error = "no sound device found";
        return nullptr;
    }
    int rc =
        audio_object_open(a, AUDIO_OBJECT_FORMAT_S16LE, static_cast<std::uint32_t>(sample_rate), 1);
    if (rc != 0) {
        const char* why = audio_object_strerror(a, rc);
        // The library's reason is copied into error before the object it came from is destroyed.
        error = std::string("no sound device: no sound server or sound card could be opened (") +
                (why != nullptr ? why : "unknown error") + "); use --wav DIR or --text";
        audio_object_destroy(a);
        return nullptr;
    }
    return std::unique_ptr<SoundDevice>(new SoundDevice(a));
}

SoundDevice::~SoundDevice() {
    // Draining first lets samples already queued play to their end before the device is closed.
    audio_object_drain(audio_);
    audio_object_close(audio_);
    audio_object_destroy(audio_);
}

void SoundDevice::write(const std::int16_t* samples, std::size_t count) {
    // The library counts bytes, not samples: 100 samples are passed as 200.
    audio_object_write(audio_, samples, count * sizeof(std::int16_t));
}
// Discards what is queued, whereas drain waits until it has been played.
void SoundDevice::flush() {
    audio_object_flush(audio_);
}
void SoundDevice::drain() {
    audio_object_drain(audio_);
}

#else

bool SoundDevice::available() {
    return false;
}

std::unique_ptr<SoundDevice> SoundDevice::open(int, std::string& error) {
    error = "this vestrel-synth was built without sound output (install libpcaudio-dev and "
            "rebuild); use --wav DIR or --text";
    return nullptr;
}

SoundDevice::~SoundDevice() = default;
// open never returns a device in this build, so these empty bodies only complete the interface for
// callers to link against.
void SoundDevice::write(const std::int16_t*, std::size_t) {}
void SoundDevice::flush() {}
void SoundDevice::drain() {}

#endif

} // namespace vsynth

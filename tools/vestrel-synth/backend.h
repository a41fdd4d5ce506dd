// What a speech engine must offer the protocol: the voice settings in the protocol's own ranges,
// a bounded queue of phrases, and an immediate stop. The espeak-ng engine implements it; tests use
// a fake.
#pragma once

#include <string>
#include <vector>

namespace vsynth {

class SpeechBackend {
  public:
    virtual ~SpeechBackend() = default;
    virtual void set_rate(int rate) = 0;     // 0-9
    virtual void set_pitch(int pitch) = 0;   // 0-99
    virtual void set_volume(int volume) = 0; // 0-9
    virtual void set_voice(int voice) = 0;   // 0-7
    virtual void set_tone(int tone) = 0;     // 0-2
    // Queues a phrase; it is spoken with the settings in force now, whatever follows.
    // after_pause: a clause boundary lies before it. Phrases dropped from a full queue to make
    // room are added to dropped, oldest first.
    virtual void queue(const std::string& text, bool after_pause,
                       std::vector<std::string>& dropped) = 0;
    void speak(const std::string& text) {
        std::vector<std::string> dropped;
        queue(text, false, dropped);
    }
    // Silences the phrase being spoken and drops the queued ones.
    virtual void stop() = 0;
    // Blocks until every queued phrase has been spoken.
    virtual void wait_idle() = 0;
};

// The espeak-ng values the protocol settings map to.
int espeak_rate_wpm(int rate);    // words per minute
int espeak_pitch(int pitch);      // espeak base pitch 0-99
int espeak_amplitude(int volume); // espeak volume, 100 is its normal loudness
int espeak_pitch_range(int tone); // espeak pitch range: bass, normal, treble
const char* espeak_voice_name(int voice);

} // namespace vsynth

#include "session.h"

namespace vsynth {

void Session::print(const std::string& line) {
    if (transcript_ == nullptr) return;
    std::fprintf(transcript_, "%s\n", line.c_str());
    // Whoever reads the transcript through a pipe sees each line as it happens.
    std::fflush(transcript_);
}

void Session::handle(const Event& e) {
    print(transcript_line(e));
    if (backend_ == nullptr) return;
    switch (e.kind) {
    case Event::phrase: {
        dropped_.clear();
        backend_->queue(e.text, e.after_pause, dropped_);
        // What a full queue gave up is never heard; the transcript says so.
        for (const std::string& text : dropped_) print("drop: " + text);
        break;
    }
    case Event::set: apply(e.setting, e.value); break;
    case Event::stop: backend_->stop(); break;
    case Event::defaults: {
        Settings d;
        for (Setting s :
             {Setting::rate, Setting::pitch, Setting::volume, Setting::voice, Setting::tone})
            apply(s, d[s]);
        break;
    }
    }
}

void Session::apply(Setting s, int value) {
    switch (s) {
    case Setting::rate: backend_->set_rate(value); break;
    case Setting::pitch: backend_->set_pitch(value); break;
    case Setting::volume: backend_->set_volume(value); break;
    case Setting::voice: backend_->set_voice(value); break;
    case Setting::tone: backend_->set_tone(value); break;
    // espeak-ng speaks no punctuation of its own here (the reader names it), and has no
    // counterpart of the frequency setting: both are accepted and dropped.
    case Setting::punctuation:
    case Setting::frequency: break;
    }
}

} // namespace vsynth

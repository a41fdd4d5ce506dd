// The byte protocol of a DoubleTalk LT style serial synthesizer, as a pure state machine: bytes
// in, events out. Nothing here touches speech, files or the clock, so every rule is testable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vsynth {

constexpr std::uint8_t SPEAK_BYTE = 0x0D;   // carriage return: speak what has accumulated
constexpr std::uint8_t END_BYTE = 0x00;     // NUL ends a phrase as a carriage return does
constexpr std::uint8_t STOP_BYTE = 0x18;    // stop at once, drop what is pending
constexpr std::uint8_t COMMAND_BYTE = 0x01; // starts [+|-]digits letter
constexpr std::size_t DEFAULT_PENDING_LIMIT = 1024;

enum class Setting { rate, pitch, volume, voice, tone, punctuation, frequency };
constexpr int SETTING_COUNT = 7;

struct SettingInfo {
    Setting setting;
    char letter;
    const char* name; // as printed in the transcript
    int min, max, initial;
};

// Indexed by Setting.
const SettingInfo& setting_info(Setting s);
// The setting a command letter selects, or nullptr for letters the protocol ignores.
const SettingInfo* setting_for_letter(char letter);

struct Settings {
    int value[SETTING_COUNT];
    Settings(); // every setting at its default
    int operator[](Setting s) const { return value[static_cast<int>(s)]; }
    int& operator[](Setting s) { return value[static_cast<int>(s)]; }
};

struct Event {
    enum Kind { phrase, set, defaults, stop } kind;
    std::string text; // phrase: the words to speak
    Setting setting = Setting::rate;
    int value = 0; // set: the new absolute value, already clamped
    // phrase: a blank phrase was ended since the phrase before, which marks a clause boundary
    // (a screen reader frames each message and each punctuation name with phrase ends).
    bool after_pause = false;

    static Event make_phrase(std::string t) { return {phrase, std::move(t), Setting::rate, 0}; }
    static Event make_set(Setting s, int v) { return {set, {}, s, v}; }
    static Event make_defaults() { return {defaults, {}, Setting::rate, 0}; }
    static Event make_stop() { return {stop, {}, Setting::rate, 0}; }
    bool operator==(const Event& o) const;
};

// One line of the --text transcript for an event.
std::string transcript_line(const Event& e);

class ProtocolParser {
  public:
    explicit ProtocolParser(std::size_t pending_limit = DEFAULT_PENDING_LIMIT);

    void feed(std::string_view bytes, std::vector<Event>& out);
    void feed_byte(std::uint8_t b, std::vector<Event>& out);
    // End of input: what is pending is spoken rather than lost.
    void finish(std::vector<Event>& out);
    // A new connection: the old one's unspoken text and half-read command are dropped. The
    // settings stay, as a device keeps them when its cable is plugged in again.
    void drop_pending(std::vector<Event>& out);

    const Settings& settings() const { return settings_; }
    std::size_t pending_size() const { return pending_.size(); }

  private:
    enum class State { text, command };
    // A command that came after some of the pending text: it takes effect at that position.
    struct Mark {
        std::size_t at;
        Event event;
    };
    void emit_phrase(std::string_view text, std::vector<Event>& out);
    void speak_up_to(std::size_t end, std::vector<Event>& out);
    void release_marks(std::vector<Event>& out);
    void command_event(Event e, std::vector<Event>& out);
    void flush_full(std::vector<Event>& out);
    void finish_command(std::uint8_t letter, std::vector<Event>& out);
    void text_byte(std::uint8_t b, std::vector<Event>& out);

    std::size_t limit_;
    std::string pending_;
    std::vector<Mark> marks_; // in the order of their positions
    Settings settings_;
    State state_ = State::text;
    int sign_ = 0; // 0 absolute, +1 or -1 relative
    bool have_digits_ = false;
    int number_ = 0;
    bool pause_ = false; // a blank phrase ended since the last phrase
};

} // namespace vsynth

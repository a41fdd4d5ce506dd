#include "protocol.h"

#include <algorithm>

namespace vsynth {

namespace {

constexpr SettingInfo SETTINGS[] = {
    {Setting::rate, 's', "rate", 0, 9, 5},
    {Setting::pitch, 'p', "pitch", 0, 99, 50},
    {Setting::volume, 'v', "volume", 0, 9, 5},
    {Setting::voice, 'o', "voice", 0, 7, 0},
    {Setting::tone, 'x', "tone", 0, 2, 1},
    {Setting::punctuation, 'b', "punctuation", 0, 15, 0},
    {Setting::frequency, 'f', "frequency", 0, 9, 5},
};
static_assert(sizeof SETTINGS / sizeof SETTINGS[0] == SETTING_COUNT, "one entry per setting");

constexpr bool indexed_by_setting() {
    for (int i = 0; i < SETTING_COUNT; ++i)
        if (static_cast<int>(SETTINGS[i].setting) != i) return false;
    return true;
}
static_assert(indexed_by_setting(), "setting_info() indexes the table by Setting");

// Commands that a DoubleTalk LT answers or uses for its own set-up: interrogate and the two
// that take no part in speech here. They end the command and do nothing.
constexpr bool is_inert_command(std::uint8_t b) {
    return b == '?' || b == '*' || b == '#';
}

constexpr std::uint8_t lower(std::uint8_t b) {
    return b >= 'A' && b <= 'Z' ? static_cast<std::uint8_t>(b - 'A' + 'a') : b;
}

// Keeps a long digit run from overflowing; any value this large clamps to the maximum anyway.
constexpr int NUMBER_CAP = 100000;

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

bool is_printable(std::uint8_t b) {
    return b >= 0x20 && b <= 0x7E;
}

} // namespace

const SettingInfo& setting_info(Setting s) {
    return SETTINGS[static_cast<int>(s)];
}

const SettingInfo* setting_for_letter(char letter) {
    const char l = static_cast<char>(lower(static_cast<std::uint8_t>(letter)));
    for (const SettingInfo& info : SETTINGS)
        if (info.letter == l) return &info;
    return nullptr;
}

Settings::Settings() {
    for (const SettingInfo& info : SETTINGS) (*this)[info.setting] = info.initial;
}

bool Event::operator==(const Event& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
    case phrase: return text == o.text && after_pause == o.after_pause;
    case set: return setting == o.setting && value == o.value;
    default: return true;
    }
}

std::string transcript_line(const Event& e) {
    switch (e.kind) {
    case Event::phrase: return "say: " + e.text;
    case Event::set:
        return std::string("set: ") + setting_info(e.setting).name + " " + std::to_string(e.value);
    case Event::defaults: return "set: defaults";
    case Event::stop: return "stop";
    }
    return {};
}

ProtocolParser::ProtocolParser(std::size_t pending_limit)
    : limit_(pending_limit < 2 ? 2 : pending_limit) {
    pending_.reserve(limit_);
}

void ProtocolParser::feed(std::string_view bytes, std::vector<Event>& out) {
    for (char c : bytes) feed_byte(static_cast<std::uint8_t>(c), out);
}

void ProtocolParser::feed_byte(std::uint8_t b, std::vector<Event>& out) {
    if (state_ == State::command) {
        if ((b == '+' || b == '-') && sign_ == 0 && !have_digits_) {
            sign_ = b == '+' ? 1 : -1;
            return;
        }
        if (b >= '0' && b <= '9') {
            number_ = number_ * 10 + (b - '0');
            if (number_ > NUMBER_CAP) number_ = NUMBER_CAP;
            have_digits_ = true;
            return;
        }
        if (b == '@' || (lower(b) >= 'a' && lower(b) <= 'z') || is_inert_command(b)) {
            finish_command(b, out);
            return;
        }
        // Twice the command character is that character as text, which has no sound: the
        // letter after it is text again.
        if (b == COMMAND_BYTE && sign_ == 0 && !have_digits_) {
            state_ = State::text;
            return;
        }
        // Anything else breaks the command off; the byte keeps its ordinary meaning, so a
        // stop or a carriage return is never swallowed by a malformed command.
        state_ = State::text;
    }
    text_byte(b, out);
}

void ProtocolParser::text_byte(std::uint8_t b, std::vector<Event>& out) {
    switch (b) {
    case SPEAK_BYTE:
    case END_BYTE:
        if (pending_.find_first_not_of(' ') == std::string::npos) pause_ = true;
        speak_up_to(pending_.size(), out);
        pending_.clear();
        return;
    case STOP_BYTE:
        release_marks(out);
        pending_.clear();
        pause_ = false;
        out.push_back(Event::make_stop());
        return;
    case COMMAND_BYTE:
        state_ = State::command;
        sign_ = 0;
        have_digits_ = false;
        number_ = 0;
        return;
    default: break;
    }
    if (!is_printable(b)) return;
    pending_.push_back(static_cast<char>(b));
    if (pending_.size() >= limit_) flush_full(out);
}

void ProtocolParser::finish_command(std::uint8_t letter, std::vector<Event>& out) {
    state_ = State::text;
    if (letter == '@') {
        settings_ = Settings();
        command_event(Event::make_defaults(), out);
        return;
    }
    const SettingInfo* info = setting_for_letter(static_cast<char>(letter));
    if (info == nullptr || !have_digits_) return;
    int v = sign_ == 0 ? number_ : settings_[info->setting] + sign_ * number_;
    v = clamp(v, info->min, info->max);
    settings_[info->setting] = v;
    command_event(Event::make_set(info->setting, v), out);
}

// A command before any text of the phrase takes effect at once; one after some text waits for
// the phrase to be spoken, so that the text before it keeps the settings it was written under.
void ProtocolParser::command_event(Event e, std::vector<Event>& out) {
    if (pending_.find_first_not_of(' ') == std::string::npos) {
        release_marks(out);
        pending_.clear();
        out.push_back(std::move(e));
        return;
    }
    const std::size_t at = pending_.size();
    // Marks at one position collapse to the last value of each setting (defaults wipe them
    // all), so their number stays bounded by the pending text.
    auto same_place = [&](const Mark& m) {
        return m.at == at && (e.kind == Event::defaults ||
                              (m.event.kind == Event::set && m.event.setting == e.setting));
    };
    marks_.erase(std::remove_if(marks_.begin(), marks_.end(), same_place), marks_.end());
    marks_.push_back({at, std::move(e)});
}

// Speaks pending_[0, end) in pieces, each followed by the commands that came after it.
void ProtocolParser::speak_up_to(std::size_t end, std::vector<Event>& out) {
    std::size_t from = 0, used = 0;
    for (; used < marks_.size() && marks_[used].at <= end; ++used) {
        emit_phrase(std::string_view(pending_).substr(from, marks_[used].at - from), out);
        out.push_back(std::move(marks_[used].event));
        from = marks_[used].at;
    }
    emit_phrase(std::string_view(pending_).substr(from, end - from), out);
    marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(used));
}

// Text that will not be spoken still leaves its commands' settings behind.
void ProtocolParser::release_marks(std::vector<Event>& out) {
    for (Mark& m : marks_) out.push_back(std::move(m.event));
    marks_.clear();
}

void ProtocolParser::emit_phrase(std::string_view text, std::vector<Event>& out) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return; // a blank phrase has nothing to say
    std::size_t last = text.find_last_not_of(' ');
    out.push_back(Event::make_phrase(std::string(text.substr(first, last - first + 1))));
    out.back().after_pause = pause_;
    pause_ = false;
}

// A full buffer is spoken up to its last blank, so that no word is cut in two; the words after
// it stay pending.
void ProtocolParser::flush_full(std::vector<Event>& out) {
    std::size_t blank = pending_.rfind(' ');
    if (blank == std::string::npos) {
        speak_up_to(pending_.size(), out);
        pending_.clear();
        return;
    }
    speak_up_to(blank, out);
    pending_.erase(0, blank + 1);
    for (Mark& m : marks_) m.at -= blank + 1;
}

void ProtocolParser::finish(std::vector<Event>& out) {
    state_ = State::text;
    speak_up_to(pending_.size(), out);
    pending_.clear();
}

void ProtocolParser::drop_pending(std::vector<Event>& out) {
    state_ = State::text;
    release_marks(out);
    pending_.clear();
}

} // namespace vsynth

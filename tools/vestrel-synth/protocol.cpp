#include "protocol.h"

namespace vsynth {

namespace {

// Order follows the Setting enumeration.
const SettingInfo SETTINGS[SETTING_COUNT] = {
    {Setting::rate, 's', "rate", 0, 9, 5},
    {Setting::pitch, 'p', "pitch", 0, 99, 50},
    {Setting::volume, 'v', "volume", 0, 9, 5},
    {Setting::voice, 'o', "voice", 0, 7, 0},
    {Setting::tone, 'x', "tone", 0, 2, 1},
    {Setting::punctuation, 'b', "punctuation", 0, 15, 0},
    {Setting::frequency, 'f', "frequency", 0, 9, 5},
};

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
    for (const SettingInfo& info : SETTINGS)
        if (info.letter == letter) return &info;
    return nullptr;
}

Settings::Settings() {
    for (const SettingInfo& info : SETTINGS) (*this)[info.setting] = info.initial;
}

bool Event::operator==(const Event& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
    case phrase: return text == o.text;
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
        if (b == '@' || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
            finish_command(static_cast<char>(b), out);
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
        emit_phrase(pending_, out);
        pending_.clear();
        return;
    case STOP_BYTE:
        pending_.clear();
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

void ProtocolParser::finish_command(char letter, std::vector<Event>& out) {
    state_ = State::text;
    if (letter == '@') {
        settings_ = Settings();
        out.push_back(Event::make_defaults());
        return;
    }
    const SettingInfo* info = setting_for_letter(letter);
    if (info == nullptr || !have_digits_) return;
    int v = sign_ == 0 ? number_ : settings_[info->setting] + sign_ * number_;
    v = clamp(v, info->min, info->max);
    settings_[info->setting] = v;
    out.push_back(Event::make_set(info->setting, v));
}

void ProtocolParser::emit_phrase(std::string_view text, std::vector<Event>& out) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return; // a blank phrase has nothing to say
    std::size_t last = text.find_last_not_of(' ');
    out.push_back(Event::make_phrase(std::string(text.substr(first, last - first + 1))));
}

// A full buffer is spoken up to its last blank, so that no word is cut in two; the words after
// it stay pending.
void ProtocolParser::flush_full(std::vector<Event>& out) {
    std::size_t blank = pending_.rfind(' ');
    if (blank == std::string::npos) {
        emit_phrase(pending_, out);
        pending_.clear();
        return;
    }
    emit_phrase(std::string_view(pending_).substr(0, blank), out);
    pending_.erase(0, blank + 1);
}

void ProtocolParser::finish(std::vector<Event>& out) {
    state_ = State::text;
    emit_phrase(pending_, out);
    pending_.clear();
}

} // namespace vsynth

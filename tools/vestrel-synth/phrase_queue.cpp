#include "phrase_queue.h"

#include <algorithm>
#include <iterator>

namespace vsynth {

namespace {

// How Vestrel names the punctuation characters, each sent as its own phrase.
constexpr std::string_view PUNCTUATION_NAMES[] = {
    "exclamation",  "double quote", "hash",        "dollar",       "per cent",    "ampersand",
    "quote",        "left paren",   "right paren", "star",         "plus",        "commar",
    "dash",         "period",       "slash",       "cowlon",       "semi cowlon", "less than",
    "eekwals",      "greater than", "question",    "at",           "left braket", "back slash",
    "right braket", "up arrow",     "underline",   "grave accent", "left brace",  "bar",
    "right brace",  "tilda",
};
static_assert(std::size(PUNCTUATION_NAMES) == 32, "one name for each ASCII punctuation code");

// espeak-ng pauses at these by itself.
bool ends_clause(std::string_view text) {
    return !text.empty() && std::string_view(".,;:!?").find(text.back()) != std::string_view::npos;
}

// A phrase of one character is a letter spelled out, as typing echoes it. espeak-ng reads a lone
// "a" among other letters as the article, so a spelled "a" is spoken on its own.
bool joins_as_letters(std::string_view a, std::string_view b) {
    if (a.size() != 1 || b.size() != 1) return true;
    auto article = [](char c) { return c == 'a' || c == 'A'; };
    return !article(a[0]) && !article(b[0]);
}

} // namespace

bool is_punctuation_name(std::string_view phrase) {
    return std::find(std::begin(PUNCTUATION_NAMES), std::end(PUNCTUATION_NAMES), phrase) !=
           std::end(PUNCTUATION_NAMES);
}

void PhraseQueue::push(std::string_view text, bool after_pause, const Voice& voice,
                       std::vector<std::string>* dropped) {
    while (!items_.empty() && bytes_ + text.size() > limit_) {
        bytes_ -= items_.front().text.size();
        if (dropped != nullptr) dropped->push_back(std::move(items_.front().text));
        items_.pop_front();
    }
    items_.push_back({std::string(text), after_pause, voice});
    bytes_ += text.size();
}

void PhraseQueue::clear() {
    items_.clear();
    bytes_ = 0;
}

bool PhraseQueue::take(Utterance& out) {
    if (items_.empty()) return false;
    out.text = items_.front().text;
    out.voice = items_.front().voice;
    out.phrases = 1;
    std::string last = std::move(items_.front().text);
    bytes_ -= last.size();
    items_.pop_front();
    while (!items_.empty() && items_.front().voice == out.voice &&
           joins_as_letters(last, items_.front().text)) {
        Item& next = items_.front();
        // A clause boundary keeps a pause in the joined text: espeak-ng pauses at a comma
        // without ending the sentence's intonation. A punctuation name is said as dictated,
        // with the pause after it only ("ready period, Check"), not on both sides.
        const bool name = is_punctuation_name(next.text);
        const bool clause = (next.after_pause && !name) || is_punctuation_name(last);
        out.text += clause && !ends_clause(last) ? ", " : " ";
        out.text += next.text;
        ++out.phrases;
        bytes_ -= next.text.size();
        last = std::move(next.text);
        items_.pop_front();
    }
    return true;
}

} // namespace vsynth

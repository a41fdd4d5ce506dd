// The phrases waiting to be spoken. A screen reader ends a phrase at every blank, so each word
// arrives on its own; spoken one by one they sound like a list. What waits while the previous
// utterance plays is joined into the next one, as long as the voice settings do not change.
// The waiting text is bounded: a flood drops its oldest phrases, never the newest.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vsynth {

// About what the hardware synthesizers of this kind hold.
constexpr std::size_t QUEUE_LIMIT = 4096;

// The voice settings in the protocol's own ranges.
struct Voice {
    int rate = 5, pitch = 50, volume = 5, voice = 0, tone = 1;
    bool operator==(const Voice&) const = default;
};

struct Utterance {
    std::string text;
    Voice voice;
    std::size_t phrases = 0; // how many were joined
};

// True for the names a screen reader says for punctuation characters ("period", "commar").
bool is_punctuation_name(std::string_view phrase);

class PhraseQueue {
  public:
    explicit PhraseQueue(std::size_t limit = QUEUE_LIMIT) : limit_(limit) {}

    // Queues a phrase to be spoken with voice; after_pause: a clause boundary lies before it.
    // The oldest phrases are dropped to make room; their texts go to dropped, oldest first. A
    // phrase longer than the limit (the parser's phrases are far shorter) waits alone.
    void push(std::string_view text, bool after_pause, const Voice& voice,
              std::vector<std::string>* dropped = nullptr);
    void clear();
    bool empty() const { return items_.empty(); }
    std::size_t bytes() const { return bytes_; } // the text waiting, in bytes
    // Takes the phrases at the front that share one voice as one utterance; false when empty.
    bool take(Utterance& out);

  private:
    struct Item {
        std::string text;
        bool after_pause;
        Voice voice;
    };
    std::size_t limit_;
    std::size_t bytes_ = 0;
    std::deque<Item> items_;
};

} // namespace vsynth

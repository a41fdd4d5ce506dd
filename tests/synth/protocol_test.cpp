/*
 * Feeds byte strings to a ProtocolParser and compares the events that come out with the expected
 * ones. The table tests go through check_cases, which gives each case a parser of its own and
 * compares both event lists as text. Tests about state that outlives one call, such as settings,
 * pending text or the place where input is cut, hold a parser themselves and pass the same output
 * vector to successive calls, so order across calls is checked too. A small buffer limit is passed
 * where the speaking of a full buffer is under test.
 */
#include "protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace vsynth {
namespace {

using E = Event;

// The parser is new on each call, so relative commands count from the default settings. Neither
// finish nor drop_pending is called: text that no carriage return, NUL, stop or full buffer has
// dealt with stays in the parser and is missing from the result.
std::vector<Event> parse(std::string_view bytes, std::size_t limit = DEFAULT_PENDING_LIMIT) {
    ProtocolParser p(limit);
    std::vector<Event> out;
    p.feed(bytes, out);
    return out;
}

// Brackets keep neighbouring events apart, as in "[say: hello][stop]", and a failed comparison
// prints readable lines. No events give an empty string. The after_pause flag has a test of its
// own that reads it from the events directly.
std::string show(const std::vector<Event>& events) {
    std::ostringstream s;
    for (const Event& e : events) s << "[" << transcript_line(e) << "]";
    return s.str();
}

struct Case {
    const char* what;
    // A std::string rather than a C string, so that a case can carry a NUL byte when it is built
    // with an explicit length.
    std::string bytes;
    std::vector<Event> expected;
};

void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(show(parse(c.bytes)), show(c.expected)) << c.what;
}

const Setting RATE = Setting::rate, PITCH = Setting::pitch, VOLUME = Setting::volume,
              VOICE = Setting::voice, TONE = Setting::tone;

TEST(Protocol, CarriageReturnSpeaksWhatHasAccumulated) {
    check_cases({
        {"one phrase", "hello\r", {E::make_phrase("hello")}},
        {"nothing without CR", "hello", {}},
        {"two phrases", "one\rtwo\r", {E::make_phrase("one"), E::make_phrase("two")}},
        {"blank phrases say nothing", "\r\r   \r", {}},
        {"outer blanks trimmed, inner kept", "  two  words \r", {E::make_phrase("two  words")}},
        {"all printable ASCII passes", " !\"#~\r", {E::make_phrase("!\"#~")}},
    });
}

// Two phrase ends in a row (the reader frames every message and punctuation name so) mark a
// clause boundary before the next phrase; a stop forgets it.
TEST(Protocol, BlankPhraseMarksTheNextOneAsAfterAPause) {
    // In "one\r\rtwo\rthree\r" the first return speaks "one", the second finds nothing to say and
    // marks "two"; a single return separates "two" from "three", so "three" is unmarked. A phrase
    // of blanks counts as empty, and a command between the mark and the text does not clear it. At
    // the start of the stream one lone return is enough.
    const struct {
        std::string bytes;
        std::vector<bool> after_pause;
    } cases[] = {
        {"one\r\rtwo\rthree\r", {false, true, false}},
        {"one\r  \r\x01"
         "3stwo\r",
         {false, true}},
        {"one\r\r\x18two\r", {false, false}},
        {"\rfirst\r", {true}},
    };
    for (const auto& c : cases) {
        std::vector<bool> got;
        // Only phrases contribute a flag; the set and stop events that some of these inputs also
        // produce are passed over.
        for (const Event& e : parse(c.bytes))
            if (e.kind == Event::phrase) got.push_back(e.after_pause);
        EXPECT_EQ(got, c.after_pause) << show(parse(c.bytes));
    }
}

TEST(Protocol, StopByteCancelsAndDropsPending) {
    // Literals are split after a hex escape because the escape takes in every hex digit that
    // follows: "\x18def" would not be 18h and three letters. In the first case the return after
    // the stop finds no text, so the stop is the only event. In the last, the stop discards the
    // unfinished number, which leaves "s" as ordinary text.
    check_cases({
        {"pending dropped", "abc\x18\r", {E::make_stop()}},
        {"text after stop is new",
         "abc\x18"
         "def\r",
         {E::make_stop(), E::make_phrase("def")}},
        {"spoken phrase then stop", "abc\r\x18", {E::make_phrase("abc"), E::make_stop()}},
        {"stop breaks off a command",
         "\x01"
         "5\x18"
         "s\r",
         {E::make_stop(), E::make_phrase("s")}},
    });
}

TEST(Protocol, CommandsSetEachSettingWithinItsRange) {
    // No text is pending in these cases, so each event appears without a carriage return. Relative
    // values start from the current setting and are clamped after the sum: +2 on rate 5 gives 7,
    // -7 gives -2 and so 0, +30 on pitch 50 gives 80. The fourteen-digit number does not fit in 32
    // bits, so reading digits must not overflow before the clamp is applied.
    check_cases({
        {"rate",
         "\x01"
         "9s",
         {E::make_set(RATE, 9)}},
        {"pitch",
         "\x01"
         "20p",
         {E::make_set(PITCH, 20)}},
        {"volume",
         "\x01"
         "3v",
         {E::make_set(VOLUME, 3)}},
        {"voice",
         "\x01"
         "7o",
         {E::make_set(VOICE, 7)}},
        {"tone",
         "\x01"
         "2x",
         {E::make_set(TONE, 2)}},
        {"punctuation",
         "\x01"
         "15b",
         {E::make_set(Setting::punctuation, 15)}},
        {"frequency",
         "\x01"
         "4f",
         {E::make_set(Setting::frequency, 4)}},
        {"leading zeros",
         "\x01"
         "007s",
         {E::make_set(RATE, 7)}},
        {"rate clamps",
         "\x01"
         "12s",
         {E::make_set(RATE, 9)}},
        {"pitch clamps",
         "\x01"
         "150p",
         {E::make_set(PITCH, 99)}},
        {"voice clamps",
         "\x01"
         "8o",
         {E::make_set(VOICE, 7)}},
        {"tone clamps",
         "\x01"
         "3x",
         {E::make_set(TONE, 2)}},
        {"huge number clamps",
         "\x01"
         "99999999999999s",
         {E::make_set(RATE, 9)}},
        {"relative up",
         "\x01"
         "+2s",
         {E::make_set(RATE, 7)}},
        {"relative down clamps at 0",
         "\x01"
         "-7s",
         {E::make_set(RATE, 0)}},
        {"relative from the last value",
         "\x01"
         "3s\x01"
         "+1s\x01"
         "-2s",
         {E::make_set(RATE, 3), E::make_set(RATE, 4), E::make_set(RATE, 2)}},
        {"relative pitch",
         "\x01"
         "+30p",
         {E::make_set(PITCH, 80)}},
        {"defaults",
         "\x01"
         "@",
         {E::make_defaults()}},
        {"relative after defaults starts from 5",
         "\x01"
         "9s\x01"
         "@\x01"
         "+1s",
         {E::make_set(RATE, 9), E::make_defaults(), E::make_set(RATE, 6)}},
        {"a new 01h after digits restarts the command",
         "\x01"
         "5\x01"
         "4v",
         {E::make_set(VOLUME, 4)}},
    });
}

TEST(Protocol, MalformedAndUnknownCommandsAreHarmless) {
    // What ends a bad command decides what becomes of that byte. A letter is swallowed with the
    // command, so "5zhi" leaves "hi". A blank or a second sign returns to the text, so "+-5s"
    // leaves "-5s". A carriage return keeps its own meaning and speaks the "ab" that was waiting.
    // Ignored control and high bytes do not divide the phrase around them.
    check_cases({
        {"unknown letter consumed",
         "\x01"
         "5zhi\r",
         {E::make_phrase("hi")}},
        {"no digits: ignored, letter consumed",
         "\x01"
         "shello\r",
         {E::make_phrase("hello")}},
        {"sign without digits",
         "\x01"
         "+s",
         {}},
        {"CR ends a broken command and speaks",
         "ab\x01"
         "5\r",
         {E::make_phrase("ab")}},
        {"blank breaks the command, text goes on",
         "\x01"
         "5 x\r",
         {E::make_phrase("x")}},
        {"second sign breaks the command",
         "\x01"
         "+-5s\r",
         {E::make_phrase("-5s")}},
        {"control bytes and high bytes ignored",
         "a\x02"
         "b\x07"
         "c\n\x1b\x7f\x80\xff"
         "d\r",
         {E::make_phrase("abcd")}},
    });
}

// Command letters in either case, as the manual of the DoubleTalk LT writes them in upper case.
TEST(Protocol, CommandLettersInEitherCase) {
    // Case makes no difference to relative commands either: +3S on the default rate 5 gives 8. An
    // unknown capital is swallowed like a small one, so "5Zhi" speaks "hi" and not "Zhi".
    check_cases({
        {"rate",
         "\x01"
         "5S",
         {E::make_set(RATE, 5)}},
        {"volume",
         "\x01"
         "9V",
         {E::make_set(VOLUME, 9)}},
        {"tone",
         "\x01"
         "2X",
         {E::make_set(TONE, 2)}},
        {"punctuation",
         "\x01"
         "3B",
         {E::make_set(Setting::punctuation, 3)}},
        {"frequency",
         "\x01"
         "0F",
         {E::make_set(Setting::frequency, 0)}},
        {"pitch and voice",
         "\x01"
         "70P\x01"
         "1O",
         {E::make_set(PITCH, 70), E::make_set(VOICE, 1)}},
        {"relative",
         "\x01"
         "+3S",
         {E::make_set(RATE, 8)}},
        {"unknown upper case letter consumed",
         "\x01"
         "5Zhi\r",
         {E::make_phrase("hi")}},
    });
}

// A command inside a phrase governs the text after it; the text before it keeps the settings
// in force when it was written.
TEST(Protocol, CommandInsideAPhraseAppliesFromItsPosition) {
    // Once text is pending, a command waits with it, and its event comes out between the pieces of
    // text on either side. Values are worked out as the commands are read, but one place reports a
    // setting once: 1s, 2s and +1s after "a" give only rate 3. Blanks alone do not count as
    // pending text, so a command after them is reported at once. A stop discards the text, yet the
    // waiting setting is still reported, ahead of the stop.
    check_cases({
        {"the manual's example",
         "\x01"
         "2V Hello. \x01"
         "9V Hello.\r",
         {E::make_set(VOLUME, 2), E::make_phrase("Hello."), E::make_set(VOLUME, 9),
          E::make_phrase("Hello.")}},
        {"several commands in one phrase",
         "a \x01"
         "1s b \x01"
         "2p\x01"
         "3v c\r",
         {E::make_phrase("a"), E::make_set(RATE, 1), E::make_phrase("b"), E::make_set(PITCH, 2),
          E::make_set(VOLUME, 3), E::make_phrase("c")}},
        {"only the last value of a setting at one place",
         "a\x01"
         "1s\x01"
         "2s\x01"
         "+1s b\r",
         {E::make_phrase("a"), E::make_set(RATE, 3), E::make_phrase("b")}},
        {"defaults wipe what came before at that place",
         "a\x01"
         "1s\x01"
         "@b\r",
         {E::make_phrase("a"), E::make_defaults(), E::make_phrase("b")}},
        {"a command at the end of the text",
         "word\x01"
         "9s\r",
         {E::make_phrase("word"), E::make_set(RATE, 9)}},
        {"nothing waits before the first text",
         "  \x01"
         "9shi\r",
         {E::make_set(RATE, 9), E::make_phrase("hi")}},
        {"a stop drops the text but keeps the setting",
         "one \x01"
         "9s two\x18",
         {E::make_set(RATE, 9), E::make_stop()}},
    });
    // Commands of a long run keep their places when the full buffer is spoken.
    EXPECT_EQ(show(parse("aaa \x01"
                         "1sbbb ccc \x01"
                         "2sddd eee\r",
                         12)),
              show({E::make_phrase("aaa"), E::make_set(RATE, 1), E::make_phrase("bbb ccc"),
                    E::make_set(RATE, 2), E::make_phrase("ddd eee")}));
}

TEST(Protocol, DeviceSpecificCommandsAndBytes) {
    // The explicit lengths 8 and 4 count the embedded NUL, at which a plain C string would end. A
    // second 01h directly after the first cancels the command, so "9s" is spoken as text, whereas
    // 01h after digits begins a new command. A setting already at its limit is still reported: -5
    // takes the rate from 5 to 0, and -9 yields a second event with 0.
    check_cases({
        {"interrogate is no text", "\x01?hi\r", {E::make_phrase("hi")}},
        {"01h * and 01h # are no text",
         "\x01"
         "5*a\x01#b\r",
         {E::make_phrase("ab")}},
        {"NUL ends a phrase",
         std::string("one\0two\r", 8),
         {E::make_phrase("one"), E::make_phrase("two")}},
        {"NUL ends a broken command",
         std::string("a\x01"
                     "5\0",
                     4),
         {E::make_phrase("a")}},
        {"01h 01h leaves the next letter as text",
         "\x01\x01"
         "9shi\r",
         {E::make_phrase("9shi")}},
        {"relative values clamp at both ends",
         "\x01"
         "+99p\x01"
         "-5s\x01"
         "-9s",
         {E::make_set(PITCH, 99), E::make_set(RATE, 0), E::make_set(RATE, 0)}},
    });
}

// A connection that ends leaves nothing behind for the next one but its settings.
TEST(Protocol, DroppingPendingForgetsTextAndHalfCommands) {
    // In the third case the parser must forget the "+4"; otherwise the "s" of the second input
    // would complete a rate command and never be spoken.
    const struct {
        const char* what;
        std::string first, second;
        std::vector<Event> expected;
    } cases[] = {
        {"half a phrase", "from A, half a phr", "from B\r", {E::make_phrase("from B")}},
        {"half a command", "\x01", "9shello\r", {E::make_phrase("9shello")}},
        {"half a command with digits", "\x01+4", "s\r", {E::make_phrase("s")}},
        {"a waiting command keeps its setting",
         "a \x01"
         "7s b",
         "c\r",
         {E::make_set(RATE, 7), E::make_phrase("c")}},
    };
    for (const auto& c : cases) {
        ProtocolParser p;
        std::vector<Event> out;
        p.feed(c.first, out);
        // Takes the output vector because a setting that was waiting behind dropped text is still
        // reported here. In the last case "a" and "b" vanish but rate 7 comes out, so listeners
        // agree with the parser's settings.
        p.drop_pending(out);
        p.feed(c.second, out);
        EXPECT_EQ(show(out), show(c.expected)) << c.what;
        EXPECT_EQ(p.pending_size(), 0u) << c.what;
    }
    ProtocolParser p;
    std::vector<Event> out;
    p.feed("\x01"
           "2s",
           out);
    // Nothing is pending at this point, so this must change nothing: +1 then gives 3 from the kept
    // rate 2, where a reset to the default 5 would give 6.
    p.drop_pending(out);
    p.feed("\x01+1s", out);
    EXPECT_EQ(show(out), show({E::make_set(RATE, 2), E::make_set(RATE, 3)})) << "settings stay";
}

TEST(Protocol, SettingsStateFollowsCommands) {
    ProtocolParser p;
    std::vector<Event> out;
    p.feed("\x01"
           "2s\x01"
           "70p\x01"
           "+2v\x01"
           "3o\x01"
           "0x",
           out);
    // The parser itself holds the values in force, with relative ones already resolved: +2 on the
    // default volume 5 is stored as 7.
    EXPECT_EQ(p.settings()[RATE], 2);
    EXPECT_EQ(p.settings()[PITCH], 70);
    EXPECT_EQ(p.settings()[VOLUME], 7);
    EXPECT_EQ(p.settings()[VOICE], 3);
    EXPECT_EQ(p.settings()[TONE], 0);
    p.feed("\x01@", out);
    Settings d;
    for (int i = 0; i < SETTING_COUNT; ++i) EXPECT_EQ(p.settings().value[i], d.value[i]) << i;
    // The loop above would also pass if the defaults themselves changed, as both sides would
    // change together. These lines pin the numbers that the relative cases in the other tests
    // count from.
    EXPECT_EQ(d[RATE], 5);
    EXPECT_EQ(d[PITCH], 50);
    EXPECT_EQ(d[VOLUME], 5);
    EXPECT_EQ(d[VOICE], 0);
}

// Bytes arrive in whatever pieces the serial line or the socket delivers; the events must not
// depend on where the stream was cut.
TEST(Protocol, SplitInputGivesTheSameEvents) {
    // Mixes what a cut could disturb: signed numbers, an ignored byte, an unknown letter,
    // defaults, and a stop that drops "tail".
    const std::string stream = "\x18\x01"
                               "0s\rVestrel installed\r\x01"
                               "+12p garbage\x07\x01"
                               "zmore\r"
                               "\x01"
                               "@tail\x18"
                               "last words\r";
    const std::string whole = show(parse(stream));
    // Without this, a parser that produced nothing at all would pass every comparison below.
    ASSERT_FALSE(whole.empty());
    // Both ends are included, so an empty feed before or after the whole stream must make no
    // difference.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        ProtocolParser p;
        std::vector<Event> out;
        p.feed(std::string_view(stream).substr(0, cut), out);
        p.feed(std::string_view(stream).substr(cut), out);
        EXPECT_EQ(show(out), whole) << "cut at " << cut;
    }
    ProtocolParser p;
    std::vector<Event> out;
    // A single cut breaks the stream at one place; this breaks it everywhere at once.
    for (char c : stream) p.feed_byte(static_cast<std::uint8_t>(c), out);
    EXPECT_EQ(show(out), whole) << "byte by byte";
}

// Runs of blanks disappear here, which is needed because blanks at the ends of phrases are trimmed
// and could not be compared exactly.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

// A long run without a carriage return is spoken when the buffer fills: nothing is lost, no
// phrase is longer than the buffer, and a word is cut only when it alone fills the buffer.
TEST(Protocol, FullBufferIsSpokenWithoutLosingAnything) {
    const std::size_t limit = 16;
    const std::vector<std::string> inputs = {
        "aaaa bbbb cccc dddd eeee ffff gggg hhhh",
        "one two three four five six seven eight nine ten eleven twelve",
        std::string(40, 'x'),
        "short " + std::string(37, 'y') + " end",
        "               padded                 blanks    ",
    };
    for (const std::string& in : inputs) {
        ProtocolParser p(limit);
        std::vector<Event> out;
        p.feed(in, out);
        // A buffer that reaches the limit is spoken during the feed, so what remains is always
        // shorter than the limit.
        EXPECT_LT(p.pending_size(), limit) << in;
        p.feed("\r", out);
        std::string spoken;
        for (const Event& e : out) {
            ASSERT_EQ(e.kind, Event::phrase) << in;
            EXPECT_LE(e.text.size(), limit) << in;
            // The added blank keeps words of neighbouring phrases apart, but it also splits a word
            // that was cut between two phrases.
            spoken += e.text + " ";
        }
        // With no blanks there is nothing to trim, so the pieces joined together must equal the
        // input exactly. Forty letters at a limit of 16 take at least three phrases.
        if (in.find(' ') == std::string::npos) {
            std::string joined;
            for (const Event& e : out) joined += e.text;
            EXPECT_EQ(joined, in);
        } else {
            std::vector<std::string> want = words(in), got = words(spoken);
            // A word longer than the buffer comes out in pieces; rejoin it before comparing.
            std::string w_all, g_all;
            // Joining all words shows that no letter is lost, doubled or moved, but hides where
            // words were cut. The loop further down covers that for words shorter than the limit.
            for (auto& w : want) w_all += w;
            for (auto& g : got) g_all += g;
            EXPECT_EQ(g_all, w_all) << in;
            for (const std::string& w : want)
                if (w.size() < limit) {
                    EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << w;
                }
        }
    }
}

TEST(Protocol, StopAfterAFullBufferDropsOnlyTheRemainder) {
    // The first 16 bytes are "aaaa bbbb cccc d". The phrase ends at the last blank, so the "d"
    // stays in the buffer and becomes "dddd eeee", which the stop then drops.
    std::vector<Event> out = parse("aaaa bbbb cccc dddd eeee\x18\r", 16);
    EXPECT_EQ(show(out), show({E::make_phrase("aaaa bbbb cccc"), E::make_stop()}));
}

TEST(Protocol, EndOfInputSpeaksWhatIsPending) {
    ProtocolParser p;
    std::vector<Event> out;
    p.feed("said\rpending \x01"
           "3",
           out);
    // Unlike drop_pending, this speaks the waiting text, while the half command "3" is discarded
    // in both.
    p.finish(out);
    EXPECT_EQ(show(out), show({E::make_phrase("said"), E::make_phrase("pending")}));
    EXPECT_EQ(p.pending_size(), 0u);
}

TEST(Protocol, TranscriptLines) {
    // The text is written as it is, with no escaping: the phrase holds one backslash and so does
    // the line.
    EXPECT_EQ(transcript_line(E::make_phrase("C:\\>")), "say: C:\\>");
    EXPECT_EQ(transcript_line(E::make_set(RATE, 3)), "set: rate 3");
    EXPECT_EQ(transcript_line(E::make_set(PITCH, 99)), "set: pitch 99");
    EXPECT_EQ(transcript_line(E::make_set(VOLUME, 0)), "set: volume 0");
    EXPECT_EQ(transcript_line(E::make_set(VOICE, 7)), "set: voice 7");
    EXPECT_EQ(transcript_line(E::make_set(TONE, 1)), "set: tone 1");
    EXPECT_EQ(transcript_line(E::make_defaults()), "set: defaults");
    EXPECT_EQ(transcript_line(E::make_stop()), "stop");
}

} // namespace
} // namespace vsynth

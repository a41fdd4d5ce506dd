// Characters and texts as the synthesizer receives them under each setting.
#include "copy_fixture.h"

#include "speech/speak.h"

#include <cctype>
#include <climits>
#include <clocale>
#include <map>
#include <vector>

namespace {

// Line 7 as "|" makes every phrase end visible and distinct from the 13 of a blank.
class SpeakTest : public CopyTest {
  protected:
    // The framework runs this once per test, so tests that loop over a case table call it again by
    // hand before each case.
    void SetUp() override {
        CopyTest::SetUp();
        set_line(7, "|\n");
    }
    // The unsigned loop variable keeps a byte such as 0xC8 at 200; a plain char that is signed
    // would widen to a negative value and reach speak_char as another code. The flush flag goes
    // with each character, not just the last one.
    static void chars(const std::string& s, bool flush) {
        for (unsigned char c : s) speak_char(c, flush);
    }
    static ReaderSettings& rs() { return vr().settings.rs; }
};

struct RunCase {
    int spaces;
    bool compress;
    const char* pattern; // R: a blank sent as 13; L: the space-run line and a phrase end
};
// Compressed, a run says nothing after its second space. Uncompressed, odd spaces give R and even
// ones L, so five spaces give R L R L R.
constexpr RunCase kRunCases[] = {
    {1, true, "R"},  {2, true, "RL"},  {3, true, "RL"},   {4, true, "RL"},    {5, true, "RL"},
    {1, false, "R"}, {2, false, "RL"}, {3, false, "RLR"}, {4, false, "RLRL"}, {5, false, "RLRLR"},
};

TEST_F(SpeakTest, RunsOfSpacesBetweenTwoLetters) {
    struct Line6 {
        const char* text;
        const char* bytes;
    };
    const Line6 lines[] = {{"\\0012s\n", "\0012s"}, {"\n", ""}};
    for (const Line6& line6 : lines)
        for (bool flush : {false, true})
            for (const RunCase& rc : kRunCases) {
                SetUp();
                set_line(6, line6.text);
                rs().compress = rc.compress ? 0xFF : 0;
                const std::string pe = flush ? "|" : "";
                std::string want = "a" + pe;
                for (const char* p = rc.pattern; *p; ++p)
                    want += *p == 'R' ? "\r" + pe : std::string(line6.bytes) + "|";
                want += "b" + pe;
                chars(std::string("a").append(size_t(rc.spaces), ' ').append("b"), flush);
                EXPECT_EQ(sim::escape(take_synth()), sim::escape(want))
                    << rc.spaces << " spaces, compress " << rc.compress << ", flush " << flush
                    << ", line 6 " << sim::escape(line6.text);
            }
}

TEST_F(SpeakTest, WithoutParameterLinesARunOfTwoIsTwoCarriageReturns) {
    set_line(7, "\n");
    chars("a  b", false);
    EXPECT_EQ(take_synth(), "a\r\rb");
    EXPECT_EQ(vr().speech.space_count, 0);
}

TEST_F(SpeakTest, TheRunCountOutlivesCallsAndOtherPhrasesButNotPunctuationNames) {
    set_line(6, "S\n");
    speak_char(' ', false);
    say("x"); // a phrase from elsewhere leaves the run open
    speak_char(' ', false);
    EXPECT_EQ(take_synth(), "\r|x|S|");
    EXPECT_EQ(vr().speech.space_count, 2);

    speak_char(' ', false); // third and later spaces of a compressed run say nothing
    speak_char(',', false); // a punctuation name ends the run
    speak_char(' ', false);
    // The third space adds nothing to these bytes. The 13 at the end and the count of 1 show that
    // the space after the name opened a new run.
    EXPECT_EQ(take_synth(), "||commar|\r");
    EXPECT_EQ(vr().speech.space_count, 1);

    speak_char('\t', false); // a tab is a blank and the second of this run
    EXPECT_EQ(take_synth(), "S|");
}

TEST_F(SpeakTest, AVeryLongCompressedRunStaysOneRun) {
    set_line(6, "S\n");
    for (long i = 0; i < 70000; ++i) speak_char(' ', false);
    EXPECT_EQ(take_synth(), "\rS|");
    speak_char('x', false);
    EXPECT_EQ(take_synth(), "x");
}

TEST_F(SpeakTest, CapitalMarkerAndPunctuationNamesUnderBothFlags) {
    struct Case {
        bool capitals, punctuation, flush;
        uint16_t c;
        const char* want;
    };
    // The marker is a phrase of its own before the letter, whatever the flush flag. A punctuation
    // name also ends its phrase without flush, while a plain character gets a phrase end only with
    // it.
    const Case cases[] = {
        {true, true, true, 'A', "| cap |A|"},
        {true, true, false, 'A', "| cap |A"},
        {true, false, true, 'Z', "| cap |Z|"},
        {false, true, true, 'A', "A|"},
        {false, false, false, 'A', "A"},
        {true, true, true, 'a', "a|"},
        {true, true, true, '7', "7|"},
        {true, true, true, ',', "||commar|"},
        {false, true, false, ',', "||commar|"},
        {true, false, true, ',', ",|"},
        {false, false, false, ',', ","},
        {false, true, false, '~', "||tilda|"},
        {false, true, false, '"', "||double quote|"},
    };
    for (const Case& k : cases) {
        SetUp();
        rs().capitals = k.capitals ? 1 : 0;
        rs().punctuation = k.punctuation ? 0xFF : 0;
        speak_char(k.c, k.flush);
        EXPECT_EQ(sim::escape(take_synth()), sim::escape(k.want))
            << "code " << k.c << " capitals " << k.capitals << " punctuation " << k.punctuation
            << " flush " << k.flush;
    }
}

TEST_F(SpeakTest, CodesThatCannotBeSpokenAreBlanks) {
    std::vector<uint16_t> codes;
    for (uint16_t c = 0; c < 32; ++c) codes.push_back(c);
    for (uint16_t c = 127; c < 256; ++c) codes.push_back(c);
    // Both codes are wider than a byte; cutting 256 to its low byte would give 0, so these check
    // the full 16-bit value.
    codes.push_back(256);
    codes.push_back(0xFFFF);
    for (uint16_t c : codes)
        for (bool flush : {false, true}) {
            // Each code must be the first blank of a run; with the count left at 1 it would be
            // treated as the second space and not give a plain 13.
            vr().speech.space_count = 0;
            speak_char(c, flush);
            EXPECT_EQ(sim::escape(take_synth()), flush ? "\\r|" : "\\r") << "code " << c;
            EXPECT_EQ(vr().speech.space_count, 1);
        }
}

TEST_F(SpeakTest, CellsNameOnlyATrueBlank) {
    // Starting from 1 shows that naming a blank cell neither extends nor ends an open run.
    vr().speech.space_count = 1;
    speak_cell(' ', true);
    EXPECT_EQ(take_synth(), "|space|");
    EXPECT_EQ(vr().speech.space_count, 1);
    speak_cell('q', true);
    EXPECT_EQ(take_synth(), "q|");
    speak_cell(0, true);
    EXPECT_EQ(take_synth(), "\r|");
    speak_char('q', false);
    speak_cell(255, false);
    EXPECT_EQ(take_synth(), "q\r");
}

TEST_F(SpeakTest, TextsAreSentRawWithUnspeakableBytesAsBlanks) {
    speak_raw(" cap ");
    EXPECT_EQ(take_synth(), " cap ");
    // The literal is split because a hex escape takes every hex digit after it: "\x07b" would be
    // the single byte 0x7B.
    speak_raw("a\x07"
              "b\xC8"
              "c\x7F\t\r");
    EXPECT_EQ(take_synth(), "a b c   ");
    say("ring\x07");
    EXPECT_EQ(take_synth(), "|ring |");
    say("");
    EXPECT_EQ(take_synth(), "||");
    // The blanks sent inside these texts are not counted as a run.
    EXPECT_EQ(vr().speech.space_count, 0);
}

TEST_F(SpeakTest, NumbersAreOnePhraseInDecimal) {
    // 65535 would turn negative in a signed 16-bit number, and INT_MIN has no positive counterpart
    // in an int, so negating it first would overflow.
    const std::pair<int, const char*> cases[] = {
        {0, "|0|"},
        {7, "|7|"},
        {80, "|80|"},
        {65535, "|65535|"},
        {-12, "|-12|"},
        {INT_MAX, "|2147483647|"},
        {INT_MIN, "|-2147483648|"},
    };
    for (const auto& k : cases) {
        say_number(k.first);
        EXPECT_EQ(take_synth(), k.second) << k.first;
    }
}

TEST(SpeakTables, PunctuationNames) {
    // Spellings such as "commar" and "cowlon" are compared letter by letter, so changing one in
    // the program means changing it here.
    const std::pair<uint16_t, const char*> names[] = {
        {33, "exclamation"},  {34, "double quote"}, {35, "hash"},         {36, "dollar"},
        {37, "per cent"},     {38, "ampersand"},    {39, "quote"},        {40, "left paren"},
        {41, "right paren"},  {42, "star"},         {43, "plus"},         {44, "commar"},
        {45, "dash"},         {46, "period"},       {47, "slash"},        {58, "cowlon"},
        {59, "semi cowlon"},  {60, "less than"},    {61, "eekwals"},      {62, "greater than"},
        {63, "question"},     {64, "at"},           {91, "left braket"},  {92, "back slash"},
        {93, "right braket"}, {94, "up arrow"},     {95, "underline"},    {96, "grave accent"},
        {123, "left brace"},  {124, "bar"},         {125, "right brace"}, {126, "tilda"},
    };
    std::map<uint16_t, std::string> want(std::begin(names), std::end(names));
    // The sweep also proves that letters, digits, blanks, control codes and everything from 127 to
    // 299 have no name.
    for (uint16_t c = 0; c < 300; ++c) {
        const char* got = char_name(c);
        if (want.count(c)) {
            ASSERT_NE(got, nullptr) << c;
            EXPECT_STREQ(got, want[c].c_str()) << c;
        } else {
            EXPECT_EQ(got, nullptr) << c;
        }
    }
}

TEST(SpeakTables, PhoneticAlphabet) {
    const char* words[] = {"alpha",   "brovo",    "charlie",    "dellta",  "ecko",   "foxtrot",
                           "galph",   "hotel",    "india",      "juleeet", "keelo",  "leemah",
                           "mike",    "november", "oskar",      "papa",    "quebec", "roameo",
                           "seeaira", "tanggo",   "youneeform", "victor",  "whisky", "x ray",
                           "yankee",  "zoollue"};
    for (int i = 0; i < 26; ++i) {
        ASSERT_NE(phonetic_word(uint16_t('A' + i)), nullptr);
        EXPECT_STREQ(phonetic_word(uint16_t('A' + i)), words[i]);
        EXPECT_STREQ(phonetic_word(uint16_t('a' + i)), words[i]);
    }
    // 64, 91, 96 and 123 lie just outside the two letter ranges, and 53 is a digit. 0xC1 and 0x141
    // are 'A' with a higher bit set, so a lookup that masked its argument would wrongly find
    // "alpha".
    for (uint16_t c : {0, 64, 91, 96, 123, 53, 0xC1, 0x141})
        EXPECT_EQ(phonetic_word(c), nullptr) << c;
}

// The host's C library in the "C" locale is an independent judge of the classes for
// 0..127; above that no code has a class, whatever the host's locale says.
TEST(SpeakTables, CharacterClassesAreThoseOfThePosixLocale) {
    std::setlocale(LC_CTYPE, "C");
    for (int c = 0; c < 300; ++c) {
        // The C functions are defined only for unsigned char values and EOF, so this test must
        // come first in each condition below: it keeps codes such as 256 from reaching them.
        bool ascii = c < 128;
        uint16_t u = uint16_t(c);
        EXPECT_EQ(cc_upper(u), ascii && std::isupper(c) != 0) << c;
        EXPECT_EQ(cc_lower(u), ascii && std::islower(c) != 0) << c;
        EXPECT_EQ(cc_digit(u), ascii && std::isdigit(c) != 0) << c;
        EXPECT_EQ(cc_punct(u), ascii && std::ispunct(c) != 0) << c;
        EXPECT_EQ(cc_space(u), ascii && std::isspace(c) != 0) << c;
        EXPECT_EQ(cc_blank(u), c == ' ') << c; // isblank also takes the tab
        EXPECT_EQ(cc_cntrl(u), ascii && std::iscntrl(c) != 0) << c;
        EXPECT_EQ(cc_print(u), ascii && std::isprint(c) != 0) << c;
    }
}

} // namespace

// Names, words and ranges of the settings file's fields, and the text forms of
// `vestrel-settings show` and `set`.
#include "settings_text.h"

#include "speech/synth.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vsettings {
namespace {

// The kind decides how meaning() explains a value: choice looks it up in words, flag takes a
// non-zero value as on, window_number gives the window, number gives the note. set_byte_field()
// ignores the kind and goes by max and words.
enum class Kind : uint8_t { choice, flag, window_number, number };

// Each table of words ends with an empty entry whose word is null, and the loops stop there.
// Several words may share a value: set accepts each of them, while show takes the meaning of the
// first match, so synonyms should carry the same text.
struct Word {
    uint8_t value;
    const char* word;
    const char* meaning;
};

// A Kind::number field needs a note, because meaning() turns it into a string; the other kinds
// leave it null. max limits the numbers a user may type, not the bytes that a file already holds.
struct Field {
    const char* name = nullptr;
    Kind kind = Kind::number;
    int max = 255;               // largest value a number may have
    const Word* words = nullptr; // choice and flag words
    const char* note = nullptr;  // meaning of a field that has no words
};

constexpr Word ECHO_NAMES[] = {{ECHO_OFF, "off", "typing echo off"},
                               {ECHO_CHARACTERS, "characters", "typing echo: each character"},
                               {ECHO_WORDS, "words", "typing echo: each word"},
                               {}};
constexpr Word CURSOR_READ_NAMES[] = {
    {CURSOR_READ_OFF, "off", "Up and Down read nothing"},
    {CURSOR_READ_CHAR, "characters", "Up and Down read the character"},
    {CURSOR_READ_CHAR, "character", "Up and Down read the character"},
    {CURSOR_READ_WORD, "words", "Up and Down read the word"},
    {CURSOR_READ_WORD, "word", "Up and Down read the word"},
    {CURSOR_READ_LINE, "lines", "Up and Down read the line"},
    {CURSOR_READ_LINE, "line", "Up and Down read the line"},
    {CURSOR_READ_HIGHLIGHTED, "highlighted", "every cursor key reads the highlighted text"},
    {}};
constexpr Word CUT_OFF_NAMES[] = {
    {CUT_OFF_NONE, "never", "never stop speech before a command"},
    {CUT_OFF_CURSOR_KEYS, "cursor", "stop speech before cursor keys and automatic reads"},
    {CUT_OFF_ALL_KEYS, "always", "stop speech before every command"},
    {}};
constexpr Word SCREEN_ECHO_NAMES[] = {
    {SCREEN_ECHO_OFF, "off", "screen echo off"},
    {SCREEN_ECHO_ON, "on", "screen echo on"},
    {SCREEN_ECHO_AUTO, "auto", "screen echo, a typed key not twice"},
    {}};
constexpr Word SOUNDS_NAMES[] = {{SOUNDS_OFF, "off", "no tones"},
                                 {SOUNDS_BEEPS, "beeps", "error beep only"},
                                 {SOUNDS_ALL, "all", "all tones"},
                                 {}};
constexpr Word WATCH_NAMES[] = {
    {SCREEN_WATCH_OFF, "off", "screen watch off"}, {SCREEN_WATCH_ON, "on", "screen watch on"}, {}};
constexpr Word FLAG_NAMES[] = {{0, "off", "off"}, {1, "on", "on"}, {}};
// meaning() recognises this table by its address and takes entry 0 for zero and entry 2 for other
// values, so the two meanings have to stay at those positions when words are added.
constexpr Word DELETE_NAMES[] = {{0, "current", "the character at the cursor"},
                                 {0, "off", "the character at the cursor"},
                                 {1, "previous", "the character before the cursor"},
                                 {1, "on", "the character before the cursor"},
                                 {}};
// The field with these words accepts numbers up to 255, more than are named here. meaning()
// reports an unnamed value as selecting no cells.
constexpr Word HIGHLIGHT_NAMES[] = {
    {0, "black", "cells in foreground colour 0 (black)"},
    {1, "blue", "cells in foreground colour 1 (blue)"},
    {2, "green", "cells in foreground colour 2 (green)"},
    {3, "cyan", "cells in foreground colour 3 (cyan)"},
    {4, "red", "cells in foreground colour 4 (red)"},
    {5, "magenta", "cells in foreground colour 5 (magenta)"},
    {6, "brown", "cells in foreground colour 6 (brown)"},
    {HIGHLIGHT_COLOUR_LAST, "white", "cells in foreground colour 7 (white)"},
    {HIGHLIGHT_BLINKING, "blink", "blinking cells"},
    {HIGHLIGHT_INVERSE, "background", "cells with a background that is not black"},
    {HIGHLIGHT_UNDERLINED, "underline", "underlined cells"},
    {}};

// Every named value of a setting has a word, and no word names a value out of range.
constexpr bool words_cover(const Word* w, int first, int last) {
    // This loop finds a value without a word, the next one a word outside first..last; synonyms
    // pass both. For 0..2, a table with words for 0 and 2 alone fails at v = 1.
    for (int v = first; v <= last; ++v) {
        bool found = false;
        for (const Word* x = w; x->word; ++x) found = found || x->value == v;
        if (!found) return false;
    }
    for (const Word* x = w; x->word; ++x)
        if (x->value < first || x->value > last) return false;
    return true;
}
// FLAG_NAMES, DELETE_NAMES and HIGHLIGHT_NAMES are not checked here: their fields accept the whole
// range 0..255, and meaning() has an answer for values without a word.
static_assert(words_cover(ECHO_NAMES, 0, ECHO_MODE_COUNT - 1));
static_assert(words_cover(CURSOR_READ_NAMES, 0, CURSOR_READ_HIGHLIGHTED));
static_assert(words_cover(CUT_OFF_NAMES, 0, CUT_OFF_ALL_KEYS));
static_assert(words_cover(SCREEN_ECHO_NAMES, 0, SCREEN_ECHO_COUNT - 1));
static_assert(words_cover(SOUNDS_NAMES, 0, SOUNDS_COUNT - 1));
static_assert(words_cover(WATCH_NAMES, 0, SCREEN_WATCH_ON));

constexpr const char* KEPT = "kept, not used";

// In file order, beside the shared layout's names.
constexpr Field FIELDS[SETTINGS_BYTE_COUNT] = {
    {.name = "echo_mode", .kind = Kind::choice, .max = ECHO_MODE_COUNT - 1, .words = ECHO_NAMES},
    {.name = "cursor_read",
     .kind = Kind::choice,
     .max = CURSOR_READ_HIGHLIGHTED,
     .words = CURSOR_READ_NAMES},
    {.name = "output_window", .kind = Kind::window_number, .max = WINDOW_COUNT - 1},
    {.name = "find_window", .kind = Kind::number, .max = 255, .note = KEPT},
    {.name = "highlight_window", .kind = Kind::window_number, .max = WINDOW_COUNT - 1},
    {.name = "attributes", .kind = Kind::flag, .max = 255, .words = FLAG_NAMES},
    {.name = "punctuation", .kind = Kind::flag, .max = 255, .words = FLAG_NAMES},
    {.name = "cut_off", .kind = Kind::choice, .max = CUT_OFF_ALL_KEYS, .words = CUT_OFF_NAMES},
    {.name = "screen_echo",
     .kind = Kind::choice,
     .max = SCREEN_ECHO_COUNT - 1,
     .words = SCREEN_ECHO_NAMES},
    {.name = "capitals", .kind = Kind::flag, .max = 255, .words = FLAG_NAMES},
    {.name = "sounds", .kind = Kind::choice, .max = SOUNDS_COUNT - 1, .words = SOUNDS_NAMES},
    {.name = "current_window", .kind = Kind::window_number, .max = WINDOW_COUNT - 1},
    {.name = "screen_watch", .kind = Kind::choice, .max = SCREEN_WATCH_ON, .words = WATCH_NAMES},
    {.name = "spare_mode_2", .kind = Kind::number, .max = 255, .note = KEPT},
    {.name = "highlight_type", .kind = Kind::choice, .max = 255, .words = HIGHLIGHT_NAMES},
    {.name = "compress", .kind = Kind::flag, .max = 255, .words = FLAG_NAMES},
    {.name = "spare_byte", .kind = Kind::number, .max = 255, .note = KEPT},
    {.name = "delete_reads_previous", .kind = Kind::flag, .max = 255, .words = DELETE_NAMES},
};

// An index into FIELDS is also the byte's position in the file, so an entry out of place would
// make show and set use the wrong byte. Comparing the names with SETTINGS_BYTES turns a swapped or
// renamed field into a compile error.
constexpr bool names_match_layout() {
    for (int i = 0; i < SETTINGS_BYTE_COUNT; ++i)
        if (std::string_view(FIELDS[i].name) != SETTINGS_BYTES[i].name) return false;
    return true;
}
static_assert(names_match_layout(), "the tool's fields are the layout's, in file order");

// Reads a whole decimal (or 0x hexadecimal) number; anything else is not a number.
bool parse_number(std::string_view text, long* out) {
    if (text.empty() || text.size() > 12) return false;
    std::string s(text);
    char* end = nullptr;
    // The base is fixed here because strtol's automatic choice would read 010 as octal 8; this way
    // it is 10, and 0x1F is 31. A bare 0x stays decimal and then fails at the x.
    int base = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? 16 : 10;
    // strtol would accept leading blanks and a sign. Asking for a digit first rejects " 5", "+5"
    // and "-1", so a result is never negative.
    if (!(s[0] >= '0' && s[0] <= '9')) return false;
    long v = std::strtol(s.c_str(), &end, base);
    if (*end != 0) return false;
    *out = v;
    return true;
}

// Explains the byte as stored. In a file it may lie beyond the field's max, so window_number and
// choice have an answer for such values too.
std::string meaning(const Field& f, int field_index, uint8_t v) {
    switch (f.kind) {
    case Kind::number: return f.note;
    case Kind::window_number:
        if (v > f.max) return "outside 0..9: acts as window 0";
        // Index 2 is output_window, the one window field whose 0 is described as the whole screen.
        if (field_index == 2 && v == 0) return "window 0: the whole screen";
        return "window " + std::to_string(v);
    case Kind::flag:
        if (f.words == DELETE_NAMES) return v ? DELETE_NAMES[2].meaning : DELETE_NAMES[0].meaning;
        return v ? "on" : "off";
    case Kind::choice:
        for (const Word* w = f.words; w->word; ++w)
            if (w->value == v) return w->meaning;
        if (f.words == HIGHLIGHT_NAMES) return "no cells: nothing is read";
        return "outside 0.." + std::to_string(f.max) + ": no named value";
    }
    return {};
}

std::string field_line(const Image& img, int i) {
    const Field& f = FIELDS[i];
    uint8_t v = img.bytes[i];
    return std::string(f.name) + " = " + std::to_string(v) + "  (" + meaning(f, i, v) + ")\n";
}

bool set_byte_field(Image& img, int i, std::string_view value, std::string* error) {
    const Field& f = FIELDS[i];
    long n = 0;
    // Numbers are tried first, and the words only when the value is not a number. A number above
    // max is an error at once: output_window=12 exceeds 9 and is not looked up further.
    if (parse_number(value, &n)) {
        if (n < 0 || n > f.max) {
            *error = std::string(f.name) + ": " + std::string(value) + " is outside 0.." +
                     std::to_string(f.max);
            return false;
        }
        img.bytes[i] = uint8_t(n);
        return true;
    }
    // Words have to match in full and in case, so ALL is not taken for all. An empty value matches
    // none and ends in the message below.
    if (f.words)
        for (const Word* w = f.words; w->word; ++w)
            if (value == w->word) {
                img.bytes[i] = w->value;
                return true;
            }
    std::string known;
    if (f.words)
        for (const Word* w = f.words; w->word; ++w)
            known += std::string(known.empty() ? "" : ", ") + w->word;
    *error = std::string(f.name) + ": '" + std::string(value) + "' is not " +
             (known.empty() ? std::string("a number") : "a number or one of: " + known);
    return false;
}

// Splits "a,b,c" into exactly n numbers, each within 0..max.
bool parse_list(std::string_view name, std::string_view value, int n, long max, long* out,
                std::string* error) {
    // On a failure out may already hold the earlier numbers, so callers pass scratch space rather
    // than bytes of the image.
    for (int k = 0; k < n; ++k) {
        size_t comma = value.find(',');
        std::string_view part = value.substr(0, comma);
        // A comma must follow each part but the last. For n = 4, "0,79,0,24" passes; "0,79,0" has
        // no comma at k = 2, and "0,79,0,24,1" still has one at k = 3, so both fail. An empty
        // part, as in "1,,3,4", is refused by parse_number().
        if ((k < n - 1) != (comma != std::string_view::npos) || !parse_number(part, &out[k])) {
            *error = std::string(name) + ": '" + std::string(value) + "' is not " +
                     std::to_string(n) + " numbers separated by commas";
            return false;
        }
        if (out[k] > max) {
            *error = std::string(name) + ": " + std::string(part) + " is outside 0.." +
                     std::to_string(max);
            return false;
        }
        if (comma != std::string_view::npos) value.remove_prefix(comma + 1);
    }
    return true;
}

// "window.7" → 7 when the suffix is one digit below count (or a letter for markers).
int table_index(std::string_view name, std::string_view prefix, bool letters, int count) {
    // The suffix is exactly one character, so "window.10" gives -1 and not 1. Wrong prefix, wrong
    // length and a character outside the table all give -1, on which assign() tries the next
    // prefix.
    if (name.size() != prefix.size() + 1 || name.substr(0, prefix.size()) != prefix) return -1;
    char c = name.back();
    // Marker letters are accepted in either case: marker.c and marker.C both give 2.
    if (letters && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    int k = letters ? c - 'A' : c - '0';
    return k >= 0 && k < count ? k : -1;
}

} // namespace

int first_item_end(const std::string& vrl) {
    // Line 0 as Vestrel reads it: up to the line feed (or Ctrl+Z), carriage returns
    // dropped, at most 254 characters.
    std::string l;
    // The limit counts the characters kept, so dropped carriage returns do not use it up.
    for (char c : vrl) {
        if (c == '\n' || c == 0x1A || l.size() == 254) break;
        if (c != '\r') l.push_back(c);
    }
    int p = param_item_end(l.c_str(), 0, int(l.size()));
    // A voice position has to lie in 0..127, the range assign() accepts, so an end further along
    // the line becomes 0.
    return p <= 127 ? p : 0;
}

// Expects cols and rows within 1..128, as the last column and row must fit a window edge of
// 0..127. The other values come from the member initialisers of SettingsState, so a changed
// default there changes what a new file holds.
Image installed(int cols, int rows, int voice0) {
    const SettingsState defaults{};
    const ReaderSettings& rs = defaults.rs;
    Image img{};
    constexpr SettingsByteOffsets offs = settings_byte_offsets();
    // The byte settings need not lie side by side in ReaderSettings: offs.at[i] is the place in
    // the structure of the setting that belongs at file byte i, so this loop turns structure order
    // into file order.
    for (int i = 0; i < SETTINGS_BYTE_COUNT; ++i)
        img.bytes[i] = reinterpret_cast<const uint8_t*>(&rs)[offs.at[i]];
    std::memcpy(img.bytes + SETTINGS_MARKERS_AT, defaults.markers, sizeof defaults.markers);
    std::memcpy(img.bytes + SETTINGS_WINDOWS_AT, defaults.windows, sizeof defaults.windows);
    // A window is stored as left, right, top, bottom, so +1 and +3 are window 0's right column and
    // bottom row. A screen of 80 by 25 gives 79 and 24.
    img.bytes[SETTINGS_WINDOWS_AT + 1] = uint8_t(cols - 1);
    img.bytes[SETTINGS_WINDOWS_AT + 3] = uint8_t(rows - 1);
    img.bytes[SETTINGS_VOICES_AT] = uint8_t(voice0);
    return img; // the other voice positions start at 0
}

std::string show(const Image& img, size_t have) {
    std::string out;
    // end is the offset of the entry's last byte plus one, the file length at which the entry is
    // complete. A marker or window cut in the middle is therefore tagged as a whole, even though
    // its first bytes came from the file. The tag goes in before the final newline, so each line
    // passed here has to end with one.
    auto tag = [&](size_t end, std::string line) {
        if (end > have) line.insert(line.size() - 1, "  [not in the file]");
        out += line;
    };
    // With have = 10, capitals at offset 9 ends at 10 and counts as present; sounds ends at 11 and
    // is tagged.
    for (int i = 0; i < SETTINGS_BYTE_COUNT; ++i) tag(size_t(i) + 1, field_line(img, i));
    for (int k = 0; k < MARKER_COUNT; ++k) {
        const uint8_t* m = img.bytes + SETTINGS_MARKERS_AT + 2 * k;
        tag(size_t(SETTINGS_MARKERS_AT + 2 * k + 2), std::string("marker.") + char('A' + k) +
                                                         " = " + std::to_string(m[0]) + "," +
                                                         std::to_string(m[1]) + "\n");
    }
    for (int k = 0; k < WINDOW_COUNT; ++k) {
        const uint8_t* w = img.bytes + SETTINGS_WINDOWS_AT + 4 * k;
        tag(size_t(SETTINGS_WINDOWS_AT + 4 * k + 4),
            "window." + std::to_string(k) + " = " + std::to_string(w[0]) + "," +
                std::to_string(w[1]) + "," + std::to_string(w[2]) + "," + std::to_string(w[3]) +
                "\n");
    }
    for (int k = 0; k < SETTINGS_VOICE_COUNT; ++k)
        tag(size_t(SETTINGS_VOICES_AT + k + 1),
            "voice." + std::to_string(k) + " = " +
                std::to_string(img.bytes[SETTINGS_VOICES_AT + k]) + "\n");
    return out;
}

// Uses the same end positions as show(), so it names the entries that show() tags; a change to one
// walk belongs in the other too. With all 116 bytes present the result is empty.
std::string missing_fields(size_t have) {
    std::string out;
    auto add = [&](size_t end, const std::string& name) {
        if (end > have) out += (out.empty() ? "" : " ") + name;
    };
    for (int i = 0; i < SETTINGS_BYTE_COUNT; ++i) add(size_t(i) + 1, FIELDS[i].name);
    for (int k = 0; k < MARKER_COUNT; ++k)
        add(size_t(SETTINGS_MARKERS_AT + 2 * k + 2), std::string("marker.") + char('A' + k));
    for (int k = 0; k < WINDOW_COUNT; ++k)
        add(size_t(SETTINGS_WINDOWS_AT + 4 * k + 4), "window." + std::to_string(k));
    for (int k = 0; k < SETTINGS_VOICE_COUNT; ++k)
        add(size_t(SETTINGS_VOICES_AT + k + 1), "voice." + std::to_string(k));
    return out;
}

bool assign(Image& img, const std::string& assignment, std::string* error) {
    // The split is at the first =, so the name cannot contain one. An empty value passes here and
    // is refused by the field's own parser.
    size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) {
        *error = "'" + assignment + "' is not NAME=VALUE";
        return false;
    }
    std::string_view name = std::string_view(assignment).substr(0, eq);
    std::string_view value = std::string_view(assignment).substr(eq + 1);
    for (int i = 0; i < SETTINGS_BYTE_COUNT; ++i)
        if (name == FIELDS[i].name) return set_byte_field(img, i, value, error);
    // Table entries are parsed into v and checked in full before a byte of the image changes,
    // which is how a failed assignment leaves the image as it was.
    long v[4] = {};
    if (int k = table_index(name, "window.", false, WINDOW_COUNT); k >= 0) {
        if (!parse_list(name, value, 4, 127, v, error)) return false;
        // Equal edges are allowed and give a window one column or one row in size.
        // "window.3=10,5,0,24" stops here, as 5 lies left of 10.
        if (v[1] < v[0] || v[3] < v[2]) {
            *error = std::string(name) + ": " +
                     (v[1] < v[0] ? "the right column " + std::to_string(v[1]) +
                                        " lies left of the left column " + std::to_string(v[0])
                                  : "the bottom row " + std::to_string(v[3]) +
                                        " lies above the top row " + std::to_string(v[2]));
            return false;
        }
        for (int j = 0; j < 4; ++j) img.bytes[SETTINGS_WINDOWS_AT + 4 * k + j] = uint8_t(v[j]);
        return true;
    }
    if (int k = table_index(name, "marker.", true, MARKER_COUNT); k >= 0) {
        if (!parse_list(name, value, 2, 255, v, error)) return false;
        img.bytes[SETTINGS_MARKERS_AT + 2 * k] = uint8_t(v[0]);
        img.bytes[SETTINGS_MARKERS_AT + 2 * k + 1] = uint8_t(v[1]);
        return true;
    }
    if (int k = table_index(name, "voice.", false, SETTINGS_VOICE_COUNT); k >= 0) {
        // With n = 1 parse_list() refuses a comma, so a voice takes a single number.
        if (!parse_list(name, value, 1, 127, v, error)) return false;
        img.bytes[SETTINGS_VOICES_AT + k] = uint8_t(v[0]);
        return true;
    }
    *error = "unknown field '" + std::string(name) + "' (vestrel-settings --help lists them)";
    return false;
}

std::string field_names() {
    std::string out;
    for (const Field& f : FIELDS) {
        out += "  ";
        out += f.name;
        // Synonyms are listed as well, since set accepts them. A field without words shows its
        // range instead, such as 0..9 for output_window.
        if (f.words) {
            out += " (";
            bool first = true;
            for (const Word* w = f.words; w->word; ++w) {
                out += std::string(first ? "" : ", ") + w->word;
                first = false;
            }
            out += ", or a number)";
        } else {
            out += " (0.." + std::to_string(f.max) + ")";
        }
        out += "\n";
    }
    return out;
}

} // namespace vsettings

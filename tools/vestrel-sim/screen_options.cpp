// The runner's screen options: screen and attribute files, cursor, mode, rows,
// adapter and model byte, checked against what the chosen adapter can show.
#include "screen_options.h"

#include "number.h"

#include <cctype>
#include <fstream>

namespace runner {

using sim::Adapter;
using sim::VideoSetup;

// A blank line succeeds with an empty row. On failure out keeps the bytes read before the
// offending word; bad may be null.
bool parse_attr_line(const std::string& line, std::vector<uint8_t>* out, std::string* bad) {
    out->clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        std::string w = line.substr(i, j - i);
        // The uint8_t casts matter: isxdigit is undefined for negative char values. Checking both
        // digits first also means stoi cannot throw below. "7" and "0x" are refused, "07" gives 7.
        if (w.size() != 2 || !std::isxdigit(uint8_t(w[0])) || !std::isxdigit(uint8_t(w[1]))) {
            if (bad) *bad = w;
            return false;
        }
        out->push_back(uint8_t(std::stoi(w, nullptr, 16)));
        i = j;
    }
    return true;
}

// Binary mode keeps the bytes untranslated, so the CR is dropped by hand. If the file cannot be
// opened, lines keeps its former content. A final LF adds no empty line.
static bool read_lines(const std::string& path, std::vector<std::string>* lines, std::string* err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *err = "cannot read " + path;
        return false;
    }
    lines->clear();
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines->push_back(line);
    }
    return true;
}

bool read_screen_file(const std::string& path, std::vector<std::string>* lines, std::string* err) {
    return read_lines(path, lines, err);
}

bool read_attr_file(const std::string& path, std::vector<std::vector<uint8_t>>* rows,
                    std::string* err) {
    std::vector<std::string> lines;
    if (!read_lines(path, &lines, err)) return false;
    rows->clear();
    // A blank line still adds a row, which keeps row i on line i + 1 of the file. After a failure
    // rows holds those before the bad line.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<uint8_t> row;
        std::string bad;
        if (!parse_attr_line(lines[i], &row, &bad)) {
            *err = path + ":" + std::to_string(i + 1) + ": not a two-digit hex attribute: " + bad;
            return false;
        }
        rows->push_back(row);
    }
    return true;
}

static bool is_known_mode(int m) {
    return (m >= 0 && m <= 7) || (m >= 0x0D && m <= 0x13);
}

// Judges each value by itself, since options may come in any order; video_options_done checks how
// they combine. A repeated option replaces the earlier value.
bool video_option(const std::string& name, const std::string& value, VideoOptions* o,
                  std::string* err) {
    VideoSetup& s = o->setup;
    long n = 0;
    if (name == "--screen") return read_screen_file(value, &s.lines, err);
    if (name == "--attrs") return read_attr_file(value, &s.attrs, err);
    if (name == "--cursor") {
        size_t comma = value.find(',');
        long row, col;
        // The column is all that follows the first comma, so "5,10,2" fails on "10,2" and "5," on
        // an empty number. Both parts go to locals first, leaving the cursor unchanged on failure.
        if (comma == std::string::npos || !parse_number(value.substr(0, comma), 10, 0, 255, &row) ||
            !parse_number(value.substr(comma + 1), 10, 0, 255, &col)) {
            *err = "--cursor takes ROW,COL (0 to 255 each), not " + value;
            return false;
        }
        s.cursor_row = int(row);
        s.cursor_col = int(col);
        return true;
    }
    if (name == "--mode") {
        // The base is decimal unless the value is marked as hex: "13" is mode 0Dh, while "13h" is
        // mode 19.
        if (!parse_number(value, 10, 0, 0xFF, &n) || !is_known_mode(int(n))) {
            *err = "--mode takes 0 to 7 or 0Dh to 13h, not " + value;
            return false;
        }
        s.mode = uint8_t(n);
        o->mode_given = true;
        return true;
    }
    if (name == "--rows") {
        if (value != "25" && value != "43" && value != "50") {
            *err = "--rows takes 25, 43 or 50, not " + value;
            return false;
        }
        s.rows = std::stoi(value);
        return true;
    }
    if (name == "--adapter") {
        if (value == "ega")
            s.adapter = Adapter::Ega;
        else if (value == "cga")
            s.adapter = Adapter::Cga;
        else if (value == "mda")
            s.adapter = Adapter::Mda;
        else {
            *err = "--adapter takes ega, cga or mda, not " + value;
            return false;
        }
        return true;
    }
    if (name == "--model") {
        std::string hex = value;
        // The suffix goes first so that the length check counts digits: "FCh" becomes "FC" and
        // passes, "0xFC" has four characters and is refused.
        if (hex.size() > 1 && (hex.back() == 'h' || hex.back() == 'H')) hex.pop_back();
        if (hex.size() != 2 || !parse_number(hex, 16, 0, 0xFF, &n)) {
            *err = "--model takes a byte in hex such as FC, not " + value;
            return false;
        }
        s.model_byte = uint8_t(n);
        return true;
    }
    *err = "not a screen option: " + name;
    return false;
}

bool video_options_done(VideoOptions* o, std::string* err) {
    VideoSetup& s = o->setup;
    // Has to precede the mode check below, which refuses an MDA in any other mode. A mode the user
    // gave is kept and judged there.
    if (s.adapter == Adapter::Mda && !o->mode_given) s.mode = 7;
    if (s.adapter == Adapter::Ega) return true;
    const char* name = s.adapter == Adapter::Mda ? "an MDA" : "a CGA";
    if (s.rows != 25) {
        *err = std::string(name) + " shows 25 rows only";
        return false;
    }
    // The first test refuses an MDA without mode 7 and a CGA with it; the second catches a CGA in
    // the higher modes. For a CGA in mode 13h both sides of the first are false, but 19 > 7
    // refuses it.
    if ((s.adapter == Adapter::Mda) != (s.mode == 7) || s.mode > 7) {
        *err = std::string(name) + " does not show mode " + std::to_string(s.mode);
        return false;
    }
    return true;
}

} // namespace runner

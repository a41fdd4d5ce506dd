// The one number parser of the scenario runner.
#include "number.h"

namespace runner {
namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

bool parse_number(const std::string& text, int base, long lo, long hi, long* out) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.erase(0, 2);
        base = 16;
    } else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
        digits.pop_back();
        base = 16;
    }
    // Only an empty text gets here empty. The length checks above leave at least one character, so
    // a bare "0x" or "h" goes on to the loop and fails there as a non-digit.
    if (digits.empty()) return false;
    long v = 0;
    for (char c : digits) {
        int d = digit_value(c);
        if (d < 0 || d >= base) return false;
        // With "13h" v goes 1, then 1 * 16 + 3 = 19. Since v is at most hi before this step, hi *
        // base + base - 1 must fit in a long.
        v = v * base + d;
        if (v > hi) return false; // also keeps long digit strings from overflowing
    }
    if (v < lo) return false;
    *out = v;
    return true;
}

} // namespace runner

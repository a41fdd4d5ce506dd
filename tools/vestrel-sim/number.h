// Numbers as a user writes them in the runner's options and script lines.
#pragma once
#include <string>

namespace runner {

// Digits in `base` (10 or 16), or hex whatever the base with a 0x prefix or an h
// suffix ("0x13", "13h"). False for anything else or a value outside [lo, hi].
bool parse_number(const std::string& text, int base, long lo, long hi, long* out);

} // namespace runner

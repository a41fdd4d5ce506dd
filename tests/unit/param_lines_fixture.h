// Parameter lines for tests that do not load a file: each line in a slot of its own near
// the top of the running copy's heap room, far above anything the copy allocates, with
// bytes around it that a walk must never read: they differ with `fill`, so a walk run
// twice with two fills sends different bytes if it reads outside its line.
#pragma once
#include "platform/resident.h"
#include "speech/synth.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <string_view>

namespace param_lines {

// The slot of line n: a byte before the line, PARAM_LINE_MAX for it, a byte after.
inline uint16_t slot(int n) {
    return uint16_t(seam_heap_end() - (PARAM_LINE_COUNT - n) * PARAM_LINE_SIZE);
}

// Line n as the loader would keep it from `text`: what comes before its first line feed
// or zero byte.
inline void set(int n, std::string_view text, uint8_t fill = 0) {
    size_t len = std::min(text.find('\n'), text.find('\0'));
    if (len == std::string_view::npos) len = text.size();
    assert(len <= size_t(PARAM_LINE_MAX));
    char* s = static_cast<char*>(seam_near(slot(n)));
    for (int i = 0; i < PARAM_LINE_SIZE; ++i) s[i] = char(fill + i);
    std::memcpy(s + 1, text.data(), len);
    vr().speech.param_at[n] = uint16_t(slot(n) + 1);
    vr().speech.param_len[n] = uint8_t(len);
}

// Line n as the copy reads it.
inline std::string get(int n) {
    int len;
    const char* l = param_line(n, &len);
    return std::string(l, size_t(len));
}

} // namespace param_lines

// libFuzzer entry: arbitrary bytes into vestrel-synth's protocol parser. The first byte
// chooses the pending-text limit (small ones make full buffers common) and the chunk
// size the rest is fed in. The events must not depend on how the bytes are cut into
// chunks; every phrase is printable, trimmed, non-empty and within the limit; every
// setting stays in its range and nothing stays pending at or beyond the limit.
#include "protocol.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "synth protocol fuzz: %s\n", what);
    std::abort();
}

void check(const vsynth::ProtocolParser& p, const std::vector<vsynth::Event>& events,
           size_t limit) {
    for (const vsynth::Event& e : events) {
        if (e.kind != vsynth::Event::phrase) continue;
        const std::string& t = e.text;
        if (t.empty() || t.front() == ' ' || t.back() == ' ') fail("a blank or untrimmed phrase");
        if (t.size() > limit) fail("a phrase longer than the pending limit");
        for (unsigned char c : t)
            if (c < 0x20 || c > 0x7E) fail("a phrase with a byte that is not printable");
    }
    for (int i = 0; i < vsynth::SETTING_COUNT; ++i) {
        const vsynth::SettingInfo& info = vsynth::setting_info(vsynth::Setting(i));
        int v = p.settings()[info.setting];
        if (v < info.min || v > info.max) fail("a setting outside its range");
    }
    if (p.pending_size() >= limit) fail("pending text at the limit");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t limit = 2 + data[0] % 64;
    if (data[0] >= 192) limit = vsynth::DEFAULT_PENDING_LIMIT;
    size_t chunk = 1 + data[0] % 7;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    vsynth::ProtocolParser whole(limit), cut(limit);
    std::vector<vsynth::Event> a, b;
    whole.feed(bytes, a);
    for (size_t i = 0; i < bytes.size(); i += chunk) cut.feed(bytes.substr(i, chunk), b);
    check(whole, a, limit);
    if (a.size() != b.size()) fail("the events depend on how the input is cut");
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) fail("the events depend on how the input is cut");
    whole.finish(a);
    check(whole, a, limit);
    if (whole.pending_size() != 0) fail("text pending after the end of input");
    return 0;
}

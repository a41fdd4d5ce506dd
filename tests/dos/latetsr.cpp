// A small resident program that covers Vestrel's vectors, for the tests of a copy under
// a later program. "LATETSR" hooks 09h, 08h, 28h, 16h and 10h with stubs that jump on to
// what the vectors held, and stays resident; "LATETSR -r" puts back each vector that
// is still its own and releases its memory. Exit code 1 when -r finds no LATETSR on 09h.
#include "dos_tool.h"

namespace {

constexpr uint8_t VECTORS[] = {0x09, 0x08, 0x28, 0x16, 0x10};
constexpr int COUNT = sizeof VECTORS;
constexpr uint8_t JMP_FAR = 0xEA; // JMP ptr16:16, offset then segment

// What stays resident: a mark the removal knows it by, then one stub a vector.
struct Stubs {
    char mark[8];
    uint8_t stub[COUNT][5];
};
Stubs g_stubs = {"LATETSR", {}};

FarPtr get_vector(uint8_t n) {
    Regs r = tool_dos(uint16_t(0x3500 | n));
    return {r.bx, r.es};
}

void set_vector(uint8_t n, FarPtr p) {
    Regs r = {};
    r.ax = uint16_t(0x2500 | n);
    r.dx = p.off;
    r.ds = p.seg;
    r.es = seam_ds();
    seam_int(0x21, r);
}

int install() {
    for (int i = 0; i < COUNT; ++i) {
        FarPtr below = get_vector(VECTORS[i]);
        uint8_t* s = g_stubs.stub[i];
        s[0] = JMP_FAR;
        s[1] = lo(below.off);
        s[2] = hi(below.off);
        s[3] = lo(below.seg);
        s[4] = hi(below.seg);
        set_vector(VECTORS[i], seam_far_address(s));
    }
    tool_put("LATETSR installed\r\n");
    // The program's segment up to the end of the stubs stays.
    uint32_t end = uint32_t(seam_far_address(&g_stubs).off) + sizeof g_stubs;
    tool_dos(0x3100, 0, 0, uint16_t((end + 15) / 16));
    return 2; // DOS refused
}

int remove() {
    FarPtr top = get_vector(VECTORS[0]);
    Stubs found;
    uint16_t at = uint16_t(top.off - sizeof found.mark);
    seam_far_copy(seam_far_address(&found), {at, top.seg}, sizeof found);
    for (int i = 0; i < int(sizeof found.mark); ++i)
        if (found.mark[i] != g_stubs.mark[i]) {
            tool_put("no LATETSR on 09h\r\n");
            return 1;
        }
    for (int i = 0; i < COUNT; ++i) {
        FarPtr mine = {uint16_t(at + sizeof found.mark + 5 * i), top.seg};
        FarPtr now = get_vector(VECTORS[i]);
        const uint8_t* s = found.stub[i];
        if (now.off == mine.off && now.seg == mine.seg)
            set_vector(VECTORS[i], {uint16_t(s[1] | s[2] << 8), uint16_t(s[3] | s[4] << 8)});
    }
    uint16_t env = 0;
    seam_far_copy(seam_far_address(&env), {0x002C, top.seg}, 2);
    const uint16_t blocks[] = {env, top.seg};
    for (uint16_t seg : blocks) {
        Regs r = {};
        r.ax = 0x4900;
        r.es = seg;
        r.ds = seam_ds();
        seam_int(0x21, r);
    }
    tool_put("LATETSR removed\r\n");
    return 0;
}

} // namespace

int vestrel_main() {
    if (seam_argc() == 1 && seam_argv(0)[0] == '-' &&
        (seam_argv(0)[1] == 'r' || seam_argv(0)[1] == 'R'))
        return remove();
    return install();
}

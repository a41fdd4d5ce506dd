// Lists DOS's memory blocks, one line each: the block's segment, its owner's PSP
// segment, its size in paragraphs and the owner's name where DOS keeps one; a
// resident program's block shows how much memory it kept. The upper-memory blocks are
// linked meanwhile, so the chain goes on into them where DOS has them.
#include "dos_tool.h"

namespace {

int list_blocks() {
    Regs r = tool_dos(0x5200);
    uint16_t mcb = tool_peek16(r.es, uint16_t(r.bx - 2));
    for (int guard = 0; guard < 1000; ++guard) {
        uint8_t kind = tool_peek8(mcb, 0);
        if (kind != 'M' && kind != 'Z') {
            tool_put("broken chain\r\n");
            return 1;
        }
        uint16_t owner = tool_peek16(mcb, 1);
        uint16_t size = tool_peek16(mcb, 3);
        tool_put("block ");
        tool_put_hex(uint16_t(mcb + 1), 4);
        tool_put(" owner ");
        tool_put_hex(owner, 4);
        tool_put(" paragraphs ");
        tool_put_dec(size);
        char name[9] = {};
        seam_far_copy(seam_far_address(name), {8, mcb}, 8);
        for (char& c : name)
            if (c && (c < 32 || c > 126)) c = 0;
        if (owner == mcb + 1 && name[0]) {
            tool_put(" ");
            tool_put(name);
        }
        tool_put("\r\n");
        if (kind == 'Z') return 0;
        mcb = uint16_t(mcb + size + 1);
    }
    return 1;
}

} // namespace

int vestrel_main() {
    uint16_t linked = tool_dos(0x5802).ax;
    tool_dos(0x5803, 1);
    int result = list_blocks();
    tool_dos(0x5803, linked & 0xFF);
    return result;
}

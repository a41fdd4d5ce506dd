// Measures how deep the installed copy's hooks have used their private stacks. "F"
// fills the five 1600-byte stacks with a pattern; "R" reports, for each hook and
// each of its four 400-byte slices, how many bytes below the slice's top were
// written since ("KEY 1 212"), then each hook's deepest slice ("KEY max 212") and the
// deepest of all ("max 212"). The copy is found as the remover finds it: through the
// vectors, its blocks' signature words and identification texts, and each block's
// stack_base. Exit code 1 when no installed copy is found.
#include "dos_tool.h"
#include "hooks/hook_framework.h"

namespace {

struct Hook {
    uint8_t vector;
    const char* ident;
    const char* name;
};
constexpr Hook HOOKS[] = {
    {0x09, "QZ.VORAN.00 KEY", "KEY"},  {0x08, "QZ.VORAN.00TICK", "TICK"},
    {0x28, "QZ.VORAN.00IDLE", "IDLE"}, {0x16, "QZ.VORAN.00 KBD", "KBD"},
    {0x10, "QZ.VORAN.00 VID", "VID"},
};
constexpr uint8_t PATTERN = 0xA5;

uint8_t g_buffer[HOOK_STACK_SIZE];

// The stack buffer of the installed block behind the vector, or false.
bool find_stack(const Hook& h, FarPtr* stack) {
    FarPtr block;
    seam_far_copy(seam_far_address(&block), {uint16_t(h.vector * 4), 0}, 4);
    HookBlock b;
    seam_far_copy(seam_far_address(&b), block, sizeof b);
    if (b.signature != HOOK_SIGNATURE || b.signature_check != HOOK_SIGNATURE_CHECK) return false;
    for (int i = 0; i < HOOK_IDENT_SIZE; ++i)
        if (b.ident[i] != h.ident[i]) return false;
    *stack = b.stack_base;
    return true;
}

} // namespace

int vestrel_main() {
    bool fill = seam_argc() > 0 && (seam_argv(0)[0] | 0x20) == 'f';
    uint16_t deepest = 0;
    for (const Hook& h : HOOKS) {
        FarPtr stack;
        if (!find_stack(h, &stack)) {
            tool_put("no installed copy\r\n");
            return 1;
        }
        if (fill) {
            for (uint8_t& c : g_buffer) c = PATTERN;
            seam_cli();
            seam_far_copy(stack, seam_far_address(g_buffer), HOOK_STACK_SIZE);
            seam_sti();
            continue;
        }
        seam_far_copy(seam_far_address(g_buffer), stack, HOOK_STACK_SIZE);
        uint16_t hook_max = 0;
        for (int slice = 0; slice < HOOK_NESTING_LIMIT; ++slice) {
            const uint8_t* low = g_buffer + slice * HOOK_SLICE_SIZE;
            int i = 0;
            while (i < HOOK_SLICE_SIZE && low[i] == PATTERN) ++i;
            uint16_t used = uint16_t(HOOK_SLICE_SIZE - i);
            if (used > hook_max) hook_max = used;
            tool_put(h.name);
            tool_put(" ");
            tool_put_dec(uint16_t(slice + 1));
            tool_put(" ");
            tool_put_dec(used);
            tool_put("\r\n");
        }
        tool_put(h.name);
        tool_put(" max ");
        tool_put_dec(hook_max);
        tool_put("\r\n");
        if (hook_max > deepest) deepest = hook_max;
    }
    if (!fill) {
        tool_put("max ");
        tool_put_dec(deepest);
        tool_put("\r\n");
    }
    return 0;
}

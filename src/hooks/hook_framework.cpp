// Installing, recognising and chaining the interrupt hooks, and the one test that holds
// their work back during start-up.
#include "hooks/hook_framework.h"

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/resident.h"

namespace {

STARTUP_CODE bool hook_bytes_equal(const uint8_t* a, const char* b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != uint8_t(b[i])) return false;
    return true;
}

STARTUP_CODE uint16_t hook_probe_word(int at) {
    const uint8_t* p = vr().hooks.probe;
    return uint16_t(p[at] | (p[at + 1] << 8));
}

// Copies n bytes at offset `rel` of the block at `target` into the probe; offsets wrap
// within the block's segment as the processor's 16-bit addressing does.
STARTUP_CODE void hook_probe_read(FarPtr target, uint16_t rel, uint16_t n) {
    far_copy(far_address(vr().hooks.probe), {uint16_t(target.off + rel), target.seg}, n);
}

} // namespace

// Fills a block for the copy whose code, data and stacks are at segment `seg` (this
// program's, or the upper-memory block it moves into) and whose memory `owner` names.
// Code moves with the data: every segment shifts by the same paragraphs.
STARTUP_CODE void hook_fill(HookBlock* block, const HookPlace& at, HookHandler handler,
                            const char* ident, void* stack, uint16_t slice_size,
                            uint16_t nesting_limit) {
    const uint16_t shift = uint16_t(at.seg - seam_ds());
    block->entry_nop = 0x90;
    block->entry_call = 0x9A;
    block->dispatch_target = {at.entry.off, uint16_t(at.entry.seg + shift)};
    block->exit_code[0] = 0xCF;
    block->exit_code[1] = 0xCB;
    block->stack_base = {far_address(stack).off, at.seg};
    block->slice_size = slice_size;
    block->stack_top = block->stack_base.off;
    block->handler_ds = at.seg;
    block->handler_es = at.seg;
    FarPtr h = seam_handler_address(handler);
    block->handler = {h.off, uint16_t(h.seg + shift)};
    block->owner_psp = at.owner;
    block->nesting = 0;
    block->nesting_limit = nesting_limit;
    block->signature = HOOK_SIGNATURE;
    block->signature_check = HOOK_SIGNATURE_CHECK;
    for (int i = 0; i < HOOK_IDENT_SIZE; ++i) block->ident[i] = ident[i];
    block->reserved54 = 0;
    block->reserved56 = 0;
    for (uint8_t& b : block->reserved62) b = 0;
}

// Points vector n at the filled block at `block` (its previous vector goes into the
// block there), with interrupts disabled so no interrupt sees a half-set vector.
STARTUP_CODE int hook_take_vector(int n, FarPtr block) {
    if (n < 0 || n > 255) return 1;
    FarPtr prev;
    int was_enabled = interrupts_off();
    get_vector(n, &prev);
    uint16_t at = uint16_t(block.off + offsetof(HookBlock, prev_vector));
    far_poke16({at, block.seg}, prev.off);
    far_poke16({uint16_t(at + 2), block.seg}, prev.seg);
    set_vector(n, block);
    if (was_enabled) interrupts_on();
    return 0;
}

// The whole installation for a copy that stays where it runs.
STARTUP_CODE int hook_install(int n, HookHandler handler, const char* ident, HookBlock* block,
                              void* stack, uint16_t slice_size, uint16_t nesting_limit) {
    if (n < 0 || n > 255) return 1;
    hook_fill(block, hook_place_here(seam_dispatch_entry()), handler, ident, stack, slice_size,
              nesting_limit);
    return hook_take_vector(n, far_address(block));
}

STARTUP_CODE HookPlace hook_place_here(FarPtr entry) {
    return {.seg = seam_ds(), .owner = seam_psp(), .entry = entry};
}

// Recognises an installed copy's block behind a vector. The target may be anything
// (ROM, another program), so it is only ever read through far copies.
STARTUP_CODE int hook_detect(int n, const char* ident, FarPtr* prev_vector, uint16_t* owner_psp) {
    if (n < 0 || n > 255) return 2;
    FarPtr target;
    get_vector(n, &target);
    if (!hook_block_carries(target, ident)) return 1;
    hook_probe_read(target, offsetof(HookBlock, owner_psp), 6);
    *owner_psp = hook_probe_word(0);
    prev_vector->off = hook_probe_word(2);
    prev_vector->seg = hook_probe_word(4);
    return 0;
}

STARTUP_CODE bool hook_block_carries(FarPtr target, const char* ident) {
    hook_probe_read(target, offsetof(HookBlock, signature), 4);
    if (hook_probe_word(0) != HOOK_SIGNATURE) return false;
    if (hook_probe_word(2) != HOOK_SIGNATURE_CHECK) return false;
    hook_probe_read(target, offsetof(HookBlock, ident), HOOK_IDENT_SIZE);
    return hook_bytes_equal(vr().hooks.probe, ident, HOOK_IDENT_SIZE);
}

// Lets the handler the vector held before act on the interrupted code's registers, as
// if the interrupt had reached it directly; the caller's interrupt flag survives it.
int hook_chain(FarPtr* prev_vector, HookRegs* frame) {
    if (far_is_null(*prev_vector)) return 1;
    Regs r = hook_frame_regs(*frame);
    if (seam_call_handler(*prev_vector, r) != 0) return 1; // no room on the stack
    hook_frame_take(*frame, r);
    return 0;
}

STARTUP_CODE void hook_set_live(bool live) {
    vr().hooks.live = live ? 1 : 0;
}

// A hook becomes live the moment its vector is set, long before the lock-key state,
// the parameter lines and the screen geometry are; until start-up has finished its
// work is held back and the interrupt only goes on to the previous handler.
bool hook_held_back(HookRegs* frame, HookBlock* block) {
    if (vr().hooks.live) return false;
    hook_chain(&block->prev_vector, frame);
    return true;
}

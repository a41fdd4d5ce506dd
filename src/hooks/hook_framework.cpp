// Installing, recognising and chaining the interrupt hooks, and the one test that holds
// their work back during start-up.
#include "hooks/hook_framework.h"

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/resident.h"

namespace {

bool hook_bytes_equal(const uint8_t* a, const char* b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != uint8_t(b[i])) return false;
    return true;
}

uint16_t hook_probe_word(int at) {
    const uint8_t* p = vr().hooks.probe;
    return uint16_t(p[at] | (p[at + 1] << 8));
}

// Copies n bytes at offset `rel` of the block at `target` into the probe; offsets wrap
// within the block's segment as the processor's 16-bit addressing does.
void hook_probe_read(FarPtr target, uint16_t rel, uint16_t n) {
    far_copy(far_address(vr().hooks.probe), {uint16_t(target.off + rel), target.seg}, n);
}

} // namespace

// Fills the caller's block so that the vector can point at it, then takes the vector
// over with interrupts disabled so no interrupt sees a half-set vector.
int hook_install(int n, HookHandler handler, const char* ident, HookBlock* block, void* stack,
                 uint16_t slice_size, uint16_t nesting_limit) {
    if (n < 0 || n > 255) return 1;
    block->entry_nop = 0x90;
    block->entry_call = 0x9A;
    block->dispatch_target = seam_dispatch_entry();
    block->exit_code[0] = 0xCF;
    block->exit_code[1] = 0xCB;
    block->stack_base = far_address(stack);
    block->slice_size = slice_size;
    block->stack_top = block->stack_base.off;
    block->handler_ds = seam_ds();
    block->handler_es = seam_es();
    block->handler = seam_handler_address(handler);
    block->owner_psp = seam_psp();
    block->nesting = 0;
    block->nesting_limit = nesting_limit;
    block->signature = HOOK_SIGNATURE;
    block->signature_check = HOOK_SIGNATURE_CHECK;
    for (int i = 0; i < HOOK_IDENT_SIZE; ++i) block->ident[i] = ident[i];
    block->reserved54 = 0;
    block->reserved56 = 0;
    for (uint8_t& b : block->reserved62) b = 0;

    int was_enabled = interrupts_off();
    get_vector(n, &block->prev_vector);
    set_vector(n, far_address(block));
    if (was_enabled) interrupts_on();
    return 0;
}

// Recognises an installed copy's block behind a vector. The target may be anything
// (ROM, another program), so it is only ever read through far copies.
int hook_detect(int n, const char* ident, FarPtr* prev_vector, uint16_t* owner_psp) {
    if (n < 0 || n > 255) return 2;
    FarPtr target;
    get_vector(n, &target);
    hook_probe_read(target, offsetof(HookBlock, signature), 4);
    if (hook_probe_word(0) != HOOK_SIGNATURE) return 1;
    if (hook_probe_word(2) != HOOK_SIGNATURE_CHECK) return 1;
    hook_probe_read(target, offsetof(HookBlock, ident), HOOK_IDENT_SIZE);
    if (!hook_bytes_equal(vr().hooks.probe, ident, HOOK_IDENT_SIZE)) return 1;
    hook_probe_read(target, offsetof(HookBlock, owner_psp), 6);
    *owner_psp = hook_probe_word(0);
    prev_vector->off = hook_probe_word(2);
    prev_vector->seg = hook_probe_word(4);
    return 0;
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

void hook_set_live(bool live) {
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

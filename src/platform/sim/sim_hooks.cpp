// The hook dispatcher of the simulated PC: what the real-mode dispatcher does when an
// interrupt reaches a hook block, on simulated memory. The interrupted stack and the
// hook's private stack are real simulated addresses, so the frame's SS:SP, the 28 bytes
// the dispatcher leaves on the interrupted stack and the slice bookkeeping are exactly
// what a real PC would show; only the handler's own C++ frames live on the host stack.
#include "commands/event_hooks.h"
#include "commands/kbd_hook.h"
#include "hooks/dispatch_frame.h"
#include "hooks/hook_framework.h"
#include "platform/bios.h"
#include "platform/resident.h"
#include "platform/sim/sim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sim {
namespace {

enum : uint16_t {
    SYSTEM_STACK_SEG = 0x0700, // below the first DOS block: the stack of code outside any copy
    SYSTEM_STACK_TOP = 0x1000,
    // The handler call's own bookkeeping below the frame: its two arguments and the
    // return address.
    HANDLER_CALL_BYTES = 6,
};

FarPtr g_stack = {SYSTEM_STACK_TOP, SYSTEM_STACK_SEG};
FarPtr g_code = {0, SYSTEM_STACK_SEG};
uint16_t g_stack_limit = 0;

// Hook calls entered and not yet left, innermost last, so that a run abandoned by a
// longjmp (scripted input used up inside a hook) can give back their slices.
struct ActiveCall {
    HookBlock* block;
    uint16_t level;
    FarPtr stack, code; // the interrupted code's, before the interrupt
    uint16_t limit;     // the stack limit before the handler
};
std::vector<ActiveCall> g_active;

// Leaves this call's nesting level; the slices of any inner calls that never returned
// go back with it.
void leave_level(HookBlock* block, uint16_t level) {
    const uint16_t in_progress = block->nesting;
    block->nesting = uint16_t(level - 1);
    if (in_progress >= level)
        block->stack_top =
            uint16_t(block->stack_top - block->slice_size * (in_progress - level + 1));
}

void push16(uint16_t v) {
    g_stack.off = uint16_t(g_stack.off - 2);
    poke16(g_stack.seg, g_stack.off, v);
}

// Slots of the dispatcher's saved registers (DispatchSlots), as byte distances below the
// interrupt's return frame.
enum : uint16_t {
    SLOT_BLOCK_OFF = dispatch_slot_below(offsetof(DispatchSlots, block_call.off)),
    SLOT_BLOCK_SEG = dispatch_slot_below(offsetof(DispatchSlots, block_call.seg)),
    SLOT_FRAME = dispatch_slot_below(offsetof(DispatchSlots, frame)),
    SLOT_BP_RESTORE = dispatch_slot_below(offsetof(DispatchSlots, bp)),
    SLOT_AX = dispatch_slot_below(offsetof(DispatchSlots, ax)),
    SLOT_BX = dispatch_slot_below(offsetof(DispatchSlots, bx)),
    SLOT_CX = dispatch_slot_below(offsetof(DispatchSlots, cx)),
    SLOT_DX = dispatch_slot_below(offsetof(DispatchSlots, dx)),
    SLOT_DS = dispatch_slot_below(offsetof(DispatchSlots, ds)),
    SLOT_F = dispatch_slot_below(offsetof(DispatchSlots, flags)),
    SLOT_ES = dispatch_slot_below(offsetof(DispatchSlots, es)),
    SLOT_SI = dispatch_slot_below(offsetof(DispatchSlots, si)),
};

uint16_t slot(uint16_t seg, uint16_t frame, uint16_t below) {
    return peek16(seg, uint16_t(frame - below));
}
void set_slot(uint16_t seg, uint16_t frame, uint16_t below, uint16_t v) {
    poke16(seg, uint16_t(frame - below), v);
}

// The interrupt return at the end: pops the return frame at SS:frame.
void interrupt_return(uint16_t seg, uint16_t frame, Regs& r) {
    g_code = {peek16(seg, uint16_t(frame + offsetof(InterruptFrame, ip))),
              peek16(seg, uint16_t(frame + offsetof(InterruptFrame, cs)))};
    r.flags = peek16(seg, uint16_t(frame + offsetof(InterruptFrame, flags)));
    g_stack = {uint16_t(frame + sizeof(InterruptFrame)), seg};
}

// The keyboard services' own entry (kbd_entry on DOS): a call that needs nothing of the
// hook (kbd_call_passes, over the block's copy's record) is answered by the previous
// handler, with no frame and no stack switch, unless a key arrived while that handler had
// interrupts enabled: then the call goes on into the dispatcher as it came.
bool kbd_entry_passes(FarPtr at, Regs& r) {
    auto* block = reinterpret_cast<HookBlock*>(mem() + linear(at));
    if (!far_equal(block->dispatch_target, seam_kbd_entry())) return false;
    const uint16_t saved_ds = current_ds();
    Resident* const saved_record = g_resident_current;
    enter_copy(block->handler_ds);
    bool waiting = peek16(BDA_SEG, BDA_KBD_HEAD) != peek16(BDA_SEG, BDA_KBD_TAIL);
    bool passes = kbd_call_passes(vr(), hi(r.ax), waiting);
    if (passes) kbd_pass_counted(vr());
    enter_copy(saved_ds);
    g_resident_current = saved_record;
    if (!passes) return false;
    const Regs call = r;
    run_target(block->prev_vector, r);
    if (r.flags & FLAG_ZF) return true;
    r = call;
    return false;
}

// The video services' own entry (vid_entry on DOS): what video_call_path decides, over
// the block's copy's record. True when the call is done; otherwise it goes on into the
// dispatcher, after a fast write with the stack as at entry and the registers as the
// BIOS left them.
bool vid_entry_done(FarPtr at, Regs& r) {
    auto* block = reinterpret_cast<HookBlock*>(mem() + linear(at));
    if (!far_equal(block->dispatch_target, seam_vid_entry())) return false;
    const uint16_t saved_ds = current_ds();
    Resident* const saved_record = g_resident_current;
    enter_copy(block->handler_ds);
    video_mode_set(vr(), r.ax);
    VideoPath path = video_call_path(vr(), hi(r.ax));
    enter_copy(saved_ds);
    g_resident_current = saved_record;
    if (path == VIDEO_HANDLER) return false;
    run_target(block->prev_vector, r);
    if (path == VIDEO_PASS) return true;
    enter_copy(block->handler_ds);
    bool handler = video_fast_written(vr(), peek16(BDA_SEG, BDA_CURSOR), block->nesting);
    enter_copy(saved_ds);
    g_resident_current = saved_record;
    return !handler;
}

void dispatch(FarPtr at, Regs& r) {
    if (kbd_entry_passes(at, r)) return;
    if (vid_entry_done(at, r)) return;
    bool entry_if = irq_enabled();
    const FarPtr entry_stack = g_stack, entry_code = g_code;
    // The interrupt's return frame.
    push16(r.flags);
    push16(g_code.seg);
    push16(g_code.off);
    const uint16_t ss = g_stack.seg;
    const uint16_t frame_at = g_stack.off;
    // The block's far call to the dispatcher and the registers it saves, pushed from the
    // last word of the slots down to the level word, which comes later.
    const uint16_t f = uint16_t((r.flags & ~(FLAG_IF | FLAG_TF)) | (entry_if ? FLAG_IF : 0));
    const DispatchSlots saved = {.level = 0,
                                 .si = r.si,
                                 .es = r.es,
                                 .flags = f,
                                 .ds = r.ds,
                                 .dx = r.dx,
                                 .cx = r.cx,
                                 .bx = r.bx,
                                 .ax = r.ax,
                                 .bp = r.bp,
                                 .frame = frame_at,
                                 .bp_entry = r.bp,
                                 .block_call = {uint16_t(at.off + BLOCK_CALL_RETURN), at.seg}};
    uint16_t words[sizeof saved / 2];
    std::memcpy(words, &saved, sizeof saved);
    for (size_t i = sizeof saved / 2; i-- > offsetof(DispatchSlots, si) / 2;) push16(words[i]);

    // The block, from the far call's return address.
    FarPtr block_at = {uint16_t(slot(ss, frame_at, SLOT_BLOCK_OFF) - BLOCK_CALL_RETURN),
                       slot(ss, frame_at, SLOT_BLOCK_SEG)};
    auto* block = reinterpret_cast<HookBlock*>(mem() + linear(block_at));

    // An entry beyond the nesting limit is dismissed with everything as it was.
    if (block->nesting >= block->nesting_limit) {
        set_irq(entry_if);
        interrupt_return(ss, frame_at, r);
        return;
    }

    // Bookkeeping with interrupts disabled, and the switch to the private slice.
    set_irq(false);
    block->nesting = uint16_t(block->nesting + 1);
    const uint16_t level = block->nesting;
    push16(level);
    block->stack_top = uint16_t(block->stack_top + block->slice_size);
    const FarPtr interrupted = g_stack;
    g_stack = {block->stack_top, block->stack_base.seg};
    g_active.push_back({block, level, entry_stack, entry_code, g_stack_limit});
    set_irq(entry_if); // the handler runs with the interrupted code's interrupt flag

    // The dispatcher's record at the top of the slice (kept word-aligned), the frame at
    // its low end: the interrupted SS:SP above the frame as on DOS (the upper register
    // halves, FS and GS have no part in the simulated PC and stay 0).
    g_stack.off = uint16_t((g_stack.off - sizeof(DispatchTop)) & ~1u);
    auto* top = reinterpret_cast<DispatchTop*>(mem() + linear(g_stack));
    *top = DispatchTop{};
    top->sp = interrupted.off;
    top->ss = interrupted.seg;
    HookRegs* frame = &top->frame;
    hook_frame_take(*frame, r);
    frame->ss = ss;
    frame->ip = peek16(ss, uint16_t(frame_at + offsetof(InterruptFrame, ip)));
    frame->cs = peek16(ss, uint16_t(frame_at + offsetof(InterruptFrame, cs)));
    frame->flags = peek16(ss, uint16_t(frame_at + offsetof(InterruptFrame, flags)));
    frame->sp = frame_at;
    g_stack.off = uint16_t(g_stack.off - HANDLER_CALL_BYTES);

    // The handler runs with the data of the copy that installed it.
    HookHandler handler = handler_at(block->handler);
    if (!handler) {
        std::fprintf(stderr, "sim: hook block at %04X:%04X names no handler\n", block_at.seg,
                     block_at.off);
        std::abort();
    }
    const uint16_t saved_ds = current_ds();
    Resident* const saved_record = g_resident_current;
    enter_copy(block->handler_ds);
    g_stack_limit = uint16_t(block->stack_top - block->slice_size + DISPATCH_LIMIT_ABOVE_SLICE);
    handler(frame, block);
    g_stack_limit = g_active.back().limit;
    enter_copy(saved_ds);
    g_resident_current = saved_record;

    // The frame goes back into the saved slots and the return frame.
    set_slot(ss, frame_at, SLOT_AX, frame->ax);
    set_slot(ss, frame_at, SLOT_BX, frame->bx);
    set_slot(ss, frame_at, SLOT_CX, frame->cx);
    set_slot(ss, frame_at, SLOT_DX, frame->dx);
    set_slot(ss, frame_at, SLOT_SI, frame->si);
    set_slot(ss, frame_at, SLOT_BP_RESTORE, frame->bp);
    set_slot(ss, frame_at, SLOT_FRAME, frame->sp);
    set_slot(ss, frame_at, SLOT_DS, frame->ds);
    set_slot(ss, frame_at, SLOT_ES, frame->es);
    r.di = frame->di;
    poke16(ss, uint16_t(frame->sp + offsetof(InterruptFrame, ip)), frame->ip);
    poke16(ss, uint16_t(frame->sp + offsetof(InterruptFrame, cs)), frame->cs);
    poke16(ss, uint16_t(frame->sp + offsetof(InterruptFrame, flags)), frame->flags);

    // Back on the interrupted stack; the slices of this call and of any inner calls
    // that never returned are given back.
    set_irq(false);
    g_stack = interrupted;
    g_active.pop_back();
    leave_level(block, level);

    // The saved registers come back, and the interrupt return ends the call.
    set_irq((slot(ss, frame_at, SLOT_F) & FLAG_IF) != 0);
    r.si = slot(ss, frame_at, SLOT_SI);
    r.es = slot(ss, frame_at, SLOT_ES);
    r.ds = slot(ss, frame_at, SLOT_DS);
    r.dx = slot(ss, frame_at, SLOT_DX);
    r.cx = slot(ss, frame_at, SLOT_CX);
    r.bx = slot(ss, frame_at, SLOT_BX);
    r.ax = slot(ss, frame_at, SLOT_AX);
    r.bp = slot(ss, frame_at, SLOT_BP_RESTORE);
    interrupt_return(ss, slot(ss, frame_at, SLOT_FRAME), r);
}

} // namespace

FarPtr stack_pointer() {
    return g_stack;
}
void set_stack_pointer(FarPtr sp) {
    g_stack = sp;
}
FarPtr code_position() {
    return g_code;
}
void set_code_position(FarPtr ip) {
    g_code = ip;
}
uint16_t stack_limit() {
    return g_stack_limit;
}
void set_stack_limit(uint16_t limit) {
    g_stack_limit = limit;
}
bool stack_has_room() {
    return g_stack.off >= SEAM_CALL_ROOM && g_stack.off - SEAM_CALL_ROOM >= g_stack_limit;
}

size_t hook_calls_in_progress() {
    return g_active.size();
}

void abandon_hook_calls(size_t keep) {
    while (g_active.size() > keep) {
        ActiveCall c = g_active.back();
        g_active.pop_back();
        leave_level(c.block, c.level);
        g_stack = c.stack;
        g_code = c.code;
        g_stack_limit = c.limit;
    }
}

void reset_hooks() {
    g_active.clear();
    g_stack = {SYSTEM_STACK_TOP, SYSTEM_STACK_SEG};
    g_code = {0, SYSTEM_STACK_SEG};
    g_stack_limit = 0;
    set_block_dispatcher(dispatch);
}

} // namespace sim

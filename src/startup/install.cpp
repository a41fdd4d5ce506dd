// Finding an installed copy through its hook blocks, removing it or refusing a second
// one, and otherwise taking over the five interrupts.
#include "startup/install.h"

#include "commands/event_hooks.h"
#include "commands/kbd_hook.h"
#include "hooks/hook_framework.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/hw/mcb.h"
#include "platform/resident.h"
#include "platform/runtime.h"
#include "screen/review.h"
#include "screen/watch.h"
#include "speech/serial_port.h"
#include "speech/tones.h"
#include "startup/install_hooks.h"
#include "startup/startup.h"

namespace {

// A copy is looked for in this order and stops at the first vector that is not its own;
// its vectors are put back in the other.
constexpr HookId DETECT_ORDER[HOOK_COUNT] = {KEY_HOOK, TICK_HOOK, IDLE_HOOK, VID_HOOK, KBD_HOOK};
constexpr HookId RESTORE_ORDER[HOOK_COUNT] = {KEY_HOOK, TICK_HOOK, IDLE_HOOK, KBD_HOOK, VID_HOOK};

struct FoundCopy {
    FarPtr prev_vector[HOOK_COUNT];
    uint16_t owner_psp[HOOK_COUNT];
};

bool install_find_copy(FoundCopy* found) {
    for (HookId id : DETECT_ORDER)
        if (hook_detect(INSTALL_HOOKS[id].vector, INSTALL_HOOKS[id].ident, &found->prev_vector[id],
                        &found->owner_psp[id]) != 0)
            return false;
    // The transmit interrupt, when the copy has hooked one, counts as the five do.
    FarPtr key_block;
    get_vector(INSTALL_HOOKS[KEY_HOOK].vector, &key_block);
    return serial_copy_on_top(key_block);
}

// Arena headers are read at most this many times: a chain that loops or runs wild is
// given up on, and no copy is reported from it.
constexpr int MCB_WALK_LIMIT = 4096;

// Whether a copy whose data segment is `ds` has its five hook blocks, all inside the
// DOS block at seg of paras paragraphs.
bool install_copy_at(uint32_t ds, uint16_t seg, uint16_t paras) {
    for (int id = 0; id < HOOK_COUNT; ++id) {
        uint16_t off = far_address(&vr().hooks.blocks[id]).off;
        uint32_t at = ds * 16 + off;
        if (at < uint32_t(seg) * 16 || at + sizeof(HookBlock) > (uint32_t(seg) + paras) * 16)
            return false;
        if (!hook_block_carries({off, uint16_t(ds)}, INSTALL_HOOKS[id].ident)) return false;
    }
    return true;
}

// A copy lies in a block of DOS memory either as the program it was started as (its
// segment is the block's) or moved into a block of its own, which starts with its
// resident part.
bool install_copy_in_block(uint16_t seg, uint16_t paras) {
    uint16_t moved = seam_resident_start() / 16;
    return install_copy_at(seg, seg, paras) ||
           (moved && seg >= moved && install_copy_at(uint32_t(seg) - moved, seg, paras));
}

// The memory chain from its first block to its last; false when it ends or breaks
// without a copy in it.
bool install_walk_chain(uint16_t own) {
    uint16_t mcb = dos_first_mcb();
    for (int n = 0; n < MCB_WALK_LIMIT; ++n) {
        uint8_t kind = far_peek8({MCB_KIND, mcb});
        if (kind != MCB_MIDDLE && kind != MCB_LAST) return false;
        uint16_t owner = far_peek16({MCB_OWNER, mcb}), paras = far_peek16({MCB_PARAS, mcb});
        uint32_t seg = uint32_t(mcb) + 1;
        if (owner != 0 && owner != own && install_copy_in_block(uint16_t(seg), paras)) return true;
        if (kind == MCB_LAST || seg + paras > 0xFFFF) return false;
        mcb = uint16_t(seg + paras);
    }
    return false;
}

// A copy that a later resident program has covered by hooking the same vectors is no
// longer seen through them, but it is still in memory: DOS's memory chain, upper memory
// linked in for the walk, is searched for a block in use, other than this program's
// own, that holds one.
bool install_find_hidden_copy() {
    uint16_t linked = dos_link_upper(1);
    bool found = install_walk_chain(seam_psp());
    if (linked != 0xFFFF) dos_link_upper(linked);
    return found;
}

[[noreturn]] void install_cannot_remove() {
    console_write(" but it can't be removed -- aborting.\n");
    beep_error();
    dos_exit(EXIT_CANNOT_REMOVE);
}

// Only a copy whose hooks all belong to one program can be taken out: its vectors go
// back to what they held before it, then its memory is released.
[[noreturn]] void install_remove_copy(const FoundCopy& found) {
    uint16_t owner = found.owner_psp[KEY_HOOK];
    bool removed = false;
    if (found.owner_psp[TICK_HOOK] == owner && found.owner_psp[IDLE_HOOK] == owner &&
        serial_copy_owned_by(owner)) {
        serial_copy_restore(); // the port's interrupt stops before its vector goes back
        for (HookId id : RESTORE_ORDER) set_vector(INSTALL_HOOKS[id].vector, found.prev_vector[id]);
        removed = free_program_memory(owner) == 0;
    }
    if (removed) {
        console_write(" and successfully removed.\n");
        dos_exit(0);
    }
    install_cannot_remove();
}

// Every stack is had before any vector is touched, so running out of memory leaves the
// machine as it was.
void install_stacks() {
    for (uint16_t& s : vr().startup.stacks) {
        void* stack = heap_alloc(HOOK_STACK_SIZE);
        if (!stack) dos_exit(EXIT_NO_MEMORY);
        s = far_address(stack).off;
    }
    vr().startup.indos_address = dos_indos_address();
    kbd_shift_flags(&commands_state().lock_flags_seen);
}

// The resident part: from its first paragraph to the heap in use (stacks included).
uint16_t install_paragraphs() {
    return uint16_t((uint32_t(heap_mark()) - seam_resident_start() + 15) / 16);
}

void install_say_segment(uint16_t seg) {
    char text[] = " at XXXXh.\n";
    for (int i = 0; i < 4; ++i) {
        int d = (seg >> (12 - 4 * i)) & 15;
        text[4 + i] = char(d < 10 ? '0' + d : 'A' + d - 10);
    }
    console_write(text);
}

} // namespace

// Ends the program unless this start installs the hooks: removes the installed copy
// (-r), or refuses a second one.
void install_or_remove() {
    FoundCopy found;
    bool on_vectors = install_find_copy(&found);
    if (on_vectors || install_find_hidden_copy()) {
        console_write("Previous copy of VRL detected");
        if (vr().startup.remove_requested) {
            // A copy under a later program cannot have its vectors back.
            if (on_vectors) install_remove_copy(found);
            install_cannot_remove();
        }
        console_write(" -- aborting.\n");
        dos_exit(0);
    }
    if (vr().startup.remove_requested) {
        console_write("Previous copy of VRL not found -- aborting.\n");
        dos_exit(0);
    }
    install_stacks();
}

// Upper memory when DOS has a block that holds the resident part (unless -l), else the
// program's own memory; says which. The resident part's first paragraph lands at the
// block's first: the copy's segment lies that much below it.
void install_choose_place() {
    StartupState& s = vr().startup;
    s.upper_block = s.keep_low ? 0 : dos_alloc_upper(install_paragraphs());
    if (!s.upper_block) {
        // Loaded high (LH) the program stays where DOS put it.
        if (seam_psp() >= DOS_UPPER_MEMORY_SEG) {
            console_write("Vestrel stays in upper memory");
            install_say_segment(seam_psp());
        } else {
            console_write("Vestrel stays in conventional memory.\n");
        }
        return;
    }
    dos_own_block(s.upper_block);
    console_write("Vestrel moves to upper memory");
    install_say_segment(s.upper_block);
}

// The end of start-up: the blocks are filled for the place chosen, the resident
// part is copied there, and only then are the vectors taken, in installation order.
// From upper memory the program then ends, giving back all its conventional memory;
// in its own memory it stays resident. Returns only when DOS refused that.
void install_go_resident() {
    StartupState& s = vr().startup;
    HookPlace at = hook_place_here(seam_dispatch_entry());
    if (s.upper_block) {
        at.seg = uint16_t(s.upper_block - seam_resident_start() / 16);
        at.owner = s.upper_block;
    }
    serial_prepare(at.seg, at.owner);
    for (int id = 0; id < HOOK_COUNT; ++id) {
        const InstallHook& h = INSTALL_HOOKS[id];
        at.entry = h.entry == ENTRY_KBD     ? seam_kbd_entry()
                   : h.entry == ENTRY_VIDEO ? seam_vid_entry()
                                            : seam_dispatch_entry();
        hook_fill(&vr().hooks.blocks[id], at, h.handler, h.ident, seam_near(s.stacks[id]),
                  HOOK_SLICE_SIZE, HOOK_NESTING_LIMIT);
    }
    if (s.upper_block) {
        uint16_t start = seam_resident_start();
        far_copy({0, s.upper_block}, far_address(seam_near(start)), uint16_t(heap_mark() - start));
    }
    for (int id = 0; id < HOOK_COUNT; ++id) {
        FarPtr block = far_address(&vr().hooks.blocks[id]);
        hook_take_vector(INSTALL_HOOKS[id].vector, {block.off, at.seg});
    }
    serial_take(at.seg);
    if (s.upper_block) dos_exit(0);
    go_resident(0);
}

// When DOS refuses to keep the program, its memory is freed at exit: every vector that
// still points at one of its blocks must go back first.
void remove_own_hooks() {
    serial_restore_own();
    for (HookId id : RESTORE_ORDER) {
        const HookBlock& b = vr().hooks.blocks[id];
        FarPtr now;
        if (b.entry_call != 0x9A || get_vector(INSTALL_HOOKS[id].vector, &now)) continue;
        if (far_equal(now, far_address(&b))) set_vector(INSTALL_HOOKS[id].vector, b.prev_vector);
    }
}

// The review position and screen geometry the resident copy starts from.
void prepare_resident() {
    review_sync();
    // What is printed from now on, even within this tick, is new to the screen watch.
    watch_restart();
}

// Facts the build's tools read from the linked program, so that none of them parses
// C++: absolute symbols for the figures (the slice, the BIOS share, what the
// dispatcher's records say it keeps, the room the seam's calls make sure of, the watch's
// record) and, in the section .vestrel.hooks that the image leaves out, one row for each
// hook: its handler's address (4 bytes) and the last four characters of its
// identification text (tools/stack-budget, tools/startup-check). No code is kept for
// them: the function lies in the start-up part.
#include "hooks/dispatch_frame.h"
#include "platform/dos/layout.h"
#include "platform/resident.h"
#include "startup/install_hooks.h"

namespace {

template <int N> [[gnu::always_inline]] inline void hook_rows() {
    if constexpr (N > 0) {
        hook_rows<N - 1>();
        constexpr const char* tail = INSTALL_HOOKS[N - 1].ident + HOOK_IDENT_SIZE - 5;
        asm(".pushsection .vestrel.hooks, \"\", @progbits\n\t.long %c0\n\t"
            ".byte %c1, %c2, %c3, %c4\n\t.popsection"
            :
            : "i"(INSTALL_HOOKS[N - 1].handler), "i"(tail[0]), "i"(tail[1]), "i"(tail[2]),
              "i"(tail[3]));
    }
}

} // namespace

STARTUP_CODE [[gnu::used]] static void build_symbols() {
    asm(".globl size_watch_record\n\t.set size_watch_record, %c0\n\t"
        ".globl budget_slice_size\n\t.set budget_slice_size, %c1\n\t"
        ".globl budget_bios_share\n\t.set budget_bios_share, %c2\n\t"
        ".globl budget_dispatch_slots\n\t.set budget_dispatch_slots, %c3\n\t"
        ".globl budget_dispatch_top\n\t.set budget_dispatch_top, %c4\n\t"
        ".globl budget_seam_call_bytes\n\t.set budget_seam_call_bytes, %c5"
        :
        : "i"(sizeof(WatchState) + sizeof(WatchColours)), "i"(int(HOOK_SLICE_SIZE)),
          "i"(DOS_BIOS_STACK_SHARE), "i"(sizeof(DispatchSlots)), "i"(int(DISPATCH_SLICE_BYTES)),
          "i"(DOS_SEAM_CALL_BYTES));
    hook_rows<HOOK_COUNT>();
}

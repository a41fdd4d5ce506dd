// Sizes the build's size report reads from the linked program as absolute symbols:
// no code is kept for them (the function lies in the start-up part).
#include "platform/resident.h"

STARTUP_CODE [[gnu::used]] static void size_symbols() {
    asm(".globl size_watch_record\n\t.set size_watch_record, %c0" : : "i"(sizeof(WatchState)));
}

// The real DOS program has exactly one record, in its own data segment.
#pragma once
extern Resident g_resident;
inline Resident& vr() {
    return g_resident;
}

// Start-up-only code and read-only data: the link places them after the resident part,
// where they are not kept (com.ld). Nothing an interrupt hook reaches may be marked so.
#define STARTUP_CODE [[gnu::section(".text..startup")]]
#define STARTUP_DATA [[gnu::section(".rodata..startup")]]

// One byte of any real-mode address, read in place: how the screen watch reads video
// memory, a cell at a time, without a copy. FS is free for it: the hook dispatcher
// restores the interrupted program's.
inline uint8_t seam_far_byte(uint16_t seg, uint16_t off) {
    uint8_t v;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%w2), %0" : "=q"(v) : "r"(seg), "b"(off));
    return v;
}

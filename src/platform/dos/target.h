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

// On the simulated PC the record lives in simulated memory at the running copy's
// data segment; the simulator points this at the copy whose code is running.
#pragma once
extern Resident* g_resident_current;
inline Resident& vr() {
    return *g_resident_current;
}

// Start-up-only code and data are placed apart only in the DOS link.
#define STARTUP_CODE
#define STARTUP_DATA

// One byte of any real-mode address, read in place (seam_sim.cpp).
uint8_t seam_far_byte(uint16_t seg, uint16_t off);

// The real DOS program has exactly one record, in its own data segment.
#pragma once
extern Resident g_resident;
inline Resident& vr() {
    return g_resident;
}

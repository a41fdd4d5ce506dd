// The memory functions the compiler may call on its own in a freestanding build. The
// copies are string instructions, so the compiler cannot turn them back into calls.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
    void* d = dst;
    asm volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dst;
}

// Backwards when the destination starts inside the source, so overlaps survive.
void* memmove(void* dst, const void* src, size_t n) {
    if (uintptr_t(dst) <= uintptr_t(src) || uintptr_t(dst) >= uintptr_t(src) + n)
        return memcpy(dst, src, n);
    void* d = static_cast<char*>(dst) + n - 1;
    const void* s = static_cast<const char*>(src) + n - 1;
    asm volatile("std\n\trep movsb (%%esi), %%es:(%%edi)\n\tcld"
                 : "+D"(d), "+S"(s), "+c"(n)
                 :
                 : "memory");
    return dst;
}

void* memset(void* dst, int c, size_t n) {
    void* d = dst;
    asm volatile("rep stosb %%al, %%es:(%%edi)" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return dst;
}

int memcmp(const void* a, const void* b, size_t n) {
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}
}

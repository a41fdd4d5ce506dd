// Compiled to assembly only (never linked): each row of asm_offsets_list.h becomes a
// line "->NAME VALUE" that the build turns into asm_offsets.h (asm_offsets.cmake).
#include "platform/dos/asm_offsets_list.h"

#define VESTREL_ASM_ROW(name, value) asm volatile("\n->" #name " %c0" : : "i"(value));

void asm_offsets() {
    VESTREL_ASM_OFFSETS(VESTREL_ASM_ROW)
}

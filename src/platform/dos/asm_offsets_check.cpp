// The build fails here when asm_offsets.h, which the assembly includes, no longer holds
// what the C++ definitions say (a row lost or its value changed on the way).
#include "asm_offsets_list.h"
#include "asm_offsets_values.h"

#define VESTREL_ASM_CHECK(name, value)                                                             \
    static_assert(asm_offsets::name == (value), "asm_offsets.h: " #name " differs from C++");
VESTREL_ASM_OFFSETS(VESTREL_ASM_CHECK)

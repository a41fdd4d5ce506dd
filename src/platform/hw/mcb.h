// DOS's arena header (memory control block): the paragraph before each memory block.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct [[gnu::packed]] Mcb {
    uint8_t kind;   // MCB_MIDDLE, or MCB_LAST on the chain's last block
    uint16_t owner; // the owner's PSP; 0: free
    uint16_t paras; // the block's size, this header not counted
    uint8_t reserved[3];
    char name[8]; // DOS 4 and later: the owner's program name, unterminated when 8 long
};
static_assert(sizeof(Mcb) == 16 && offsetof(Mcb, owner) == 1 && offsetof(Mcb, paras) == 3 &&
                  offsetof(Mcb, name) == 8,
              "an arena header is one paragraph");
enum : uint8_t { MCB_MIDDLE = 'M', MCB_LAST = 'Z' };
enum : uint16_t {
    MCB_KIND = offsetof(Mcb, kind),
    MCB_OWNER = offsetof(Mcb, owner),
    MCB_PARAS = offsetof(Mcb, paras),
    MCB_NAME = offsetof(Mcb, name),
};

// The start-up sequence of the program (vestrel_main, declared in the seam, which
// starts it) and the program's exit codes.
#pragma once
#include "platform/seam.h"

enum : int {
    EXIT_NO_MEMORY = 100,
    EXIT_CANNOT_REMOVE = 105,
    EXIT_BAD_PARAMETER = 106,
    EXIT_NOT_RESIDENT = 107,
};

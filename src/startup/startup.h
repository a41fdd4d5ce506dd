// The start-up sequence of the program.
#pragma once

enum : int {
    EXIT_NO_MEMORY = 100,
    EXIT_CANNOT_REMOVE = 105,
    EXIT_BAD_PARAMETER = 106,
    EXIT_NOT_RESIDENT = 107,
};

int vestrel_main();

// Placeholder start-up; replaced by the real sequence.
#include "platform/resident.h"

int vestrel_main() {
    return 0;
}

// The transmit buffer behind synth_send: what is queued, the room left, the speech that
// may be dropped whole when it does not fit.
#include "platform/bios.h"
#include "platform/resident.h"
#include "speech/synth.h"

int synth_queued() {
    return 0;
}

bool synth_room(int) {
    return true;
}

void synth_wait_room(int) {}

void synth_optional_begin() {}

bool synth_optional_end() {
    return true;
}

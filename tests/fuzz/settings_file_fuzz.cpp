// libFuzzer entry: arbitrary bytes as a settings file, then every reading-mode command.
#include "settings_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    settings_fuzz::run(data, size);
    return 0;
}

// libFuzzer entry: arbitrary bytes as the parameter file.
#include "param_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    param_fuzz::run(data, size);
    return 0;
}

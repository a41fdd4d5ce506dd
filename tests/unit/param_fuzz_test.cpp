// A seeded random loop over parameter files built from the characters that matter
// (commas, backslashes, digits, line ends, zero bytes), run in every build,
// sanitizers included.
#include "../fuzz/param_fuzz.h"

#include <gtest/gtest.h>

#include <random>

TEST(ParamFuzz, ArbitraryFilesNeverReadPastTheLoadedCharacters) {
    std::mt19937 rng(20240611);
    const std::string alphabet = ",,,,\\\\\\0123456789\n\n\r\r\x01xyz";
    for (int round = 0; round < 120; ++round) {
        size_t size = rng() % (round % 4 == 0 ? 2400 : 300);
        std::string file;
        for (size_t i = 0; i < size; ++i) {
            unsigned r = rng();
            file.push_back(r % 8 == 0 ? char(rng() % 256) : alphabet[r % alphabet.size()]);
        }
        if (round % 5 == 0)
            for (size_t i = 0; i < file.size(); i += 50) file[i] = '\0';
        param_fuzz::run(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    }
    SUCCEED();
}

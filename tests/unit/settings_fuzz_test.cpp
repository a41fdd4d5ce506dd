// A seeded random loop over the settings-file fuzz body: files of the bytes that steer
// windows, modes and positions, on every screen, run in every build, sanitizers included.
#include "../fuzz/settings_fuzz.h"

#include <gtest/gtest.h>

#include <random>

TEST(SettingsFuzz, ArbitraryFilesThenEveryCommandStayOnTheScreen) {
    std::mt19937 rng(20261222);
    const uint8_t bytes[] = {0,  1,  2,  3,  4,  5,  9,   10,  24,  25,  42, 49,
                             50, 66, 73, 79, 80, 85, 127, 128, 200, 254, 255};
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> in(1 + rng() % 180);
        in[0] = uint8_t(round);
        for (size_t i = 1; i < in.size(); ++i)
            in[i] = rng() % 4 == 0 ? uint8_t(rng()) : bytes[rng() % sizeof bytes];
        settings_fuzz::run(in.data(), in.size());
    }
    SUCCEED();
}

// vestrel-synth as a program: what its users and the run script see.
#include "reader_stream.h"
#include "test_util.h"
#include "wav.h"

#include <gtest/gtest.h>

namespace vsynth {
namespace {

const std::string PROGRAM = VSYNTH_PROGRAM;

TEST(Program, TextTranscriptOfAReaderSession) {
    test::RunResult r = test::run_program(PROGRAM, {"--text"}, test::READER_STREAM);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, test::READER_TRANSCRIPT);
}

TEST(Program, WavFilesAndTranscriptTogether) {
    test::TempDir dir;
    test::RunResult r = test::run_program(PROGRAM, {"--wav", dir.path(), "--text"},
                                          "\x01"
                                          "7sreeding\rExit\rnot ended by a carriage return");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "set: rate 7\nsay: reeding\nsay: Exit\nsay: not ended by a carriage return\n");
    ASSERT_EQ(dir.list(),
              (std::vector<std::string>{"phrase-0001.wav", "phrase-0002.wav", "phrase-0003.wav"}));
    for (const std::string& f : dir.list()) {
        WavInfo w = read_wav(dir.path() + "/" + f);
        EXPECT_TRUE(w.valid) << f << ": " << w.error;
        EXPECT_GT(w.samples.size(), 1000u) << f;
    }
}

TEST(Program, HelpDescribesTheOptions) {
    test::RunResult r = test::run_program(PROGRAM, {"--help"}, "");
    EXPECT_EQ(r.exit_code, 0);
    for (const char* option :
         {"--listen", "--connect", "--serial", "--baud", "--sound", "--wav", "--text"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(Program, BadOptionsDevicesAndPortsExitWithTwo) {
    test::TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--listen", "127.0.0.1:99999"},
        {"--connect", "nohost"},
        {"--serial", "/nonexistent/ttyS9"},
        {"--serial", "/dev/null"},
        {"--listen", "no-such-host.invalid:5555"},
        {"--wav", "/proc/no-such-folder/x", "--text"},
    };
    for (const auto& args : cases) {
        test::RunResult r = test::run_program(PROGRAM, args, "");
        EXPECT_EQ(r.exit_code, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_EQ(r.err.rfind("vestrel-synth: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

} // namespace
} // namespace vsynth

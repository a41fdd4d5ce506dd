/*
 * Checks the WAV writer and the numbering of phrase files against real files in a temporary
 * folder. Most tests write through WavWriter, then look at the result with read_wav or as raw
 * bytes, so writer and reader check each other. Failures are provoked with a lowered file-size
 * limit, a missing folder and deliberately damaged copies of a good file.
 */
#include "test_util.h"
#include "wav.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <fstream>

namespace vsynth {
namespace {

TEST(Wav, WrittenFileReadsBackWithAValidHeader) {
    test::TempDir dir;
    std::string path = dir.path() + "/a.wav";
    std::vector<std::int16_t> samples;
    // Steps of 37 from -32768 reach 32759 at i = 1771 and wrap to -32740 at i = 1772, so both
    // signs and nearly the whole 16-bit range occur.
    for (int i = 0; i < 3000; ++i)
        samples.push_back(static_cast<std::int16_t>((i * 37) % 65536 - 32768));
    WavWriter w;
    ASSERT_TRUE(w.open(path, 22050));
    w.write(samples.data(), 1000);
    w.write(samples.data() + 1000, 2000); // spans several internal chunks
    ASSERT_TRUE(w.close());

    std::string bytes = test::read_file(path);
    ASSERT_EQ(bytes.size(), 44u + 2 * samples.size());
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.substr(36, 4), "data");
    WavInfo info = read_wav(path);
    ASSERT_TRUE(info.valid) << info.error;
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.sample_rate, 22050);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(info.samples, samples);
}

// A program killed in the middle of a phrase never closes its file.
TEST(Wav, FileIsValidBeforeItIsClosed) {
    test::TempDir dir;
    std::string path = dir.path() + "/open.wav";
    const std::vector<std::int16_t> samples(700, 1234);
    WavWriter w;
    ASSERT_TRUE(w.open(path, 22050));
    w.write(samples.data(), 300);
    w.write(samples.data() + 300, 400);
    // The writer is still open here: all 700 samples are found only if the writes have reached the
    // file and its header already counts them.
    WavInfo info = read_wav(path);
    ASSERT_TRUE(info.valid) << info.error;
    EXPECT_EQ(info.samples, samples);
    // Writing must go on behind the 700 samples after the header was brought up to date, which
    // gives 710.
    w.write(samples.data(), 10);
    ASSERT_TRUE(w.close());
    EXPECT_EQ(read_wav(path).samples.size(), 710u);
}

// Files may grow to a given size in this scope (the kernel's file-size limit): writes beyond it
// fail as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default this signal ends the process when a write passes the limit; ignored, the
        // write fails with EFBIG instead. It stays ignored after the scope.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit l = saved_;
        // Only the soft limit is lowered. With the hard limit untouched, the destructor may raise
        // it again without privileges.
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
};

// A write the disk does not take leaves the file as its header describes it, with every sample
// written before; nothing more is written after it, and the error is kept for the message.
TEST(Wav, AFailedWriteLeavesAFileWhoseHeaderTellsTheTruth) {
    test::TempDir dir;
    const std::string path = dir.path() + "/full.wav";
    const std::vector<std::int16_t> samples(1000, 99);
    {
        // The first 500 samples end at byte 1044, which leaves 500 bytes of room: the second write
        // could get partly onto the disk, and that part must not stay in the file.
        FileSizeLimit limit(44 + 1500);
        WavWriter w;
        ASSERT_TRUE(w.open(path, 22050));
        EXPECT_TRUE(w.write(samples.data(), 500));
        EXPECT_FALSE(w.write(samples.data(), 600)) << "1100 bytes more do not fit";
        EXPECT_EQ(w.error(), EFBIG);
        // A single sample would fit under the limit once the file is back at 1044 bytes, so this
        // refusal comes from the remembered failure.
        EXPECT_FALSE(w.write(samples.data(), 1)) << "nothing after a failure";
        EXPECT_FALSE(w.close());
    }
    EXPECT_EQ(test::read_file(path).size(), 44u + 1000);
    WavInfo info = read_wav(path);
    ASSERT_TRUE(info.valid) << info.error;
    EXPECT_EQ(info.samples, std::vector<std::int16_t>(500, 99));

    {
        FileSizeLimit limit(20); // not even the header fits
        WavWriter w;
        EXPECT_FALSE(w.open(dir.path() + "/none.wav", 22050));
        EXPECT_EQ(w.error(), EFBIG);
    }
    WavWriter w;
    EXPECT_FALSE(w.open(dir.path() + "/no/such/folder.wav", 22050));
    EXPECT_EQ(w.error(), ENOENT);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"full.wav"}) << "no empty files left behind";
}

TEST(Wav, EmptyPhraseStillMakesAValidFile) {
    test::TempDir dir;
    std::string path = dir.path() + "/e.wav";
    WavWriter w;
    ASSERT_TRUE(w.open(path, 16000));
    ASSERT_TRUE(w.close());
    WavInfo info = read_wav(path);
    EXPECT_TRUE(info.valid) << info.error;
    EXPECT_TRUE(info.samples.empty());
}

// The reader used by the tests must itself catch broken files, or it proves nothing.
TEST(Wav, ReaderRejectsDamagedFiles) {
    test::TempDir dir;
    std::string good_path = dir.path() + "/g.wav";
    {
        WavWriter w;
        std::int16_t s[100] = {};
        ASSERT_TRUE(w.open(good_path, 22050));
        w.write(s, 100);
        ASSERT_TRUE(w.close());
    }
    const std::string good = test::read_file(good_path);
    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::string bad_magic = good, bad_size = good, not_pcm = good;
    bad_magic[0] = 'X';
    // Byte 4 is the lowest byte of the little-endian RIFF size. For 100 samples the size is 36 +
    // 200 = 236, so adding 1 gives 237 without a carry.
    bad_size[4] = static_cast<char>(bad_size[4] + 1);
    // Byte 20 is the low byte of the format tag, where 1 means PCM and 3 means floating point.
    not_pcm[20] = 3;
    const std::vector<Damage> damages = {
        {"truncated", good.substr(0, good.size() - 10)},
        {"bad magic", bad_magic},
        {"RIFF size wrong", bad_size},
        {"not PCM", not_pcm},
        {"header only", good.substr(0, 20)},
    };
    for (const Damage& d : damages) {
        std::string path = dir.path() + "/bad.wav";
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before read_wav opens it; each round replaces the previous contents.
        std::ofstream(path, std::ios::binary) << d.bytes;
        EXPECT_FALSE(read_wav(path).valid) << d.what;
    }
}

TEST(Wav, NumberingContinuesAfterExistingFiles) {
    test::TempDir dir;
    EXPECT_EQ(next_wav_index(dir.path()), 1u);
    for (const char* name : {"phrase-0003.wav", "phrase-0012.wav", "phrase-0099.txt", "other.wav"})
        std::ofstream(dir.path() + "/" + name) << "x";
    // The highest number counts, not the first gap: 12 gives 13, although 4 is free. The .txt file
    // with 99 is passed over.
    EXPECT_EQ(next_wav_index(dir.path()), 13u);
    EXPECT_EQ(wav_path(dir.path(), 13), dir.path() + "/phrase-0013.wav");
    // Four digits are a minimum width; a longer number is written in full.
    EXPECT_EQ(wav_path("d", 12345), "d/phrase-12345.wav");
}

} // namespace
} // namespace vsynth

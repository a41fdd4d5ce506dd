// 16-bit mono PCM WAV files: one per utterance, numbered in their folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vsynth {

constexpr std::uint32_t WAV_HEADER_BYTES = 44;

class WavWriter {
  public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() { close(); }

    // False when the file cannot be made; error() says why, and no file is left behind.
    bool open(const std::string& path, int sample_rate);
    // False when the disk takes no more: the file is cut back to the samples written before,
    // which its header tells, and error() says why.
    bool write(const std::int16_t* samples, std::size_t count);
    // Fills in the sizes the header could not know at the start.
    bool close();
    bool is_open() const { return fd_ >= 0; }
    std::uint32_t data_bytes() const { return data_bytes_; }
    int error() const { return error_; } // errno of the first failure, 0 while all is well
    const std::string& path() const { return path_; } // of the file last opened

  private:
    bool put_sizes();
    int fd_ = -1;
    std::uint32_t data_bytes_ = 0;
    int error_ = 0;
    int sample_rate_ = 0;
    std::string path_;
};

struct WavInfo {
    bool valid = false;
    std::string error;
    int channels = 0;
    int sample_rate = 0;
    int bits = 0;
    std::vector<std::int16_t> samples;
};

// Reads a file back and checks its RIFF structure; tests and the benchmark use it.
WavInfo read_wav(const std::string& path);

// "DIR/phrase-0001.wav" for index 1.
std::string wav_path(const std::string& dir, unsigned index);
// One past the highest index already in dir, so that a new run adds files rather than
// overwriting those of an earlier one.
unsigned next_wav_index(const std::string& dir);

} // namespace vsynth

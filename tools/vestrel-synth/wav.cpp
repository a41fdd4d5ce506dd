/*
 * Writes 16-bit mono PCM samples to a WAV file as they arrive, and reads such a file back into
 * memory. The writer puts a header for zero samples first, appends sample blocks behind it, and
 * patches the header's two size fields after each successful append and again on closing. Its byte
 * count serves both as the append position and as the source of those sizes. The first failure
 * sticks: further writes are refused until another file is opened. Numbers go through byte-wise
 * little-endian helpers, so the host's byte order does not matter.
 */
#include "wav.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <cstring>

namespace vsynth {

namespace {

constexpr std::uint32_t HEADER_BYTES = WAV_HEADER_BYTES;

// Stores only the low 16 bits, which put32() relies on: 0x00010002 becomes the bytes 02 00 01 00.
void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
std::uint32_t get16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t get32(const unsigned char* p) {
    return get16(p) | (get16(p + 2) << 16);
}

void make_header(unsigned char* h, int sample_rate, std::uint32_t data_bytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes, hence 44 - 8 = 36 plus the data.
    put32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1); // PCM
    put16(h + 22, 1); // mono
    put32(h + 24, static_cast<std::uint32_t>(sample_rate));
    // Bytes per second: one channel of 2 bytes, so 22050 Hz gives 44100.
    put32(h + 28, static_cast<std::uint32_t>(sample_rate) * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data_bytes);
}

} // namespace

namespace {

// Writes all of n bytes at offset, or fails with errno set.
bool put_all(int fd, const unsigned char* p, std::size_t n, off_t offset) {
    while (n > 0) {
        // An explicit offset leaves the file position out of it, so patching the header cannot
        // disturb where the next samples go.
        ssize_t done = ::pwrite(fd, p, n, offset);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            // A write of zero bytes sets no errno; without a value here the callers could store 0,
            // which means no error.
            if (done == 0) errno = ENOSPC;
            return false;
        }
        p += done;
        n -= static_cast<std::size_t>(done);
        offset += done;
    }
    return true;
}

} // namespace

bool WavWriter::open(const std::string& path, int sample_rate) {
    // Finishes a file still open, so one writer can serve several files in turn; error_ is reset
    // only afterwards, since close() may set it.
    close();
    error_ = 0;
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    data_bytes_ = 0;
    sample_rate_ = sample_rate;
    unsigned char h[HEADER_BYTES];
    make_header(h, sample_rate, 0);
    if (!put_all(fd_, h, sizeof h, 0)) {
        // Not even the header fits: a file of no use is not left behind.
        error_ = errno;
        ::close(fd_);
        fd_ = -1;
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

// The header always tells the length so far, so that a file of a program that was killed
// mid-phrase still reads back with what it holds. Both fields are rewritten in place, which
// takes no room on the disk.
bool WavWriter::put_sizes() {
    unsigned char size[4];
    put32(size, 36 + data_bytes_);
    if (!put_all(fd_, size, 4, 4)) return false;
    put32(size, data_bytes_);
    return put_all(fd_, size, 4, 40);
}

bool WavWriter::write(const std::int16_t* samples, std::size_t count) {
    if (fd_ < 0 || error_ != 0) return false;
    if (count == 0) return true;
    const std::uint32_t before = data_bytes_;
    unsigned char buf[2 * 512];
    // Converts in blocks of at most 512 samples: 1200 samples go out as 512, 512 and 176.
    while (count > 0) {
        std::size_t n = count < 512 ? count : 512;
        for (std::size_t i = 0; i < n; ++i)
            put16(buf + 2 * i, static_cast<std::uint16_t>(samples[i]));
        if (!put_all(fd_, buf, 2 * n, HEADER_BYTES + data_bytes_)) {
            error_ = errno;
            // Back to what the header says (its sizes were last written with `before`), so
            // that the file never claims what it lacks; a file that cannot be cut keeps a
            // tail its header does not count.
            data_bytes_ = before;
            [[maybe_unused]] int cut = ::ftruncate(fd_, HEADER_BYTES + before);
            return false;
        }
        data_bytes_ += static_cast<std::uint32_t>(2 * n);
        samples += n;
        count -= n;
    }
    // The sizes follow the samples, so a program killed in between leaves uncounted bytes rather
    // than a header that promises too much.
    if (!put_sizes()) {
        error_ = errno;
        return false;
    }
    return true;
}

bool WavWriter::close() {
    // Closing twice, or before any open(), is harmless; the result still reports an earlier
    // failure.
    if (fd_ < 0) return error_ == 0;
    // The sizes are rewritten even after a failed write, but the first error is the one kept.
    if (!put_sizes() && error_ == 0) error_ = errno;
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    return error_ == 0;
}

WavInfo read_wav(const std::string& path) {
    WavInfo info;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        info.error = "cannot open " + path;
        return info;
    }
    std::vector<unsigned char> bytes;
    unsigned char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);

    const unsigned char* p = bytes.data();
    if (bytes.size() < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) {
        info.error = "no RIFF/WAVE header";
        return info;
    }
    // The match must be exact, so a file with an uncounted tail is rejected too: 100 data bytes
    // need a field of 136 in a file of 144.
    if (get32(p + 4) != bytes.size() - 8) {
        info.error = "RIFF size does not match the file";
        return info;
    }
    bool have_fmt = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = get32(p + at + 4);
        if (at + 8 + size > bytes.size()) {
            info.error = "chunk runs past the end";
            return info;
        }
        const unsigned char* body = p + at + 8;
        // The minimum of 16 keeps the reads below, up to body + 15, inside the chunk.
        if (std::memcmp(p + at, "fmt ", 4) == 0 && size >= 16) {
            if (get16(body) != 1) {
                info.error = "not PCM";
                return info;
            }
            info.channels = static_cast<int>(get16(body + 2));
            info.sample_rate = static_cast<int>(get32(body + 4));
            info.bits = static_cast<int>(get16(body + 14));
            have_fmt = true;
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            if (!have_fmt || info.bits != 16) {
                info.error = "data before a 16-bit fmt chunk";
                return info;
            }
            // An odd last byte is ignored.
            for (std::uint32_t i = 0; i + 1 < size; i += 2)
                info.samples.push_back(static_cast<std::int16_t>(get16(body + i)));
            info.valid = true;
            return info;
        }
        // Chunks start at even offsets: one of 5 bytes advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    info.error = "no data chunk";
    return info;
}

std::string wav_path(const std::string& dir, unsigned index) {
    char name[32];
    // Four digits are a minimum width; index 12345 gives phrase-12345.wav.
    std::snprintf(name, sizeof name, "phrase-%04u.wav", index);
    return dir + "/" + name;
}

unsigned next_wav_index(const std::string& dir) {
    unsigned highest = 0;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return 1;
    while (dirent* e = readdir(d)) {
        unsigned n = 0;
        char tail[8] = {};
        // Reading up to four characters of the ending tells "wav" from longer ones such as "wave".
        if (std::sscanf(e->d_name, "phrase-%u.%4s", &n, tail) == 2 &&
            std::strcmp(tail, "wav") == 0 && n > highest)
            highest = n;
    }
    closedir(d);
    // Gaps are not filled: with files 3 and 7 present the result is 8.
    return highest + 1;
}

} // namespace vsynth

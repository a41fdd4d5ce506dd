/*
 * Writes 16-bit mono PCM samples to WAV files, reads such files back for checking, and picks
 * numbered file names. Both directions go through the little-endian put and get helpers, so the
 * byte order of the host does not matter. A writer goes through open(), then any number of write()
 * calls, then close(); file_ marks whether a file is open, data_bytes_ feeds the header sizes, and
 * ok_ gathers failures until close() reports them. read_wav() walks the chunks and stops at the
 * first problem or at the first data chunk.
 */
#include "wav.h"

#include <dirent.h>

#include <cstring>

namespace vsynth {

namespace {

constexpr std::uint32_t HEADER_BYTES = WAV_HEADER_BYTES;

void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    // put16 keeps only the low 16 bits, so the whole value can be passed for the lower half.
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
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the data, so
    // 1000 samples give 2036.
    put32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1); // PCM
    put16(h + 22, 1); // mono
    put32(h + 24, static_cast<std::uint32_t>(sample_rate));
    // Bytes per second, at 2 bytes a mono sample: 22050 Hz gives 44100.
    put32(h + 28, static_cast<std::uint32_t>(sample_rate) * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data_bytes);
}

} // namespace

bool WavWriter::open(const std::string& path, int sample_rate) {
    // Finishes a file still open from before, so its header is completed and its handle is not
    // lost.
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    data_bytes_ = 0;
    unsigned char h[HEADER_BYTES];
    make_header(h, sample_rate, 0);
    ok_ = std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    sample_rate_ = sample_rate;
    return ok_;
}

void WavWriter::write(const std::int16_t* samples, std::size_t count) {
    if (file_ == nullptr || count == 0) return;
    unsigned char buf[2 * 512];
    while (count > 0) {
        std::size_t n = count < 512 ? count : 512;
        for (std::size_t i = 0; i < n; ++i)
            put16(buf + 2 * i, static_cast<std::uint16_t>(samples[i]));
        if (std::fwrite(buf, 2, n, file_) != n) ok_ = false;
        data_bytes_ += static_cast<std::uint32_t>(2 * n);
        samples += n;
        count -= n;
    }
    // The header always tells the length so far, so that a file of a program that was killed
    // mid-phrase still reads back with what it holds.
    unsigned char size[4];
    put32(size, 36 + data_bytes_);
    bool patched = std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file_) == 4;
    put32(size, data_bytes_);
    // The seek to the end must come last, or the next write() would overwrite samples just after
    // the header.
    patched = patched && std::fseek(file_, 40, SEEK_SET) == 0 &&
              std::fwrite(size, 1, 4, file_) == 4 && std::fseek(file_, 0, SEEK_END) == 0 &&
              std::fflush(file_) == 0;
    if (!patched) ok_ = false;
}

bool WavWriter::close() {
    // A second close(), such as the destructor's, touches nothing and repeats the stored result.
    if (file_ == nullptr) return ok_;
    unsigned char h[HEADER_BYTES];
    make_header(h, sample_rate_, data_bytes_);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h)
        ok_ = false;
    if (std::fclose(file_) != 0) ok_ = false;
    file_ = nullptr;
    return ok_;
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
    // The match must be exact, so a truncated file and one with trailing bytes are both rejected.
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
            // A last odd byte is dropped, since it is only half a sample.
            for (std::uint32_t i = 0; i + 1 < size; i += 2)
                info.samples.push_back(static_cast<std::int16_t>(get16(body + i)));
            info.valid = true;
            return info;
        }
        // Chunks start on even offsets, so an odd size is followed by a pad byte: size 5 advances
        // 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    info.error = "no data chunk";
    return info;
}

std::string wav_path(const std::string& dir, unsigned index) {
    char name[32];
    // Four digits is a minimum width: index 12345 gives phrase-12345.wav.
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
        // Reading up to four characters of the ending tells "wav" from longer ones such as
        // "wav.bak", which arrives as "wav." and is skipped.
        if (std::sscanf(e->d_name, "phrase-%u.%4s", &n, tail) == 2 &&
            std::strcmp(tail, "wav") == 0 && n > highest)
            highest = n;
    }
    closedir(d);
    // Gaps are not refilled: files 1 and 5 give 6, and a folder without matches gives 1.
    return highest + 1;
}

} // namespace vsynth

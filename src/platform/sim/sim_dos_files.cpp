// The simulated DOS's file services on a host folder that acts as the current
// directory: create, open, close, read and write, with DOS's error codes, an injected
// write failure and a disk that can fill up. Names are looked up without regard to
// case, as DOS does; a name that would leave the folder is no valid path.
#include "platform/sim/sim.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {
namespace {

enum : uint16_t {
    ERR_FILE_NOT_FOUND = 2,
    ERR_PATH_NOT_FOUND = 3,
    ERR_TOO_MANY_OPEN = 4,
    ERR_ACCESS_DENIED = 5,
    ERR_INVALID_HANDLE = 6,
    ERR_INVALID_ACCESS = 12,
};
enum : int { FIRST_FILE_HANDLE = 5, HANDLE_COUNT = 20 }; // 0-4: the standard devices

struct OpenFile {
    int fd = -1;
    int mode = 0; // 0 read, 1 write, 2 both
};
OpenFile g_files[HANDLE_COUNT];
int g_write_count = 0;

void fail(Regs& r, uint16_t error) {
    r.ax = error;
    r.flags |= FLAG_CF;
}

// The zero-terminated name at DS:DX, as typed.
std::string name_at(const Regs& r) {
    std::string n;
    for (uint16_t i = 0; i < 128; ++i) {
        uint8_t c = peek8(r.ds, uint16_t(r.dx + i));
        if (!c) break;
        n.push_back(char(c));
    }
    return n;
}

// A name in the current folder and nothing else: no drive, no folders, not the folder
// itself or its parent.
bool plain_name(const std::string& n) {
    if (n.empty() || n == "." || n == "..") return false;
    return n.find_first_of("/\\:") == std::string::npos;
}

// The host path of an existing entry matching n without regard to case, or of n as
// typed when there is none.
std::string host_path(const std::string& n) {
    const std::string& dir = config().dir;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (strcasecmp(e->d_name, n.c_str()) == 0) {
                std::string found = dir + "/" + e->d_name;
                closedir(d);
                return found;
            }
        }
        closedir(d);
    }
    return dir + "/" + n;
}

bool is_folder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int free_handle() {
    for (int h = FIRST_FILE_HANDLE; h < HANDLE_COUNT; ++h)
        if (g_files[h].fd < 0) return h;
    return -1;
}

OpenFile* file_of(uint16_t handle) {
    if (handle < FIRST_FILE_HANDLE || handle >= HANDLE_COUNT || g_files[handle].fd < 0)
        return nullptr;
    return &g_files[handle];
}

void open_file(Regs& r, bool create) {
    std::string n = name_at(r);
    if (!plain_name(n)) return fail(r, ERR_PATH_NOT_FOUND);
    int mode = create ? 2 : (lo(r.ax) & 7);
    if (mode > 2) return fail(r, ERR_INVALID_ACCESS);
    int h = free_handle();
    if (h < 0) return fail(r, ERR_TOO_MANY_OPEN);
    std::string path = host_path(n);
    if (is_folder(path)) return fail(r, ERR_ACCESS_DENIED);
    int flags = mode == 0 ? O_RDONLY : mode == 1 ? O_WRONLY : O_RDWR;
    if (create) flags |= O_CREAT | O_TRUNC;
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        bool missing = errno == ENOENT;
        if (missing && create) return fail(r, ERR_PATH_NOT_FOUND); // the folder is gone
        return fail(r, missing ? ERR_FILE_NOT_FOUND : ERR_ACCESS_DENIED);
    }
    g_files[h] = {fd, mode};
    r.ax = uint16_t(h);
}

void close_file(Regs& r) {
    OpenFile* f = file_of(r.bx);
    if (!f) return fail(r, ERR_INVALID_HANDLE);
    ::close(f->fd);
    *f = OpenFile{};
}

void read_file(Regs& r) {
    if (r.bx == 0) { // standard input: no console input is modelled, so end of file
        r.ax = 0;
        return;
    }
    OpenFile* f = file_of(r.bx);
    if (!f) return fail(r, ERR_INVALID_HANDLE);
    if (f->mode == 1) return fail(r, ERR_ACCESS_DENIED);
    std::string buf(r.cx, '\0');
    ssize_t got = ::read(f->fd, &buf[0], r.cx);
    if (got < 0) return fail(r, ERR_ACCESS_DENIED);
    for (ssize_t i = 0; i < got; ++i) poke8(r.ds, uint16_t(r.dx + i), uint8_t(buf[size_t(i)]));
    r.ax = uint16_t(got);
}

void write_file(Regs& r) {
    OpenFile* f = file_of(r.bx);
    if (!f) return fail(r, ERR_INVALID_HANDLE);
    if (f->mode == 0) return fail(r, ERR_ACCESS_DENIED);
    ++g_write_count;
    if (config().fail_write_n && g_write_count == config().fail_write_n)
        return fail(r, ERR_ACCESS_DENIED);
    off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    struct stat st;
    fstat(f->fd, &st);
    if (r.cx == 0) { // a write of nothing sets the file's end here, as DOS does
        if (ftruncate(f->fd, pos) != 0) return fail(r, ERR_ACCESS_DENIED);
        r.ax = 0;
        return;
    }
    // Only growth of the file takes room on the disk.
    long long n = r.cx;
    long long& room = config().disk_free_bytes;
    if (room >= 0) {
        long long growth = (long long)pos + n - (long long)st.st_size;
        if (growth > room) n -= growth - room;
        if (n < 0) n = 0;
    }
    std::string buf;
    for (long long i = 0; i < n; ++i) buf.push_back(char(peek8(r.ds, uint16_t(r.dx + i))));
    ssize_t put = n ? ::write(f->fd, buf.data(), size_t(n)) : 0;
    if (put < 0) return fail(r, ERR_ACCESS_DENIED);
    if (room >= 0) {
        long long grown = (long long)pos + put - (long long)st.st_size;
        if (grown > 0) room -= grown;
    }
    r.ax = uint16_t(put);
}

} // namespace

void reset_dos_files() {
    for (OpenFile& f : g_files) {
        if (f.fd >= 0) ::close(f.fd);
        f = OpenFile{};
    }
    g_write_count = 0;
}

// Console output goes through handles 1 and 2 (standard output and error).
bool dos_file_service(Regs& r) {
    switch (hi(r.ax)) {
    case 0x3C: open_file(r, true); return true;
    case 0x3D: open_file(r, false); return true;
    case 0x3E: close_file(r); return true;
    case 0x3F: read_file(r); return true;
    case 0x40:
        if (r.bx == 1 || r.bx == 2) {
            for (uint16_t i = 0; i < r.cx; ++i)
                log_bytes(Ev::Console, peek8(r.ds, uint16_t(r.dx + i)));
            r.ax = r.cx;
            return true;
        }
        write_file(r);
        return true;
    default: return false;
    }
}

} // namespace sim

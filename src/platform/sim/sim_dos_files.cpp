// The simulated DOS's file services on a host folder, or a folder in memory, that acts
// as the current directory: create, open, close, read and write, with DOS's error
// codes, an injected write failure and a disk that can fill up. Names are looked up
// without regard to case, as DOS does; a name that would leave the folder is no valid
// path.
#include "platform/sim/sim.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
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
enum : uint16_t {
    ERR_FAIL_ON_CRITICAL = 83,
    IOCTL_DEVICE = 0x80D3, // a character device (the console's word)
    IOCTL_FILE_ON_C = 0x0002,
    CRITICAL_DISK_READ_FAIL_RETRY_IGNORE = 0x3800, // AH: what the handler may answer
    CRITICAL_DRIVE_NOT_READY = 2,
};
enum : uint8_t { ANSWER_IGNORE, ANSWER_RETRY, ANSWER_ABORT, ANSWER_FAIL };

// A file of the folder in memory.
struct MemoryFile {
    std::string name, bytes;
};
std::vector<MemoryFile> g_memory_files;

// An open file: a host file descriptor, or a file in memory and the position in it.
struct OpenFile {
    int fd = -1;
    int mode = 0; // 0 read, 1 write, 2 both
    size_t memory = SIZE_MAX;
    size_t pos = 0;
    bool device = false; // a character device: reads give nothing, writes are counted
    bool open() const { return fd >= 0 || memory != SIZE_MAX || device; }
};
OpenFile g_files[HANDLE_COUNT];
int g_write_count = 0;
int g_file_calls = 0;
int g_critical_errors = 0;
size_t g_device_bytes = 0;
int g_unique_count = 0;

// DOS's device names, which name the device whatever the extension.
bool device_name(const std::string& n) {
    static const char* const NAMES[] = {"CON",  "AUX",  "PRN",  "NUL",  "COM1", "COM2",
                                        "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    std::string base = n.substr(0, n.find('.'));
    for (const char* d : NAMES)
        if (strcasecmp(base.c_str(), d) == 0) return true;
    return false;
}

// The injected critical error, asked of INT 24h as DOS does; true when the call fails.
bool critical_error(Regs& r) {
    if (!config().critical_error_n || ++g_file_calls != config().critical_error_n) return false;
    ++g_critical_errors;
    Regs e{};
    e.ax = CRITICAL_DISK_READ_FAIL_RETRY_IGNORE | 2; // drive C:
    e.di = CRITICAL_DRIVE_NOT_READY;
    seam_int(0x24, e);
    uint8_t answer = lo(e.ax);
    if (answer == ANSWER_RETRY || answer == ANSWER_IGNORE) return false;
    if (answer == ANSWER_ABORT) log_event({Ev::Note, "note: a critical error ended the program"});
    r.ax = ERR_FAIL_ON_CRITICAL;
    r.flags |= FLAG_CF;
    return true;
}

MemoryFile* find_memory_file(const std::string& n) {
    for (MemoryFile& f : g_memory_files)
        if (strcasecmp(f.name.c_str(), n.c_str()) == 0) return &f;
    return nullptr;
}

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

// A name with the program file's folder before it (config().program_path's, without
// regard to case) names a file of config().program_dir: that file's plain name, or ""
// for any other name.
std::string in_program_folder(const std::string& n) {
    const std::string& p = config().program_path;
    size_t folder = p.find_last_of("\\:");
    if (config().program_dir.empty() || folder == std::string::npos || n.size() <= folder + 1 ||
        strncasecmp(n.c_str(), p.c_str(), folder + 1) != 0)
        return "";
    std::string rest = n.substr(folder + 1);
    return plain_name(rest) ? rest : "";
}

// The host path of an existing entry of dir matching n without regard to case, or of n
// as typed when there is none.
std::string host_path(const std::string& dir, const std::string& n) {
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
        if (!g_files[h].open()) return h;
    return -1;
}

OpenFile* file_of(uint16_t handle) {
    if (handle < FIRST_FILE_HANDLE || handle >= HANDLE_COUNT || !g_files[handle].open())
        return nullptr;
    return &g_files[handle];
}

// The file's size and the position in it.
bool file_place(const OpenFile& f, long long* pos, long long* size) {
    if (f.memory != SIZE_MAX) {
        *pos = (long long)f.pos;
        *size = (long long)g_memory_files[f.memory].bytes.size();
        return true;
    }
    struct stat st;
    off_t p = ::lseek(f.fd, 0, SEEK_CUR);
    if (p < 0 || fstat(f.fd, &st) != 0) return false;
    *pos = p;
    *size = st.st_size;
    return true;
}

// Opens a file of the folder in memory; false with the DOS error when it cannot.
bool open_memory_file(const std::string& n, bool create, OpenFile* f, uint16_t* error) {
    MemoryFile* m = find_memory_file(n);
    if (!m && !create) {
        *error = ERR_FILE_NOT_FOUND;
        return false;
    }
    if (!m) {
        g_memory_files.push_back({n, ""});
        m = &g_memory_files.back();
    }
    if (create) m->bytes.clear();
    f->memory = size_t(m - g_memory_files.data());
    f->pos = 0;
    return true;
}

void open_file(Regs& r, bool create) {
    std::string n = name_at(r);
    std::string dir = config().dir;
    if (device_name(n)) {
        int h = free_handle();
        if (h < 0) return fail(r, ERR_TOO_MANY_OPEN);
        g_files[h] = OpenFile{};
        g_files[h].device = true;
        g_files[h].mode = 2;
        r.ax = uint16_t(h);
        return;
    }
    if (!plain_name(n)) {
        n = config().memory_dir ? "" : in_program_folder(n);
        if (n.empty()) return fail(r, ERR_PATH_NOT_FOUND);
        dir = config().program_dir;
    }
    int mode = create ? 2 : (lo(r.ax) & 7);
    if (mode > 2) return fail(r, ERR_INVALID_ACCESS);
    int h = free_handle();
    if (h < 0) return fail(r, ERR_TOO_MANY_OPEN);
    if (config().memory_dir) {
        OpenFile f;
        f.mode = mode;
        uint16_t error = 0;
        if (!open_memory_file(n, create, &f, &error)) return fail(r, error);
        g_files[h] = f;
        r.ax = uint16_t(h);
        return;
    }
    std::string path = host_path(dir, n);
    if (is_folder(path)) return fail(r, ERR_ACCESS_DENIED);
    int flags = mode == 0 ? O_RDONLY : mode == 1 ? O_WRONLY : O_RDWR;
    if (create) flags |= O_CREAT | O_TRUNC;
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        bool missing = errno == ENOENT;
        if (missing && create) return fail(r, ERR_PATH_NOT_FOUND); // the folder is gone
        return fail(r, missing ? ERR_FILE_NOT_FOUND : ERR_ACCESS_DENIED);
    }
    g_files[h] = OpenFile{};
    g_files[h].fd = fd;
    g_files[h].mode = mode;
    r.ax = uint16_t(h);
}

void close_file(Regs& r) {
    OpenFile* f = file_of(r.bx);
    if (!f) return fail(r, ERR_INVALID_HANDLE);
    if (f->fd >= 0) ::close(f->fd);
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
    if (f->device) {
        r.ax = 0;
        return;
    }
    if (f->memory != SIZE_MAX) {
        const std::string& bytes = g_memory_files[f->memory].bytes;
        size_t got = f->pos < bytes.size() ? std::min<size_t>(r.cx, bytes.size() - f->pos) : 0;
        for (size_t i = 0; i < got; ++i)
            poke8(r.ds, uint16_t(r.dx + i), uint8_t(bytes[f->pos + i]));
        f->pos += got;
        r.ax = uint16_t(got);
        return;
    }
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
    if (f->device) {
        g_device_bytes += r.cx;
        r.ax = r.cx;
        return;
    }
    ++g_write_count;
    if (config().fail_write_n && g_write_count == config().fail_write_n)
        return fail(r, ERR_ACCESS_DENIED);
    long long pos = 0, size = 0;
    if (!file_place(*f, &pos, &size)) return fail(r, ERR_ACCESS_DENIED);
    std::string* memory = f->memory != SIZE_MAX ? &g_memory_files[f->memory].bytes : nullptr;
    if (r.cx == 0) { // a write of nothing sets the file's end here, as DOS does
        if (memory)
            memory->resize(size_t(pos));
        else if (ftruncate(f->fd, pos) != 0)
            return fail(r, ERR_ACCESS_DENIED);
        r.ax = 0;
        return;
    }
    // Only growth of the file takes room on the disk.
    long long n = r.cx;
    long long& room = config().disk_free_bytes;
    if (room >= 0) {
        long long growth = pos + n - size;
        if (growth > room) n -= growth - room;
        if (n < 0) n = 0;
    }
    std::string buf;
    for (long long i = 0; i < n; ++i) buf.push_back(char(peek8(r.ds, uint16_t(r.dx + i))));
    ssize_t put = 0;
    if (memory) {
        if (memory->size() < size_t(pos + n)) memory->resize(size_t(pos + n));
        memory->replace(size_t(pos), size_t(n), buf);
        f->pos += size_t(n);
        put = ssize_t(n);
    } else if (n) {
        put = ::write(f->fd, buf.data(), size_t(n));
    }
    if (put < 0) return fail(r, ERR_ACCESS_DENIED);
    if (room >= 0) {
        long long grown = pos + put - size;
        if (grown > 0) room -= grown;
    }
    r.ax = uint16_t(put);
}

// IOCTL 4400h: whether a handle names a device or a file.
void device_info(Regs& r) {
    if (lo(r.ax) != 0x00) return fail(r, 1);
    if (r.bx < FIRST_FILE_HANDLE) {
        r.dx = IOCTL_DEVICE;
        return;
    }
    OpenFile* f = file_of(r.bx);
    if (!f) return fail(r, ERR_INVALID_HANDLE);
    r.dx = f->device ? IOCTL_DEVICE : IOCTL_FILE_ON_C;
}

// The folder a path before a made-up or renamed name stands for: only the current one
// (".\") is modelled.
bool current_folder(const std::string& path) {
    return path == ".\\";
}

bool entry_exists(const std::string& n) {
    if (config().memory_dir) return find_memory_file(n) != nullptr;
    struct stat st;
    return stat(host_path(config().dir, n).c_str(), &st) == 0;
}

// Function 5Ah: a new file with a made-up name in the folder DS:DX ends with; the name
// is written after the folder's.
void create_unique(Regs& r) {
    std::string folder = name_at(r);
    if (!current_folder(folder)) return fail(r, ERR_PATH_NOT_FOUND);
    std::string n;
    do {
        char made[16];
        std::snprintf(made, sizeof made, "VT%06X", ++g_unique_count & 0xFFFFFF);
        n = made;
    } while (entry_exists(n));
    uint16_t at = uint16_t(r.dx + folder.size());
    for (size_t i = 0; i <= n.size(); ++i)
        poke8(r.ds, uint16_t(at + i), i < n.size() ? uint8_t(n[i]) : 0);
    Regs open = r;
    open.dx = at;
    open_file(open, true);
    r.ax = open.ax;
    r.flags = open.flags;
}

// A plain name, or one after ".\\" (the made-up names), in the current folder.
bool folder_name(std::string* n) {
    if (n->rfind(".\\", 0) == 0) *n = n->substr(2);
    return plain_name(*n) && !device_name(*n);
}

void delete_file(Regs& r) {
    std::string n = name_at(r);
    if (!folder_name(&n)) return fail(r, ERR_PATH_NOT_FOUND);
    if (config().memory_dir) {
        MemoryFile* f = find_memory_file(n);
        if (!f) return fail(r, ERR_FILE_NOT_FOUND);
        g_memory_files.erase(g_memory_files.begin() + (f - g_memory_files.data()));
        return;
    }
    std::string path = host_path(config().dir, n);
    if (is_folder(path)) return fail(r, ERR_ACCESS_DENIED);
    if (::unlink(path.c_str()) != 0)
        return fail(r, errno == ENOENT ? ERR_FILE_NOT_FOUND : ERR_ACCESS_DENIED);
}

void rename_file(Regs& r) {
    std::string from = name_at(r);
    Regs to_regs = r;
    to_regs.ds = r.es;
    to_regs.dx = r.di;
    std::string to = name_at(to_regs);
    if (!folder_name(&from) || !folder_name(&to)) return fail(r, ERR_PATH_NOT_FOUND);
    if (!entry_exists(from)) return fail(r, ERR_FILE_NOT_FOUND);
    if (entry_exists(to)) return fail(r, ERR_ACCESS_DENIED);
    if (config().memory_dir) {
        find_memory_file(from)->name = to;
        return;
    }
    if (::rename(host_path(config().dir, from).c_str(), (config().dir + "/" + to).c_str()) != 0)
        return fail(r, ERR_ACCESS_DENIED);
}

} // namespace

size_t device_bytes_written() {
    return g_device_bytes;
}

int critical_errors() {
    return g_critical_errors;
}

void reset_dos_files() {
    for (OpenFile& f : g_files) {
        if (f.fd >= 0) ::close(f.fd);
        f = OpenFile{};
    }
    g_write_count = 0;
    g_file_calls = 0;
    g_critical_errors = 0;
    g_device_bytes = 0;
    g_unique_count = 0;
}

void clear_memory_files() {
    g_memory_files.clear();
}

void put_file(const std::string& name, const void* data, size_t size) {
    MemoryFile* f = find_memory_file(name);
    if (!f) {
        g_memory_files.push_back({name, ""});
        f = &g_memory_files.back();
    }
    f->bytes.assign(static_cast<const char*>(data), size);
}

const std::string* memory_file(const std::string& name) {
    const MemoryFile* f = find_memory_file(name);
    return f ? &f->bytes : nullptr;
}

// Console output goes through handles 1 and 2 (standard output and error).
bool dos_file_service(Regs& r) {
    uint8_t ah = hi(r.ax);
    bool console = ah == 0x40 && (r.bx == 1 || r.bx == 2);
    bool file_call = (ah >= 0x3C && ah <= 0x41) || ah == 0x56 || ah == 0x5A;
    if (file_call && !console && critical_error(r)) return true;
    switch (ah) {
    case 0x41: delete_file(r); return true;
    case 0x44: device_info(r); return true;
    case 0x56: rename_file(r); return true;
    case 0x5A: create_unique(r); return true;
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

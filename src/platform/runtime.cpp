// Console output, the start-up heap and text-file reading, on the DOS services.
#include "platform/runtime.h"

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/resident.h"

static void console_write_n(const char* text, uint16_t n);

void console_write(const char* text) {
    uint16_t n = 0;
    while (text[n]) ++n;
    console_write_n(text, n);
}

// DOS writes from a resident buffer, so the text goes through the scratch area in
// pieces; a refused or short write ends the output rather than looping. Like a DOS
// C library's standard output in text mode, each LF goes out as CR LF: the DOS
// console moves down a line without returning the carriage on LF alone.
static void console_write_n(const char* text, uint16_t n) {
    char* s = vr().platform.io_scratch;
    while (n) {
        uint16_t k = 0, used = 0;
        while (used < n && k + 2 <= IO_SCRATCH_SIZE) {
            if (text[used] == '\n') s[k++] = '\r';
            s[k++] = text[used++];
        }
        uint16_t done = 0;
        if (dos_write(1, s, k, &done) || done != k) return;
        text += used;
        n = uint16_t(n - used);
    }
}

static uint16_t heap_break() {
    uint16_t b = vr().platform.heap_break;
    return b ? b : seam_heap_start();
}

void* heap_alloc(uint16_t size) {
    uint32_t at = (uint32_t(heap_break()) + 3) & ~3u;
    if (at + size > seam_heap_end()) return nullptr;
    vr().platform.heap_break = uint16_t(at + size);
    return seam_near(uint16_t(at));
}

uint16_t heap_mark() {
    return heap_break();
}

void heap_release(uint16_t mark) {
    if (mark >= seam_heap_start() && mark < heap_break()) vr().platform.heap_break = mark;
}

int text_open(TextFile* f, const char* name) {
    f->pos = f->len = 0;
    f->eof = false;
    return dos_open(name, 0, &f->handle);
}

int text_open_resident(TextFile* f, const char* name) {
    f->pos = f->len = 0;
    f->eof = false;
    return dos_open_resident(name, 0, &f->handle);
}

// The next byte of the file without taking it; -1 at the end or on a read error. A
// Ctrl+Z ends the text, as DOS editors write it and DOS text mode reads it.
static int text_peek(TextFile* f) {
    if (f->pos == f->len) {
        if (f->eof) return -1;
        uint16_t got = 0;
        if (dos_read(f->handle, f->buf, sizeof f->buf, &got) || got == 0) {
            f->eof = true;
            return -1;
        }
        f->pos = 0;
        f->len = got > sizeof f->buf ? uint16_t(sizeof f->buf) : got;
    }
    if (f->buf[f->pos] == 0x1A) {
        f->eof = true;
        f->pos = f->len;
        return -1;
    }
    return static_cast<unsigned char>(f->buf[f->pos]);
}

// A carriage return counts as part of a line end only when a line feed follows it;
// a lone one is an ordinary character, as DOS text mode keeps it.
int text_read_line(TextFile* f, char* out, int max) {
    int n = 0;
    while (n < max) {
        int c = text_peek(f);
        if (c < 0) break;
        ++f->pos;
        if (c == '\r' && text_peek(f) == '\n') {
            ++f->pos;
            c = '\n';
        }
        out[n++] = char(c);
        if (c == '\n') break;
    }
    out[n] = 0;
    return n;
}

bool text_at_end(TextFile* f) {
    return text_peek(f) < 0;
}

void text_close(TextFile* f) {
    if (f->handle >= 0) dos_close(f->handle);
    f->handle = -1;
}

enum : uint16_t {
    PSP_ENVIRONMENT = 0x2C,
    // An environment block is at most 32 KiB: a scan that finds no end within it has
    // no program file to find.
    ENVIRONMENT_MAX = 0x8000,
};

// Where the program file's name starts in its environment block, past the strings,
// the empty one that ends them and the count of strings that follow (0: DOS names no
// program file); 0 when there is none.
static uint16_t program_name_at(uint16_t env) {
    uint16_t i = 0;
    while (i < ENVIRONMENT_MAX && far_peek8({i, env}) != 0) {
        while (i < ENVIRONMENT_MAX && far_peek8({i, env}) != 0) ++i;
        ++i;
    }
    if (i >= ENVIRONMENT_MAX || far_peek16({uint16_t(i + 1), env}) == 0) return 0;
    return uint16_t(i + 3);
}

bool program_folder_file(const char* name, char* out, uint16_t size) {
    uint16_t env = far_peek16({PSP_ENVIRONMENT, seam_psp()});
    uint16_t at = env ? program_name_at(env) : 0;
    if (!at) return false;
    // The folder is the path up to its last backslash (or the drive's colon).
    uint16_t n = 0, folder = 0;
    for (char c; (c = char(far_peek8({uint16_t(at + n), env}))) != 0; ++n) {
        if (n == PROGRAM_PATH_MAX || n == size) return false;
        out[n] = c;
        if (c == '\\' || c == ':') folder = uint16_t(n + 1);
    }
    if (folder == 0) return false;
    for (uint16_t i = 0;; ++i) {
        if (folder + i == size) return false;
        out[folder + i] = name[i];
        if (!name[i]) return true;
    }
}

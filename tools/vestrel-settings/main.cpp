// vestrel-settings: shows and changes a Vestrel settings file by field name.
#include "settings_text.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The second value covers more than wrong arguments: fail returns it for errors from the file
// system too, and show returns it after a complete listing when the file's length is not 116
// bytes.
enum : int { EXIT_OK = 0, EXIT_BAD_INPUT = 2 };

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: vestrel-settings show [OPTIONS] FILE\n"
                 "       vestrel-settings set [OPTIONS] FILE NAME=VALUE...\n"
                 "\n"
                 "Shows or changes a Vestrel settings file (116 bytes, as Ctrl+F saves it).\n"
                 "set makes FILE when it does not exist, with the values Vestrel saves right\n"
                 "after installation on a screen of --cols columns (80) and --rows rows (25),\n"
                 "with the parameter file --params VRL (none: voice.0 = 0; with the bundled\n"
                 "DEFAULT.VRL, voice.0 = 6).\n"
                 "Values are numbers (decimal or 0x hexadecimal) or the field's words.\n"
                 "\n"
                 "Fields:\n%s"
                 "  window.N = left,right,top,bottom   (N 0..9; each 0..127)\n"
                 "  marker.A = row,column              (A..Z; each 0..255)\n"
                 "  voice.N = position                 (N 0..5; 0..127)\n"
                 "\n"
                 "Exit status: 0 done, 2 bad input (nothing written).\n",
                 vsettings::field_names().c_str());
}

// Returns the exit status, so that main can print the message and leave in one statement, return
// fail(...).
int fail(const std::string& message) {
    std::fprintf(stderr, "vestrel-settings: %s\n", message.c_str());
    return EXIT_BAD_INPUT;
}

// What a FILE or --params argument names: a regular file, none yet (allowed for set's
// FILE only), or something refused with a message.
enum class Names { File, Nothing, Refused };

// st is filled only when stat succeeds, so it may be used after File but not after Nothing. ENOENT
// also comes up when a folder of the path does not exist; set then learns of it in write_file,
// which finds no folder to create its file in.
Names check_path(const char* path, const char* kind, bool may_be_new, struct stat* st,
                 std::string* error) {
    if (!*path) {
        *error = std::string("no file name for the ") + kind;
        return Names::Refused;
    }
    if (stat(path, st) != 0) {
        if (errno == ENOENT && may_be_new) return Names::Nothing;
        *error = std::string(path) + ": " + std::strerror(errno);
        return Names::Refused;
    }
    if (S_ISDIR(st->st_mode)) {
        *error = std::string(path) + ": is a directory";
        return Names::Refused;
    }
    // Tested before the path is opened: opening a pipe that has no writer would wait without end.
    if (!S_ISREG(st->st_mode)) {
        *error = std::string(path) + ": not a " + kind;
        return Names::Refused;
    }
    return Names::File;
}

// Reads at most one byte more than a settings file, so a longer file shows as such.
bool read_file(const char* path, std::vector<uint8_t>* out, std::string* error) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        *error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    out->resize(SETTINGS_FILE_BYTES + 1);
    size_t n = std::fread(out->data(), 1, out->size(), f);
    bool failed = std::ferror(f);
    std::fclose(f);
    // The size tells the caller what was found: 100 for a file of 100 bytes, 116 for a full one,
    // 117 for one of 117 bytes or more.
    out->resize(n);
    if (failed) *error = std::string(path) + ": cannot be read";
    return !failed;
}

// For the parameter file, whose length is not fixed. Blocks are appended to out, which the caller
// passes in empty, and reading ends without an error once 65536 bytes are held.
bool read_whole(const char* path, std::vector<uint8_t>* out, std::string* error) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        *error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    uint8_t buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && out->size() < 65536)
        out->insert(out->end(), buf, buf + n);
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) *error = std::string(path) + ": cannot be read";
    return !failed;
}

// "a.set" gives ".", "/a.set" gives "/", "dir/a.set" gives "dir".
std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names, through symbolic links (one to a file not yet made too), so
// that a link stays a link and its target gets the new bytes.
std::string resolved(const char* path) {
    std::string at = path;
    struct stat st {};
    // lstat fails on a name that does not exist yet, which ends the walk with that name as the
    // result. Links that form a circle end it after 40 hops; the result is then still a link, and
    // check_path refuses it because stat fails with something other than ENOENT.
    for (int hops = 0; hops < 40 && lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
        // Some file systems, /proc among them, give a link's size as 0, hence the fallback.
        // readlink adds no terminating zero, so the string is built from the count it returns.
        std::vector<char> to(size_t(st.st_size > 0 ? st.st_size : 4096) + 1);
        ssize_t n = readlink(at.c_str(), to.data(), to.size() - 1);
        if (n <= 0) break;
        std::string target(to.data(), size_t(n));
        // A relative target counts from the folder of the link, not from the current directory:
        // "cfg/a" pointing to "b" leads to "cfg/b".
        at = target[0] == '/' ? target : folder_of(at) + "/" + target;
    }
    return at;
}

// The new bytes go into a file without a name in the target's folder (gone by itself
// when the run is killed), which is named only once it is complete and synced, and at
// once takes the old file's place; the signals that end a run are held back for those
// two steps. The file keeps the old one's mode and owner; a new one gets the umask's.
bool write_file(const std::string& path, const struct stat* old, const vsettings::Image& img,
                std::string* error) {
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 a new
    // file gets 0666 & ~022 = 0644.
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = old ? (old->st_mode & 07777) : (0666 & ~mask);
    std::string folder = folder_of(path);
    // It has to be the target's own folder, as neither linkat nor rename crosses file systems.
    // Where unnamed files are not supported, mkstemp makes a named one beside the target.
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    bool unnamed = fd >= 0;
    std::string tmp = path + ".tmpXXXXXX";
    if (!unnamed) fd = mkstemp(tmp.data());
    if (fd < 0) {
        *error = folder + ": " + std::strerror(errno);
        return false;
    }
    // True while a temporary name stands in the folder, which a failure further down must remove;
    // mkstemp's file has one from the start.
    bool named = !unnamed;
    bool ok = write(fd, img.bytes, sizeof img.bytes) == ssize_t(sizeof img.bytes);
    // Another user's file keeps its owner where the run may give it one (as root).
    if (old && fchown(fd, old->st_uid, old->st_gid) != 0 && errno != EPERM) ok = false;
    // Comes after fchown, because a change of owner can clear the set-user-ID and set-group-ID
    // bits.
    ok = fchmod(fd, mode) == 0 && ok;
    ok = fsync(fd) == 0 && ok;
    sigset_t ending, was;
    sigemptyset(&ending);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, sig);
    sigprocmask(SIG_BLOCK, &ending, &was);
    if (ok && unnamed) {
        // linkat follows this link to the open file, which needs no special privilege, unlike
        // linking by the bare descriptor.
        std::string from = "/proc/self/fd/" + std::to_string(fd);
        // linkat never replaces an existing file, so a name already taken is met by trying the
        // next number; any other error ends the search.
        for (unsigned n = 0;; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, ".tmp%06u", (unsigned(getpid()) + n) % 1000000);
            tmp = path + name;
            named = linkat(AT_FDCWD, from.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (named) break;
            if (errno != EEXIST || n > 1000) {
                ok = false;
                break;
            }
        }
    }
    // Kept now, since close may overwrite errno before the message is made.
    int saved = errno;
    ok = close(fd) == 0 && ok;
    // rename swaps the files in one step: whoever opens the path gets either the old bytes or all
    // the new ones.
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false, saved = errno;
    if (!ok) {
        *error = path + ": " + std::strerror(saved ? saved : errno);
        if (named) std::remove(tmp.c_str());
    }
    // A signal that came in meanwhile takes effect here, when the temporary name is already gone.
    sigprocmask(SIG_SETMASK, &was, nullptr);
    return ok;
}

bool screen_size(const char* flag, const char* value, int* out, std::string* error) {
    char* end = nullptr;
    long v = value ? std::strtol(value, &end, 10) : 0;
    // "80x" is refused because end stops at the x, an empty value because it converts to 0, and an
    // option given last because value is null.
    if (!value || *end != 0 || v < 1 || v > 128) {
        *error = std::string(flag) + " needs a number from 1 to 128";
        return false;
    }
    *out = int(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage(stderr);
        return EXIT_BAD_INPUT;
    }
    std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        usage(stdout);
        return EXIT_OK;
    }
    if (cmd != "show" && cmd != "set") return fail("unknown command '" + cmd + "' (try --help)");
    int cols = 80, rows = 25, voice0 = 0;
    std::vector<const char*> rest;
    std::string error;
    // Options may stand before or after FILE; whatever is not an option is collected in order, so
    // rest[0] is FILE and the others are assignments.
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--cols" || a == "--rows") {
            if (!screen_size(argv[i], i + 1 < argc ? argv[i + 1] : nullptr,
                             a == "--cols" ? &cols : &rows, &error))
                return fail(error);
            ++i;
        } else if (a == "--params") {
            std::vector<uint8_t> vrl;
            struct stat vst {};
            if (i + 1 >= argc) return fail("--params needs a parameter file");
            if (check_path(argv[++i], "parameter file", false, &vst, &error) != Names::File)
                return fail(error);
            if (!read_whole(argv[i], &vrl, &error)) return fail(error);
            voice0 = vsettings::first_item_end(std::string(vrl.begin(), vrl.end()));
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not come here but counts as a file name; a file whose name begins
            // with a dash has to be given as "./-name".
            return fail("unknown option '" + a + "' (try --help)");
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (rest.empty()) return fail("no FILE given (try --help)");
    const char* path = rest[0];
    // Both commands start from the installation values and lay the file's bytes over them, so a
    // new file or the missing end of a short one has defined contents.
    vsettings::Image img = vsettings::installed(cols, rows, voice0);
    std::vector<uint8_t> bytes;

    struct stat st {};
    if (cmd == "show") {
        if (rest.size() != 1) return fail("show takes one FILE");
        if (check_path(path, "settings file", false, &st, &error) != Names::File)
            return fail(error);
        if (!read_file(path, &bytes, &error)) return fail(error);
        size_t have =
            bytes.size() < size_t(SETTINGS_FILE_BYTES) ? bytes.size() : size_t(SETTINGS_FILE_BYTES);
        // From a file of 100 bytes, bytes 0 to 99 are taken and 100 to 115 keep the installation
        // values.
        std::memcpy(img.bytes, bytes.data(), have);
        // Printed before the length is judged, so a short or long file is still listed, with the
        // complaint on stderr.
        std::fputs(vsettings::show(img, have).c_str(), stdout);
        if (bytes.size() == size_t(SETTINGS_FILE_BYTES)) return EXIT_OK;
        if (bytes.size() > SETTINGS_FILE_BYTES)
            return fail(std::string(path) +
                        ": longer than 116 bytes; Vestrel loads the first 116 bytes only");
        return fail(std::string(path) + ": " + std::to_string(have) +
                    " of 116 bytes; as Vestrel loads it, these keep the values they had (shown "
                    "as after installation): " +
                    vsettings::missing_fields(have));
    }

    if (rest.size() < 2) return fail("set needs FILE and at least one NAME=VALUE");
    std::string target = resolved(path);
    Names names = check_path(target.c_str(), "settings file", true, &st, &error);
    if (names == Names::Refused) return fail(error + " (not changed)");
    if (names == Names::File) {
        // rename asks for write permission on the folder only and would replace a read-only file,
        // so the mode is tested here: 0444 is refused, 0644 passes.
        if (!(st.st_mode & 0222)) return fail(std::string(path) + ": is read-only (not changed)");
        if (!read_file(target.c_str(), &bytes, &error)) return fail(error);
        // Stricter than show: writing back a file of another length would make up or drop bytes.
        if (bytes.size() != SETTINGS_FILE_BYTES)
            return fail(std::string(path) + ": " +
                        (bytes.size() > SETTINGS_FILE_BYTES ? std::string("more than 116")
                                                            : std::to_string(bytes.size())) +
                        " bytes; a settings file has 116 (not changed)");
        std::memcpy(img.bytes, bytes.data(), SETTINGS_FILE_BYTES);
    }
    // The assignments change only the image in memory, so one bad NAME=VALUE leaves the file as it
    // was, even after good ones.
    for (size_t i = 1; i < rest.size(); ++i)
        if (!vsettings::assign(img, rest[i], &error)) return fail(error + " (file not changed)");
    if (!write_file(target, names == Names::File ? &st : nullptr, img, &error)) return fail(error);
    return EXIT_OK;
}

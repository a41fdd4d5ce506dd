// vestrel-synth as a program: what its users and the run script see.
#include "reader_stream.h"
#include "test_util.h"
#include "wav.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace vsynth {
namespace {

// Each test here starts this executable as a process of its own, so what can be checked is its
// exit code, its two output streams and the files it leaves behind.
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
                                          "7sreeding\r\x01"
                                          "6sExit\r\x01"
                                          "5snot ended by a carriage return");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "set: rate 7\nsay: reeding\nset: rate 6\nsay: Exit\nset: rate 5\nsay: not "
                     "ended by a carriage return\n");
    ASSERT_EQ(dir.list(),
              (std::vector<std::string>{"phrase-0001.wav", "phrase-0002.wav", "phrase-0003.wav"}));
    for (const std::string& f : dir.list()) {
        WavInfo w = read_wav(dir.path() + "/" + f);
        EXPECT_TRUE(w.valid) << f << ": " << w.error;
        EXPECT_GT(w.samples.size(), 1000u) << f;
    }
}

// A port that was free a moment ago (the program under test binds it itself).
int free_port() {
    // The address is zeroed, so the port asked for is 0 and the kernel picks one; getsockname then
    // tells which. The socket is closed before returning so that the program can bind the same
    // number.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// A connection to the program once it listens on the port (it starts in its own process):
// -1 when it never does.
int connect_when_listening(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int tries = 0; tries < 200; ++tries) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

// How the run script uses it: DOSBox connects, talks, is closed, and the program finishes the
// speech and exits by itself.
TEST(Program, ListenOnceEndsWhenThePeerCloses) {
    test::TempDir dir;
    int port = free_port();
    std::thread dosbox([port] {
        int fd = connect_when_listening(port);
        ASSERT_GE(fd, 0) << "the program never listened on " << port;
        const char bytes[] = "reeding\rExit\rnot ended";
        ASSERT_EQ(write(fd, bytes, sizeof bytes - 1), static_cast<ssize_t>(sizeof bytes - 1));
        close(fd);
    });
    test::RunResult r = test::run_program(
        PROGRAM,
        {"--listen", "127.0.0.1:" + std::to_string(port), "--once", "--text", "--wav", dir.path()},
        "", 20);
    dosbox.join();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "say: reeding\nsay: Exit\nsay: not ended\n");
    // One file per utterance: phrases that came while one played are joined.
    ASSERT_GE(dir.list().size(), 1u);
    ASSERT_LE(dir.list().size(), 3u);
    for (const std::string& f : dir.list()) EXPECT_TRUE(read_wav(dir.path() + "/" + f).valid) << f;
}

// The run script's session outlives a stray connection that says nothing: only DOSBox's closing
// ends it.
TEST(Program, ListenOnceIgnoresAnEmptyConnection) {
    int port = free_port();
    std::thread peers([port] {
        int stray = connect_when_listening(port);
        ASSERT_GE(stray, 0) << "the program never listened on " << port;
        close(stray);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        int dosbox = connect_when_listening(port);
        ASSERT_GE(dosbox, 0) << "the program ended with the stray connection";
        const char bytes[] = "Vestrel installed\r";
        EXPECT_EQ(write(dosbox, bytes, sizeof bytes - 1), static_cast<ssize_t>(sizeof bytes - 1));
        close(dosbox);
    });
    test::RunResult r = test::run_program(
        PROGRAM, {"--listen", "127.0.0.1:" + std::to_string(port), "--once", "--text"}, "", 20);
    peers.join();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "say: Vestrel installed\n");
}

// DOSBox killed and started again: its old connection may stay half-open, and what it had half
// sent must not reach the new session.
TEST(Program, NewConnectionStartsClean) {
    int port = free_port();
    std::thread dosbox([port] {
        auto send = [](int fd, const std::string& s) {
            ASSERT_EQ(write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        };
        int hung = connect_when_listening(port); // left open, as by a killed DOSBox
        ASSERT_GE(hung, 0) << "the program never listened on " << port;
        send(hung, "from A, half a phr\x01");
        int last = connect_when_listening(port);
        ASSERT_GE(last, 0);
        send(last, "9shello\rfrom B\r");
        close(last);
        close(hung);
    });
    test::RunResult r = test::run_program(
        PROGRAM, {"--listen", "127.0.0.1:" + std::to_string(port), "--once", "--text"}, "", 20);
    dosbox.join();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "say: 9shello\nsay: from B\n");
    EXPECT_NE(r.err.find("a new connection replaces the one before"), std::string::npos) << r.err;
}

// A WAV folder that fills up ends the run with the file named and why, and the file that did
// not fit still reads back as what its header says. Two kinds of full: a small RAM disk (in a
// mount namespace of its own, where the machine allows one) and the kernel's file-size limit.
TEST(Program, AFullDiskForWavFilesIsReported) {
    std::string text;
    for (int i = 0; i < 5; ++i) text += "This sentence is long enough to take a while to say. ";
    text += "\rnever written\r";
    const struct {
        const char* what;
        std::string program;
        std::vector<std::string> before;
        const char* reason;
    } cases[] = {
        {"a full RAM disk",
         "/usr/bin/unshare",
         {"-m", "sh", "-c",
          "d=$1; mount -t tmpfs -o size=16k tmpfs \"$d\" || exit 99; shift; \"$@\"; rc=$?; "
          "cp \"$d\"/* \"$0\"/ 2>/dev/null; exit $rc"},
         "No space left on device"},
        {"a file-size limit", "/usr/bin/prlimit", {"--fsize=16384"}, "File too large"},
    };
    for (const auto& c : cases) {
        test::TempDir dir, copy;
        std::vector<std::string> args = c.before;
        const bool ram_disk = c.program == "/usr/bin/unshare";
        if (ram_disk) args.insert(args.end(), {copy.path(), dir.path()});
        args.insert(args.end(), {PROGRAM, "--wav", dir.path()});
        test::RunResult r = test::run_program(c.program, args, text);
        if (r.exit_code == 99 || r.exit_code == 127) {
            std::printf("skipped %s: %s\n", c.what, r.err.c_str());
            continue;
        }
        EXPECT_EQ(r.exit_code, 1) << c.what << ": " << r.err;
        // The last line: under a file-size limit the sound libraries complain of their own.
        const std::string said = "vestrel-synth: " + dir.path() + "/phrase-0001.wav: " + c.reason;
        EXPECT_NE(r.err.find(said + "\n"), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.size() - r.err.rfind(said), said.size() + 1) << c.what << ": " << r.err;
        const test::TempDir& kept = ram_disk ? copy : dir;
        ASSERT_EQ(kept.list(), std::vector<std::string>{"phrase-0001.wav"}) << c.what;
        WavInfo w = read_wav(kept.path() + "/phrase-0001.wav");
        EXPECT_TRUE(w.valid) << c.what << ": " << w.error;
        EXPECT_GT(w.samples.size(), 1000u) << c.what;
    }
}

// A flood of text grows nothing: what waits to be spoken is bounded, and the oldest goes first.
TEST(Program, AFloodKeepsTheResidentSizeFlat) {
    // The flood is made by the shell, so that the test's own memory is not counted in the
    // program's (a forked child starts with its parent's pages). Under the address sanitizer,
    // freed memory is held back on purpose; without that quarantine the figure is the
    // program's own.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS",
           (std::string(asan != nullptr ? asan : "") +
            ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0")
               .c_str(),
           1);
    auto peak_kb = [](int megabytes) {
        test::TempDir dir;
        test::RunResult r = test::run_program(
            "/bin/sh",
            {"-c",
             "{ yes 'words and words of a flood' | tr '\\n' '\\r' | head -c \"$1\"; "
             "printf '\\030the end\\r'; } | \"$0\" --wav \"$2\"",
             PROGRAM, std::to_string(megabytes << 20), dir.path()},
            "", 60);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r.max_rss_kb;
    };
    const long small = peak_kb(0), big = peak_kb(24);
    if (asan != nullptr)
        setenv("ASAN_OPTIONS", asan, 1);
    else
        unsetenv("ASAN_OPTIONS");
    EXPECT_LT(big, small + 4 * 1024) << "from " << small << " KB to " << big << " KB";
    std::printf("peak resident size: %ld KB, after a 24 MB flood %ld KB\n", small, big);
}

TEST(Program, HelpDescribesTheOptions) {
    test::RunResult r = test::run_program(PROGRAM, {"--help"}, "");
    EXPECT_EQ(r.exit_code, 0);
    for (const char* option :
         {"--listen", "--connect", "--once", "--serial", "--baud", "--sound", "--wav", "--text"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(Program, BadOptionsDevicesAndPortsExitWithTwo) {
    test::TempDir dir;
    // Each case fails for its own reason, among them a port above 65535, a host without a port, a
    // device that exists but is no serial line, a name under the reserved .invalid domain and a
    // limit of zero.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--listen", "127.0.0.1:99999"},
        {"--connect", "nohost"},
        {"--serial", "/nonexistent/ttyS9"},
        {"--serial", "/dev/null"},
        {"--listen", "no-such-host.invalid:5555"},
        {"--wav", "/proc/no-such-folder/x", "--text"},
        {"--wav-limit", "0", "--wav", dir.path()},
    };
    for (const auto& args : cases) {
        test::RunResult r = test::run_program(PROGRAM, args, "");
        EXPECT_EQ(r.exit_code, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        // rfind with start 0 can match only at the very beginning, so this checks that the message
        // starts with the program's name.
        EXPECT_EQ(r.err.rfind("vestrel-synth: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

} // namespace
} // namespace vsynth

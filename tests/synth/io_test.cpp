// Options and byte sources: what is accepted, what is refused, and that the network sources
// wait for a dropped peer instead of ending.
#include "input.h"
#include "options.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace vsynth {
namespace {

// Each table row is parsed into a fresh Options and compared field by field. The checks after the
// loop cover the device, the baud rate, --once and the WAV limit, which have no column in the
// table.
TEST(Options, AcceptedCommandLines) {
    struct Case {
        std::vector<std::string> args;
        Options::Input input;
        bool sound, text;
        // An empty wav is still compared, so a command line without --wav must leave the folder
        // empty. An empty where skips the address check, since standard input and serial rows have
        // no address.
        std::string wav, where;
    };
    // Sound is on by default, and either --text or --wav turns it off unless --sound asks for it
    // too. A value may follow its option as the next argument or after an equals sign. The
    // brackets round an IPv6 address are not kept in the host, so [::1]:23 gives host ::1 and port
    // 23, joined below as ::1:23.
    const std::vector<Case> cases = {
        {{}, Options::Input::standard_input, true, false, "", ""},
        {{"--text"}, Options::Input::standard_input, false, true, "", ""},
        {{"--wav", "out"}, Options::Input::standard_input, false, false, "out", ""},
        {{"--wav=out", "--sound", "--text"}, Options::Input::standard_input, true, true, "out", ""},
        {{"--listen", "127.0.0.1:5555", "--text"},
         Options::Input::listen,
         false,
         true,
         "",
         "127.0.0.1:5555"},
        {{"--listen=localhost:0"}, Options::Input::listen, true, false, "", "localhost:0"},
        {{"--connect", "[::1]:23"}, Options::Input::connect, true, false, "", "::1:23"},
        {{"--serial", "/dev/ttyUSB0", "--baud", "19200"},
         Options::Input::serial,
         true,
         false,
         "",
         ""},
    };
    for (const Case& c : cases) {
        Options o;
        std::string error;
        ASSERT_TRUE(parse_options(c.args, o, error)) << error;
        EXPECT_EQ(o.input, c.input);
        EXPECT_EQ(o.sound, c.sound);
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(o.wav_dir, c.wav);
        if (!c.where.empty()) {
            EXPECT_EQ(o.address.host + ":" + std::to_string(o.address.port), c.where);
        }
    }
    Options o;
    std::string error;
    ASSERT_TRUE(parse_options({"--serial", "/dev/ttyS0"}, o, error));
    EXPECT_EQ(o.device, "/dev/ttyS0");
    EXPECT_EQ(o.baud, 9600);
    EXPECT_FALSE(o.once);
    for (const char* input : {"--listen", "--connect"}) {
        ASSERT_TRUE(parse_options({input, "127.0.0.1:5555", "--once", "--text"}, o, error))
            << error;
        EXPECT_TRUE(o.once) << input;
    }
    // The last command line parsed had no --wav-limit, so this sees the default. It has to come
    // before the next parse, which sets 3.
    EXPECT_EQ(o.wav_limit_mb, DEFAULT_WAV_LIMIT_MB);
    ASSERT_TRUE(parse_options({"--wav", "out", "--wav-limit", "3"}, o, error)) << error;
    EXPECT_EQ(o.wav_limit_mb, 3u);
}

// A refusal needs both a false result and an error that contains the row's fragment. The rest of
// the message may change freely.
TEST(Options, RefusedCommandLinesSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // Port 0 is refused for --connect but accepted for --listen, where it means any free port.
    // 65536 is one more than a 16-bit port can hold. A number must fill the whole value, so 12x
    // fails although it starts with digits. An option that depends on another is refused without
    // it, even when its value is the default, as with --baud 9600.
    const std::vector<Case> cases = {
        {{"--bogus"}, "--bogus"},
        {{"stray"}, "stray"},
        {{"--listen"}, "needs a value"},
        {{"--listen", "5555"}, "HOST:PORT"},
        {{"--listen", ":5555"}, "no host"},
        {{"--listen", "localhost:65536"}, "bad port"},
        {{"--listen", "localhost:http"}, "bad port"},
        {{"--connect", "localhost:0"}, "bad port"},
        {{"--connect", "[::1]5555"}, "[ADDRESS]:PORT"},
        {{"--listen", "a:1", "--serial", "/dev/ttyS0"}, "only one input"},
        {{"--baud", "9600"}, "--baud needs --serial"},
        {{"--serial", "/dev/ttyS0", "--baud", "12345"}, "baud rate"},
        {{"--wav"}, "needs a value"},
        {{"--text=yes"}, "takes no value"},
        {{"--once"}, "--once needs --listen or --connect"},
        {{"--wav-limit", "5", "--text"}, "--wav-limit needs --wav"},
        {{"--wav", "out", "--wav-limit", "0"}, "bad --wav-limit"},
        {{"--wav", "out", "--wav-limit", "12x"}, "bad --wav-limit"},
        {{"--serial", "/dev/ttyS0", "--once"}, "--once needs --listen or --connect"},
        {{"--listen", "127.0.0.1:5555", "--once=1"}, "takes no value"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse_options(c.args, o, error)) << c.mentions;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

int connect_to(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads until n bytes have come or the source returns 0, the end of its input. A result shorter
// than n therefore means that the input ended. While the source waits for a peer, this call waits
// with it.
std::string read_n(ByteSource& src, std::size_t n) {
    std::string got;
    std::uint8_t buf[16];
    while (got.size() < n) {
        // Asks for no more than is still missing, so later bytes stay in the source for the next
        // call. With n = 13 and "first\r" read, the next request is for 7 bytes.
        std::size_t k = src.read(buf, std::min(sizeof buf, n - got.size()));
        if (k == 0) break;
        got.append(reinterpret_cast<char*>(buf), k);
    }
    return got;
}

TEST(Input, ListenerWaitsForTheNextConnection) {
    std::vector<std::string> notes;
    std::string error;
    // Listening on port 0 lets the system choose a free port, and open_listener stores its number
    // here. Tests running side by side then cannot collide on a fixed port.
    int port = 0;
    auto src = open_listener(
        {"127.0.0.1", 0}, [&](const std::string& s) { notes.push_back(s); }, error, &port);
    ASSERT_TRUE(src) << error;
    ASSERT_GT(port, 0);
    // The peer needs its own thread because the read below blocks. The 13 bytes asked for are 6
    // from the first connection and 7 from the second, so the read finishes only if the source
    // goes on past the first close.
    std::thread peer([port] {
        for (const char* chunk : {"first\r", "second\r"}) {
            int fd = connect_to(port);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, chunk, strlen(chunk)), static_cast<ssize_t>(strlen(chunk)));
            close(fd); // a dropped connection
        }
    });
    EXPECT_EQ(read_n(*src, 13), "first\rsecond\r");
    peer.join();
    EXPECT_NE(std::find(notes.begin(), notes.end(), "connection closed, waiting for the next one"),
              notes.end());
}

// Peers that connected and talked before anything was read are read in turn, none lost.
TEST(Input, ListenerReadsWaitingPeersInTurn) {
    std::string error;
    int port = 0;
    auto src = open_listener(
        {"127.0.0.1", 0}, [](const std::string&) {}, error, &port);
    ASSERT_TRUE(src) << error;
    int a = connect_to(port);
    ASSERT_EQ(write(a, "first\r", 6), 6);
    // Closing does not discard what was sent: the 6 bytes stay queued in the kernel until the
    // listener reads them.
    close(a);
    int b = connect_to(port);
    ASSERT_EQ(write(b, "second\r", 7), 7);
    // Gives both connections time to arrive, so that the first read finds two peers waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(read_n(*src, 13), "first\rsecond\r");
    close(b);
}

// Each source tells when the bytes start to come from another peer, so that nothing half-sent
// by the one before is carried over.
TEST(Input, ListenerTellsWhenTheConnectionChanged) {
    std::vector<std::string> notes;
    std::string error;
    int port = 0;
    auto src = open_listener(
        {"127.0.0.1", 0}, [&](const std::string& s) { notes.push_back(s); }, error, &port);
    ASSERT_TRUE(src) << error;
    int a = connect_to(port);
    ASSERT_EQ(write(a, "from A", 6), 6);
    EXPECT_EQ(read_n(*src, 6), "from A");
    EXPECT_FALSE(src->connection_changed());
    // The rest of A's bytes, A's close and B's connection are all in place before the next read,
    // so the source has to keep their order by itself.
    ASSERT_EQ(write(a, " more", 5), 5);
    close(a);
    int b = connect_to(port);
    ASSERT_EQ(write(b, "from B", 6), 6);
    EXPECT_EQ(read_n(*src, 5), " more") << "what A sent before it closed is still read";
    // B has connected and sent by now, but the bytes returned so far are all from A. The change
    // belongs to the bytes read, not to the moment of connecting.
    EXPECT_FALSE(src->connection_changed());
    EXPECT_EQ(read_n(*src, 6), "from B");
    // Asking clears the answer, as the next line checks, so a reader has to act on the true it
    // gets.
    EXPECT_TRUE(src->connection_changed());
    EXPECT_FALSE(src->connection_changed()) << "told once";
    close(b);
}

// A connection left half-open does not starve a newer one: the newer replaces it, after the
// bytes the old one had already sent.
TEST(Input, NewestConnectionReplacesTheOlder) {
    std::vector<std::string> notes;
    std::string error;
    int port = 0;
    auto src = open_listener(
        {"127.0.0.1", 0}, [&](const std::string& s) { notes.push_back(s); }, error, &port);
    ASSERT_TRUE(src) << error;
    // The test keeps its end of A open until the last lines, so the source never sees A close and
    // can only leave it because B has come.
    int a = connect_to(port);
    ASSERT_EQ(write(a, "old", 3), 3);
    EXPECT_EQ(read_n(*src, 3), "old");
    ASSERT_EQ(write(a, " tail", 5), 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // A's tail is there first
    int b = connect_to(port);
    ASSERT_EQ(write(b, "new", 3), 3);
    EXPECT_EQ(read_n(*src, 5), " tail");
    EXPECT_EQ(read_n(*src, 3), "new");
    EXPECT_TRUE(src->connection_changed());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "a new connection replaces the one before"),
              notes.end());
    // A read of 0 bytes is the end of the stream, which shows that the source closed its end of A.
    // If it had merely stopped reading A, this call would wait.
    char probe;
    EXPECT_EQ(read(a, &probe, 1), 0) << "the old connection was closed";
    // B came in as a replacement and must itself be replaceable.
    int c = connect_to(port);
    ASSERT_EQ(write(c, "third", 5), 5);
    EXPECT_EQ(read_n(*src, 5), "third") << "and again";
    EXPECT_TRUE(src->connection_changed());
    close(a);
    close(b);
    close(c);
}

// A pseudo-terminal behind a link stands in for a USB serial adapter that is pulled out and
// plugged in again (under the same name, as udev's by-id links give it).
TEST(Input, SerialLineTellsWhenTheDeviceCameBack) {
    // Opens the master side of a new pseudo-terminal and stores the path of its slave side in
    // name; returns -1 on failure. The slave cannot be opened before grantpt and unlockpt.
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test process.
    auto new_pty = [](std::string& name) {
        int m = posix_openpt(O_RDWR | O_NOCTTY);
        if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) return -1;
        name = ptsname(m);
        return m;
    };
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/vsynth-pty-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/tty", tmp = link + ".new";
    std::string slave;
    int master = new_pty(slave);
    ASSERT_GE(master, 0);
    ASSERT_EQ(symlink(slave.c_str(), link.c_str()), 0);
    // Set in the source's callback and polled by the plug thread, hence atomic.
    std::atomic<bool> reopened{false};
    std::string error;
    auto src = open_serial(
        link, 9600,
        [&](const std::string& s) {
            // rfind from position 0 matches only at the start of the note, so this is a prefix
            // test; other notes are ignored.
            if (s.rfind("reopened", 0) == 0) reopened = true;
        },
        error);
    ASSERT_TRUE(src) << error;
    ASSERT_EQ(write(master, "half\x01", 5), 5);
    EXPECT_EQ(read_n(*src, 5), "half\x01");
    EXPECT_FALSE(src->connection_changed());

    // Declared outside the thread so that the new master stays open until the test has read from
    // it and closes it at the end.
    int master2 = -1;
    std::thread plug([&] {
        close(master); // pulled out
        std::string slave2;
        master2 = new_pty(slave2);
        ASSERT_GE(master2, 0);
        // symlink fails if the name exists, so the new link is made under another name and renamed
        // over the old one. The rename is atomic: the source finds either the old device or the
        // new one under the link, never a missing name.
        ASSERT_EQ(symlink(slave2.c_str(), tmp.c_str()), 0);
        ASSERT_EQ(rename(tmp.c_str(), link.c_str()), 0);
        // Waits up to 100 times 20 ms, 2 s in all, for the source to report the new device, so
        // that the bytes are normally sent only once it is open.
        for (int i = 0; i < 100 && !reopened; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(write(master2, "9s\r", 3), 3);
    });
    EXPECT_EQ(read_n(*src, 3), "9s\r");
    EXPECT_TRUE(src->connection_changed());
    plug.join();
    // The source lets go of the device before its master is closed and the link is removed.
    src.reset();
    if (master2 >= 0) close(master2);
    // The link goes first because a folder can be removed only when it is empty.
    std::remove(link.c_str());
    std::remove(dir);
}

// Here the test is the server and the source connects out. The second accept in the peer thread
// returns only if the source connects again after the first close.
TEST(Input, ConnectionIsMadeAgainWhenItDrops) {
    int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(server, 2), 0);
    socklen_t len = sizeof a;
    // The address was bound with port 0, so the port the system chose has to be asked for before
    // the source can be given it.
    getsockname(server, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);

    std::string error;
    auto src = open_connection(
        {"127.0.0.1", port}, [](const std::string&) {}, error);
    ASSERT_TRUE(src) << error;
    std::thread peer([server] {
        for (const char* chunk : {"ab", "cd"}) {
            int fd = accept(server, nullptr, nullptr);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, chunk, 2), 2);
            close(fd);
        }
    });
    EXPECT_EQ(read_n(*src, 2), "ab");
    // The first connection is not a change; only the one that follows a drop is.
    EXPECT_FALSE(src->connection_changed());
    EXPECT_EQ(read_n(*src, 2), "cd");
    EXPECT_TRUE(src->connection_changed());
    peer.join();
    close(server);
}

// A server on a free port of the loopback address; its port in port.
int serve_any_port(int& port) {
    int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The socket is already listening when it is returned, so a source can connect before any
    // thread calls accept. On failure the result is -1 and port is left as it was.
    if (bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(server, 2) != 0)
        return -1;
    socklen_t len = sizeof a;
    getsockname(server, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return server;
}

// With once, the first closed connection ends the input: a second peer is not read.
TEST(Input, WithOnceTheFirstConnectionIsTheWholeInput) {
    std::string error;
    int port = 0;
    auto listener = open_listener(
        {"127.0.0.1", 0}, [](const std::string&) {}, error, &port, true);
    ASSERT_TRUE(listener) << error;
    std::thread client([port] {
        for (const char* chunk : {"first\r", "second\r"}) {
            int fd = connect_to(port);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, chunk, strlen(chunk)), static_cast<ssize_t>(strlen(chunk)));
            close(fd);
        }
    });
    // 13 bytes are asked for but only 6 come: read_n stops early because the source returns 0
    // after the first close.
    EXPECT_EQ(read_n(*listener, 13), "first\r");
    client.join();
    std::uint8_t byte;
    EXPECT_EQ(listener->read(&byte, 1), 0u) << "the input stays ended";

    int server_port = 0;
    int server = serve_any_port(server_port);
    ASSERT_GE(server, 0);
    auto connection = open_connection(
        {"127.0.0.1", server_port}, [](const std::string&) {}, error, true);
    ASSERT_TRUE(connection) << error;
    std::thread peer([server] {
        for (const char* chunk : {"ab", "cd"}) {
            int fd = accept(server, nullptr, nullptr);
            // A failing accept is the expected way out of the second round, after the shutdown
            // below, so it returns quietly instead of failing the test.
            if (fd < 0) return;
            ASSERT_EQ(write(fd, chunk, 2), 2);
            close(fd);
            shutdown(server, SHUT_RDWR); // no second connection to wait for
        }
    });
    EXPECT_EQ(read_n(*connection, 4), "ab");
    peer.join();
    close(server);
}

// A connection that opens and closes without a byte (a port probe) is no session: with once it
// ends nothing, and it never displaces the connection being read.
TEST(Input, SilentConnectionsAreIgnored) {
    std::vector<std::string> notes;
    std::string error;
    int port = 0;
    auto src = open_listener(
        {"127.0.0.1", 0}, [&](const std::string& s) { notes.push_back(s); }, error, &port, true);
    ASSERT_TRUE(src) << error;
    close(connect_to(port)); // before the real peer
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int a = connect_to(port);
    ASSERT_GE(a, 0);
    // This connection is newer than A, yet it must not replace it: only a connection that sends
    // something counts. It stays open past the final read, so that read would hang if the source
    // waited for it.
    int lurker = connect_to(port); // connected, silent, and never closed
    ASSERT_EQ(write(a, "first\r", 6), 6);
    EXPECT_EQ(read_n(*src, 6), "first\r");
    // Another probe, this time while A is in use. A's next bytes must still arrive, with no change
    // reported.
    close(connect_to(port)); // while the real peer talks
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(write(a, "second\r", 7), 7);
    EXPECT_EQ(read_n(*src, 7), "second\r");
    EXPECT_FALSE(src->connection_changed()) << "the same peer throughout";
    close(a);
    std::uint8_t byte;
    EXPECT_EQ(src->read(&byte, 1), 0u) << "the end of the talking peer ends the input";
    close(lurker);
    EXPECT_NE(std::find(notes.begin(), notes.end(), "a connection closed without sending anything"),
              notes.end());

    int server_port = 0;
    int server = serve_any_port(server_port);
    ASSERT_GE(server, 0);
    auto connection = open_connection(
        {"127.0.0.1", server_port}, [](const std::string&) {}, error, true);
    ASSERT_TRUE(connection) << error;
    std::thread peer([server] {
        // Even with once, a connection that brought no byte does not end the input. The source has
        // to connect a second time, and that session is then the whole input: 4 bytes asked for, 2
        // received.
        close(accept(server, nullptr, nullptr)); // a server that hangs up at once
        int fd = accept(server, nullptr, nullptr);
        if (fd < 0) return;
        ASSERT_EQ(write(fd, "ab", 2), 2);
        close(fd);
    });
    EXPECT_EQ(read_n(*connection, 4), "ab");
    EXPECT_EQ(connection->read(&byte, 1), 0u);
    peer.join();
    close(server);
}

TEST(Input, ListeningBeyondLoopbackIsWarnedAbout) {
    const struct {
        const char* host;
        bool warned;
    } cases[] = {
        {"127.0.0.1", false}, {"localhost", false}, {"127.0.0.2", false},
        {"::1", false},       {"0.0.0.0", true},    {"::", true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> notes;
        std::string error;
        auto src = open_listener(
            {c.host, 0}, [&](const std::string& s) { notes.push_back(s); }, error);
        if (!src) {
            std::printf("skipped %s: %s\n", c.host, error.c_str()); // no IPv6 here, say
            continue;
        }
        const bool warned = notes.size() == 1 && notes[0].rfind("warning: ", 0) == 0 &&
                            notes[0].find("open to the network") != std::string::npos;
        EXPECT_EQ(warned, c.warned) << c.host << ": " << ::testing::PrintToString(notes);
        // The check above does not notice a note with other wording: on a loopback host warned
        // would be false, as expected. Counting the notes catches it, since loopback must give
        // none at all.
        EXPECT_EQ(notes.size(), c.warned ? 1u : 0u) << c.host;
    }
}

TEST(Input, BadDevicesAndAddressesAreRefusedAtOnce) {
    std::string error;
    auto quiet = [](const std::string&) {};
    EXPECT_FALSE(open_serial("/nonexistent/ttyS9", 9600, quiet, error));
    EXPECT_NE(error.find("/nonexistent/ttyS9"), std::string::npos) << error;
    // /dev/null can be opened but is not a terminal, so this reaches a later check than the
    // missing path above.
    EXPECT_FALSE(open_serial("/dev/null", 9600, quiet, error));
    EXPECT_NE(error.find("not a serial device"), std::string::npos) << error;
    // The .invalid domain is reserved and never resolves. A name that cannot be found is refused
    // at once, unlike a peer that drops later, which is waited for.
    EXPECT_FALSE(open_listener({"no-such-host.invalid", 5555}, quiet, error));
    EXPECT_FALSE(open_connection({"no-such-host.invalid", 5555}, quiet, error));

    int port = 0;
    // Must stay alive until the next call, because it is what keeps the port in use.
    auto first = open_listener({"127.0.0.1", 0}, quiet, error, &port);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(open_listener({"127.0.0.1", port}, quiet, error)) << "port in use";
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
}

} // namespace
} // namespace vsynth

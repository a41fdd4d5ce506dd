#include "input.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace vsynth {

namespace {

// Sleeping between attempts keeps the retry loops from spinning when an accept, a connect or a
// reopening fails at once.
constexpr auto RETRY_PAUSE = std::chrono::milliseconds(500);

// Call this before any cleanup: a close() in between may overwrite errno.
std::string errno_text() {
    return std::strerror(errno);
}

// read() that survives signals; <0 on a real error.
ssize_t read_some(int fd, std::uint8_t* buf, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, buf, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Does not own the descriptor, so the caller closes it. An error ends the stream just as end of
// file does.
class FdSource : public ByteSource {
  public:
    explicit FdSource(int fd) : fd_(fd) {}
    std::size_t read(std::uint8_t* buf, std::size_t size) override {
        ssize_t n = read_some(fd_, buf, size);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

  private:
    int fd_;
};

// Only this machine can reach a socket bound to a loopback address.
bool is_loopback(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        return (ntohl(a.sin_addr.s_addr) >> 24) == 127;
    }
    if (addr.ss_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
        return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
    }
    return false;
}

// The caller frees the list with freeaddrinfo(). It may mix IPv4 and IPv6 addresses, so callers
// try them in turn; SOCK_STREAM keeps the same address from being listed once per socket type.
addrinfo* resolve(const HostPort& where, bool passive, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    addrinfo* list = nullptr;
    std::string port = std::to_string(where.port);
    int rc = getaddrinfo(where.host.c_str(), port.c_str(), &hints, &list);
    if (rc != 0) {
        error = "cannot resolve " + where.host + ": " + gai_strerror(rc);
        return nullptr;
    }
    return list;
}

// One connection is read at a time. A connection counts only once it has sent something: one
// that opens and closes in silence (a port scan, a probe) is forgotten, and cannot end a session
// or displace the connection being read. Another one that talks replaces the one being read,
// since that one is then most likely half-open (a DOSBox that was killed, or a cable pulled),
// and waiting for it to close would starve the newcomer; the bytes the old one had already
// delivered are read first.
class Listener : public ByteSource {
  public:
    Listener(int fd, Notify notify, bool once)
        : listen_fd_(fd), notify_(std::move(notify)), once_(once) {}
    ~Listener() override {
        if (client_ >= 0) ::close(client_);
        if (next_ >= 0) ::close(next_);
        for (int fd : silent_) ::close(fd);
        ::close(listen_fd_);
    }
    std::size_t read(std::uint8_t* buf, std::size_t size) override {
        for (;;) {
            if (ended_) return 0;
            if (next_ >= 0) {
                if (old_bytes_ > 0) {
                    ssize_t n = read_some(client_, buf, std::min(size, old_bytes_));
                    if (n > 0) {
                        old_bytes_ -= static_cast<std::size_t>(n);
                        return static_cast<std::size_t>(n);
                    }
                    old_bytes_ = 0;
                }
                switch_over();
                continue;
            }
            if (!wait_for_bytes()) continue;
            ssize_t n = read_some(client_, buf, size);
            if (n > 0) return static_cast<std::size_t>(n);
            closed();
        }
    }
    bool connection_changed() override {
        bool c = changed_;
        changed_ = false;
        return c;
    }

  private:
    // Connections that have sent nothing yet; beyond this many the oldest is let go.
    static constexpr std::size_t MAX_SILENT = 8;

    // The listening socket does not block, so a connection that was reset between poll() and
    // accept() cannot hold up the one being read; -1 when there is none.
    int take_connection() {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR &&
            errno != ECONNABORTED)
            std::this_thread::sleep_for(RETRY_PAUSE); // out of descriptors, say: do not spin
        return fd;
    }
    // Blocks until the connection being read has bytes or has closed (true), or a newer one
    // has started to talk (false, with next_ set and old_bytes_ the count the one being read
    // still holds).
    bool wait_for_bytes() {
        std::vector<pollfd> fds;
        fds.push_back({listen_fd_, POLLIN, 0});
        fds.push_back({client_, POLLIN, 0}); // ignored by poll() while client_ is -1
        for (int fd : silent_) fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) return false;
        if ((fds[0].revents & POLLIN) != 0) {
            int fd = take_connection();
            if (fd >= 0) {
                if (silent_.size() == MAX_SILENT) {
                    ::close(silent_.front());
                    silent_.erase(silent_.begin());
                }
                silent_.push_back(fd);
                notify_("connected");
            }
            return false;
        }
        // The first of them to talk is taken (oldest first, so that none is read out of turn),
        // and those that close in silence are forgotten.
        for (std::size_t i = 0; i < silent_.size(); ++i) {
            if (fds[2 + i].revents == 0) continue;
            char probe;
            ssize_t n = ::recv(silent_[i], &probe, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            const int fd = silent_[i];
            silent_.erase(silent_.begin() + static_cast<std::ptrdiff_t>(i));
            if (n <= 0) {
                ::close(fd);
                notify_("a connection closed without sending anything");
                return false;
            }
            if (client_ < 0) {
                client_ = fd;
                return false;
            }
            next_ = fd;
            int queued = 0;
            if (::ioctl(client_, FIONREAD, &queued) != 0 || queued < 0) queued = 0;
            old_bytes_ = static_cast<std::size_t>(queued);
            return false;
        }
        return client_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
    // The old connection has given all it had: the new one takes its place, unless the old one
    // had closed in the meantime, which is an ordinary end of it.
    void switch_over() {
        char probe;
        bool closed_before = ::recv(client_, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
        int next = next_;
        next_ = -1;
        if (closed_before) {
            closed();
            if (ended_) {
                ::close(next);
                return;
            }
            client_ = next;
            return;
        }
        ::close(client_);
        client_ = next;
        changed_ = true;
        notify_("a new connection replaces the one before");
    }
    // The connection being read has always sent something, so with once its end is the end.
    void closed() {
        ::close(client_);
        client_ = -1;
        changed_ = true;
        if (once_) {
            ended_ = true;
            notify_("connection closed");
            return;
        }
        notify_("connection closed, waiting for the next one");
    }

    int listen_fd_;
    int client_ = -1;           // the connection being read: it has sent bytes
    int next_ = -1;             // a newer one that talks and will replace client_
    std::size_t old_bytes_ = 0; // what client_ still holds for us before the switch
    std::vector<int> silent_;   // connected, nothing sent yet; oldest first
    Notify notify_;
    bool once_;
    bool ended_ = false;
    bool changed_ = false;
};

class Connection : public ByteSource {
  public:
    Connection(HostPort where, Notify notify, bool once)
        : where_(std::move(where)), notify_(std::move(notify)), once_(once) {}
    ~Connection() override {
        if (fd_ >= 0) ::close(fd_);
    }
    std::size_t read(std::uint8_t* buf, std::size_t size) override {
        for (;;) {
            if (ended_) return 0;
            if (fd_ < 0 && !connect_once()) {
                std::this_thread::sleep_for(RETRY_PAUSE);
                continue;
            }
            ssize_t n = read_some(fd_, buf, size);
            if (n > 0) {
                carried_ = true;
                return static_cast<std::size_t>(n);
            }
            ::close(fd_);
            fd_ = -1;
            if (!carried_) {
                // Nothing came: not the end of a session, whatever once says.
                notify_("connection closed without sending anything, reconnecting");
                std::this_thread::sleep_for(RETRY_PAUSE);
                continue;
            }
            carried_ = false;
            changed_ = true;
            if (once_) {
                ended_ = true;
                notify_("connection closed");
                return 0;
            }
            notify_("connection closed, reconnecting");
        }
    }
    bool connection_changed() override {
        bool c = changed_;
        changed_ = false;
        return c;
    }

  private:
    bool connect_once() {
        std::string error;
        addrinfo* list = resolve(where_, false, error);
        for (addrinfo* a = list; a != nullptr && fd_ < 0; a = a->ai_next) {
            int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) continue;
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
                fd_ = fd;
            } else {
                ::close(fd);
            }
        }
        if (list != nullptr) freeaddrinfo(list);
        if (fd_ >= 0) {
            notify_("connected");
            waiting_told_ = false;
        } else if (!waiting_told_) {
            notify_("waiting for " + where_.host + ":" + std::to_string(where_.port));
            waiting_told_ = true;
        }
        return fd_ >= 0;
    }
    HostPort where_;
    Notify notify_;
    int fd_ = -1;
    bool waiting_told_ = false;
    bool carried_ = false; // the connection has sent bytes
    bool once_;
    bool ended_ = false;
    bool changed_ = false;
};

// B0 marks an unsupported rate. Set on a line it would mean hang up, so rates are checked with
// valid_baud() before open_line() is called.
speed_t speed_of(int baud) {
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

int open_line(const std::string& device, int baud, std::string& error) {
    // O_NOCTTY keeps the line from becoming the controlling terminal, whose hang-up would signal
    // this process.
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + device + ": " + errno_text();
        return -1;
    }
    termios t{};
    // This also serves as the test for a terminal device, since it fails on an ordinary file.
    if (tcgetattr(fd, &t) != 0) {
        error = device + " is not a serial device: " + errno_text();
        ::close(fd);
        return -1;
    }
    cfmakeraw(&t);
    // Eight data bits, no parity, one stop bit, no hardware handshake. CLOCAL ignores the carrier
    // signal, so a cable without it still works.
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    // With software flow control the driver would take the bytes 0x11 and 0x13 out of the data.
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // A read blocks until at least one byte is there and has no timeout. SerialLine depends on
    // this: a read of 0 can then be taken for a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed_of(baud));
    cfsetospeed(&t, speed_of(baud));
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        error = "cannot configure " + device + ": " + errno_text();
        ::close(fd);
        return -1;
    }
    return fd;
}

// Owns fd. Its read() never reports an end: it keeps reopening the same device name at the same
// rate, without passing on why an attempt failed.
class SerialLine : public ByteSource {
  public:
    SerialLine(int fd, std::string device, int baud, Notify notify)
        : fd_(fd), device_(std::move(device)), baud_(baud), notify_(std::move(notify)) {}
    ~SerialLine() override {
        if (fd_ >= 0) ::close(fd_);
    }
    std::size_t read(std::uint8_t* buf, std::size_t size) override {
        for (;;) {
            if (fd_ < 0) {
                std::string error;
                fd_ = open_line(device_, baud_, error);
                if (fd_ < 0) {
                    std::this_thread::sleep_for(RETRY_PAUSE);
                    continue;
                }
                notify_("reopened " + device_);
            }
            ssize_t n = read_some(fd_, buf, size);
            if (n > 0) return static_cast<std::size_t>(n);
            // A USB adapter pulled out, or a hang-up: wait for the line to come back.
            ::close(fd_);
            fd_ = -1;
            changed_ = true;
            notify_(device_ + " went away, waiting for it");
        }
    }
    bool connection_changed() override {
        bool c = changed_;
        changed_ = false;
        return c;
    }

  private:
    int fd_;
    std::string device_;
    int baud_;
    Notify notify_;
    bool changed_ = false;
};

} // namespace

// Fills out only on success. "[::1]:4000" gives the host "::1", without its brackets, and the port
// 4000.
bool parse_host_port(const std::string& text, bool allow_zero, HostPort& out, std::string& error) {
    std::string host, port;
    if (!text.empty() && text[0] == '[') {
        std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            error = "expected [ADDRESS]:PORT, not '" + text + "'";
            return false;
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        // The last colon divides, so "::1:4000" also gives the host "::1".
        std::size_t colon = text.rfind(':');
        if (colon == std::string::npos) {
            error = "expected HOST:PORT, not '" + text + "'";
            return false;
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (host.empty()) {
        error = "no host in '" + text + "'";
        return false;
    }
    // Five digits at most make 99999 the largest value, so stoi() cannot overflow; signs and
    // blanks are refused as well.
    bool digits = !port.empty() && port.size() <= 5 &&
                  port.find_first_not_of("0123456789") == std::string::npos;
    int value = digits ? std::stoi(port) : -1;
    if (!digits || value > 65535 || (value == 0 && !allow_zero)) {
        error = "bad port '" + port + "' (1-65535)";
        return false;
    }
    out.host = host;
    out.port = value;
    return true;
}

bool valid_baud(int baud) {
    return speed_of(baud) != B0;
}

std::unique_ptr<ByteSource> open_fd_source(int fd) {
    return std::make_unique<FdSource>(fd);
}

std::unique_ptr<ByteSource> open_listener(const HostPort& where, Notify notify, std::string& error,
                                          int* bound_port, bool once) {
    addrinfo* list = resolve(where, true, error);
    if (list == nullptr) return nullptr;
    int fd = -1;
    std::string last = "no address";
    for (addrinfo* a = list; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            last = errno_text();
            continue;
        }
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 8) != 0) {
            last = errno_text();
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(list);
    if (fd < 0) {
        error = "cannot listen on " + where.host + ":" + std::to_string(where.port) + ": " + last;
        return nullptr;
    }
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = addr.ss_family == AF_INET6
                         ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                         : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    if (bound_port != nullptr) *bound_port = port;
    if (!is_loopback(addr))
        notify("warning: " + where.host + ":" + std::to_string(port) +
               " is open to the network: anyone who can reach this machine can make it speak "
               "(127.0.0.1 keeps it to this machine)");
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return std::make_unique<Listener>(fd, std::move(notify), once);
}

// Resolves the name only to report a bad one at once. Nothing is connected yet, so a peer that is
// not running is no error here.
std::unique_ptr<ByteSource> open_connection(const HostPort& where, Notify notify,
                                            std::string& error, bool once) {
    addrinfo* list = resolve(where, false, error);
    if (list == nullptr) return nullptr;
    freeaddrinfo(list);
    return std::make_unique<Connection>(where, std::move(notify), once);
}

// The device must be present now; only later losses are waited out.
std::unique_ptr<ByteSource> open_serial(const std::string& device, int baud, Notify notify,
                                        std::string& error) {
    if (!valid_baud(baud)) {
        error = "unsupported baud rate " + std::to_string(baud);
        return nullptr;
    }
    int fd = open_line(device, baud, error);
    if (fd < 0) return nullptr;
    return std::make_unique<SerialLine>(fd, device, baud, std::move(notify));
}

} // namespace vsynth

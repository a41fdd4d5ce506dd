// Where the synthesizer's bytes come from: standard input, a TCP listener (DOSBox's nullmodem
// serial port connects to it), a TCP connection, or a serial line. The network and serial sources
// outlive their peer: a dropped connection is waited for again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vsynth {

struct HostPort {
    std::string host;
    int port = 0;
};

// "HOST:PORT" or "[IPv6]:PORT". False and a message in error when malformed; port 0 only when
// allow_zero (a listener on any free port).
bool parse_host_port(const std::string& text, bool allow_zero, HostPort& out, std::string& error);

// The baud rates a serial line accepts.
bool valid_baud(int baud);

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Blocks for at least one byte; 0 only at the end of an input that cannot come back.
    virtual std::size_t read(std::uint8_t* buf, std::size_t size) = 0;
    // True once after a connection or a serial device has ended: the bytes read next come from
    // another peer, which must not inherit the old one's half-sent phrase or command.
    virtual bool connection_changed() { return false; }
};

// Notes such as "connection closed, waiting" go here (standard error in the program).
using Notify = std::function<void(const std::string&)>;

std::unique_ptr<ByteSource> open_fd_source(int fd);
// Binds at once, so that a bad address or a port in use is reported before anything waits.
// A new connection replaces the one being read. With once, the input ends when the connection
// being read closes (DOSBox was closed).
std::unique_ptr<ByteSource> open_listener(const HostPort& where, Notify notify, std::string& error,
                                          int* bound_port = nullptr, bool once = false);
// Resolves at once; connects lazily, retrying until the peer is there. With once, the input
// ends when the first connection that was made closes.
std::unique_ptr<ByteSource> open_connection(const HostPort& where, Notify notify,
                                            std::string& error, bool once = false);
// Opens and configures the line at once (raw, 8N1, no flow control).
std::unique_ptr<ByteSource> open_serial(const std::string& device, int baud, Notify notify,
                                        std::string& error);

} // namespace vsynth

// vestrel-synth: speaks the byte stream a screen reader sends to a serial speech synthesizer.
#include "espeak_backend.h"
#include "input.h"
#include "options.h"
#include "protocol.h"
#include "session.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace vsynth;

namespace {

// Returns 2, the exit status the usage text gives for a bad option, device or port, so that main
// can report and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "vestrel-synth: %s\n", message.c_str());
    return 2;
}

void note(const std::string& message) {
    std::fprintf(stderr, "vestrel-synth: %s\n", message.c_str());
}

// Speech that cannot be kept ends the run (on the engine's thread): the transcript lines are
// already out, each flushed as it was written.
[[noreturn]] void output_failed(const std::string& message) {
    note(message);
    std::fflush(stdout);
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    std::string error;
    if (!parse_options(std::vector<std::string>(argv + 1, argv + argc), opt, error)) {
        std::fprintf(stderr, "vestrel-synth: %s\nTry 'vestrel-synth --help'.\n", error.c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit makes a WAV write fail with an error that is reported, not a kill.
    std::signal(SIGXFSZ, SIG_IGN);

    std::unique_ptr<ByteSource> source;
    switch (opt.input) {
    case Options::Input::standard_input: source = open_fd_source(STDIN_FILENO); break;
    case Options::Input::listen: {
        int port = 0;
        source = open_listener(opt.address, note, error, &port, opt.once);
        if (source) note("listening on " + opt.address.host + ":" + std::to_string(port));
        break;
    }
    case Options::Input::connect:
        source = open_connection(opt.address, note, error, opt.once);
        break;
    case Options::Input::serial: source = open_serial(opt.device, opt.baud, note, error); break;
    }
    if (!source) return fail(error);

    std::unique_ptr<EspeakBackend> engine;
    if (opt.sound || !opt.wav_dir.empty()) {
        EspeakConfig config;
        config.sound = opt.sound;
        config.wav_dir = opt.wav_dir;
        config.wav_limit_bytes = opt.wav_limit_mb << 20;
        config.notify = note;
        config.fail = output_failed;
        engine = EspeakBackend::create(config, error);
        if (!engine) return fail(error);
    }

    ProtocolParser parser;
    Session session(opt.text ? stdout : nullptr, engine.get());
    std::vector<Event> events;
    std::uint8_t buf[4096];
    while (std::size_t n = source->read(buf, sizeof buf)) {
        events.clear();
        if (source->connection_changed()) parser.drop_pending(events);
        parser.feed(std::string_view(reinterpret_cast<const char*>(buf), n), events);
        session.handle(events);
    }
    events.clear();
    parser.finish(events);
    session.handle(events);
    if (engine) engine->wait_idle();
    return 0;
}

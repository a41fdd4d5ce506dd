/*
 * Turns the argument list into one Options value in a single left-to-right pass, then checks the
 * rules that tie options together. Each branch pulls its value through a shared helper that may
 * move the loop index forward. The first problem ends the parse with a message in error, which
 * main prints before exiting with status 2.
 */
#include "options.h"

namespace vsynth {

// The defaults and ranges quoted here are plain text, not taken from the parser, so a changed
// limit or baud list has to be edited in both places.
const char* usage_text() {
    return "Usage: vestrel-synth [INPUT] [OUTPUTS]\n"
           "A software speech synthesizer for the byte stream of a DoubleTalk LT style serial\n"
           "synthesizer, speaking through espeak-ng.\n"
           "\n"
           "Input (standard input when none is given):\n"
           "  --listen HOST:PORT   accept TCP connections (DOSBox: serial1=nullmodem\n"
           "                       server:HOST port:PORT); a dropped one is waited for again\n"
           "  --connect HOST:PORT  connect to a TCP server, and again when it drops\n"
           "  --serial DEVICE      read a serial line, raw 8N1 without flow control\n"
           "  --baud N             its speed (default 9600)\n"
           "  --once               with --listen or --connect: end when the connection\n"
           "                       closes, after speaking what it brought (one that closes\n"
           "                       without sending anything is ignored)\n"
           "\n"
           "Outputs (any combination; the sound device when none is given):\n"
           "  --sound              play through the sound device\n"
           "  --wav DIR            one WAV file per utterance, DIR/phrase-0001.wav, ...,\n"
           "                       as it plays (a stop ends its file there)\n"
           "  --wav-limit MB       stop writing WAV files once they hold MB megabytes in all\n"
           "                       (default 256)\n"
           "  --text               print 'say: TEXT' per phrase, 'set: rate N' etc. per\n"
           "                       command, 'stop' per stop byte, on standard output\n"
           "\n"
           "  --help               show this text\n"
           "\n"
           "Protocol: printable bytes accumulate; 0Dh (or 00h) speaks them as one phrase; 18h\n"
           "stops at once and drops what is pending; 01h [+|-]digits letter sets s rate 0-9,\n"
           "p pitch 0-99, v volume 0-9, o voice 0-7, x tone 0-2 (b, f accepted), in either\n"
           "case; 01h @ restores the defaults. A new connection replaces the one before.\n"
           "Phrases that arrive while speech plays are joined into one utterance.\n"
           "Exit status: 0 at the end of the input, 1 when a WAV file cannot be written,\n"
           "2 for a bad option, device or port.\n";
}

namespace {

// The index is a reference because a separate value uses up an argument: for "--baud 9600" the
// increment here lands on 9600, and the caller's loop then steps past it. An inline value leaves
// the index alone.
bool take_value(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                std::string& inline_value, bool has_inline, std::string& value,
                std::string& error) {
    if (has_inline) {
        value = inline_value;
    } else if (i + 1 < args.size()) {
        value = args[++i];
    } else {
        error = "option " + name + " needs a value";
        return false;
    }
    // Refuses "--wav=" as well as an empty separate argument. Later code relies on this: an empty
    // wav_dir means no --wav, and std::stoi throws on an empty string, which the digit tests would
    // let through.
    if (value.empty()) {
        error = "option " + name + " needs a value";
        return false;
    }
    return true;
}

} // namespace

bool parse_options(const std::vector<std::string>& args, Options& out, std::string& error) {
    out = Options();
    bool input_given = false, baud_given = false, wav_limit_given = false;
    // Tracks the options seen, not their values, so giving --listen twice is refused just like
    // mixing it with --serial.
    auto set_input = [&](Options::Input in, const std::string& name) {
        if (input_given) {
            error = "only one input may be given (" + name + " is a second one)";
            return false;
        }
        input_given = true;
        out.input = in;
        return true;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], inline_value;
        bool has_inline = false;
        std::size_t eq = name.find('=');
        // Splits at the first '=' only: "--wav=a=b" gives the name --wav and the value "a=b".
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name = name.substr(0, eq);
            has_inline = true;
        }
        std::string value;
        // Runs only when a branch calls it, so a switch such as --text never swallows the argument
        // after it.
        auto needs = [&] {
            return take_value(args, i, name, inline_value, has_inline, value, error);
        };
        auto no_value = [&] {
            if (has_inline) error = "option " + name + " takes no value";
            return !has_inline;
        };
        if (name == "--help" || name == "-h") {
            if (!no_value()) return false;
            // Parsing goes on, so a bad argument after --help still fails and main reports it
            // instead of the usage text.
            out.help = true;
        } else if (name == "--listen" || name == "--connect") {
            bool listen = name == "--listen";
            // Port 0 passes for --listen alone, where the system picks a free port that main then
            // reports.
            if (!needs() ||
                !set_input(listen ? Options::Input::listen : Options::Input::connect, name) ||
                !parse_host_port(value, listen, out.address, error))
                return false;
        } else if (name == "--serial") {
            if (!needs() || !set_input(Options::Input::serial, name)) return false;
            out.device = value;
        } else if (name == "--baud") {
            if (!needs()) return false;
            // The length cap comes before std::stoi, which throws on overflow; six digits reach
            // 999999 at most. Signs and spaces fail the digit test.
            bool digits =
                value.size() <= 6 && value.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || !valid_baud(std::stoi(value))) {
                error = "unsupported baud rate '" + value +
                        "' (300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200)";
                return false;
            }
            out.baud = std::stoi(value);
            baud_given = true;
        } else if (name == "--once") {
            if (!no_value()) return false;
            out.once = true;
        } else if (name == "--wav") {
            if (!needs()) return false;
            out.wav_dir = value;
        } else if (name == "--wav-limit") {
            if (!needs()) return false;
            // Seven digits allow up to 9999999. main shifts the number left by 20 to get bytes, so
            // 1 becomes 1048576.
            bool digits =
                value.size() <= 7 && value.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoul(value) == 0) {
                error = "bad --wav-limit '" + value + "' (megabytes, 1 or more)";
                return false;
            }
            out.wav_limit_mb = std::stoul(value);
            wav_limit_given = true;
        } else if (name == "--text") {
            if (!no_value()) return false;
            out.text = true;
        } else if (name == "--sound") {
            if (!no_value()) return false;
            out.sound = true;
        } else if (name.rfind("-", 0) == 0) {
            error = "unknown option '" + args[i] + "'";
            return false;
        } else {
            error = "unexpected argument '" + args[i] + "'";
            return false;
        }
    }
    // Checked after the loop so that --baud may come before --serial.
    if (baud_given && out.input != Options::Input::serial) {
        error = "--baud needs --serial";
        return false;
    }
    if (wav_limit_given && out.wav_dir.empty()) {
        error = "--wav-limit needs --wav";
        return false;
    }
    // The standard input and serial sources are opened without a once setting, so it would have no
    // effect there.
    if (out.once && out.input != Options::Input::listen && out.input != Options::Input::connect) {
        error = "--once needs --listen or --connect";
        return false;
    }
    // Sound is only the fallback: --text alone leaves it off, and main then creates no speech
    // engine.
    if (!out.sound && !out.text && out.wav_dir.empty()) out.sound = true;
    return true;
}

} // namespace vsynth

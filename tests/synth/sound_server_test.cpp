// vestrel-synth --sound through a real sound server: a private PulseAudio daemon with a null
// sink, started and stopped here in a runtime folder of its own, and parec recording the sink's
// monitor. Speech must be heard, and a stop must silence it, in the middle of a phrase and when
// only the device still holds the end of one.
#include "sound.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace vsynth {
namespace {

using namespace std::chrono_literals;

constexpr int RATE = 22050;    // espeak-ng's rate; the sink and the recording use it too
constexpr int AUDIBLE = 300;   // a sample above this is speech, below it silence
constexpr double GOAL_MS = 10; // 18h to silence, vestrel-synth's part
// What the recording shows beyond vestrel-synth's part: the null sink renders ahead of playing,
// and a flush takes back most of that but not the step being rendered (up to 20 ms measured
// here, whatever the buffer), and parec's 5 ms fragment may be on its way when the stop is sent.
constexpr double SERVER_MS = 30;

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
        std::size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(at, end - at) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return {};
}

// A program started in the background; stopped and reaped when the object goes.
class Child {
  public:
    // With pipe_in, its standard input is ours to write; with pipe_out, its standard output
    // ours to read. Standard error goes to log (or nowhere).
    Child(const std::string& program, const std::vector<std::string>& args,
          const std::vector<std::string>& extra_env, bool pipe_in, bool pipe_out,
          const std::string& log = "/dev/null") {
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        if ((pipe_in && pipe(in) != 0) || (pipe_out && pipe(out) != 0)) return;
        pid_ = fork();
        if (pid_ == 0) {
            int null = open("/dev/null", O_RDWR);
            int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(pipe_in ? in[0] : null, 0);
            dup2(pipe_out ? out[1] : null, 1);
            dup2(err >= 0 ? err : null, 2);
            for (int fd = 3; fd < 1024; ++fd) close(fd);
            for (const std::string& e : extra_env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        if (pipe_in) {
            close(in[0]);
            in_ = in[1];
        }
        if (pipe_out) {
            close(out[1]);
            out_ = out[0];
        }
    }
    ~Child() {
        if (in_ >= 0) close(in_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) close(out_);
    }
    bool running() const {
        int status;
        return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
    }
    bool send(const std::string& bytes) const {
        return in_ >= 0 &&
               write(in_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    int out() const { return out_; }

  private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
};

// The sink's monitor as parec delivers it, gathered on a thread of its own.
class Recording {
  public:
    explicit Recording(std::unique_ptr<Child> parec)
        : parec_(std::move(parec)), fd_(parec_->out()), thread_([this] { gather(); }) {}
    ~Recording() {
        parec_.reset(); // its output ends, and with it the thread
        thread_.join();
    }
    std::size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return samples_.size();
    }
    // The first audible sample at or after from, waiting up to timeout for it.
    std::optional<std::size_t> first_audible(std::size_t from,
                                             std::chrono::milliseconds timeout) const {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (std::size_t i = from; i < samples_.size(); ++i)
                    if (std::abs(samples_[i]) > AUDIBLE) return i;
            }
            std::this_thread::sleep_for(1ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }
    // The last audible sample in [from, to), if any.
    std::optional<std::size_t> last_audible(std::size_t from, std::size_t to) const {
        std::lock_guard<std::mutex> lock(mutex_);
        to = std::min(to, samples_.size());
        for (std::size_t i = to; i > from; --i)
            if (std::abs(samples_[i - 1]) > AUDIBLE) return i - 1;
        return std::nullopt;
    }
    int peak(std::size_t from, std::size_t to) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int p = 0;
        for (std::size_t i = from; i < std::min(to, samples_.size()); ++i)
            p = std::max(p, std::abs(static_cast<int>(samples_[i])));
        return p;
    }

  private:
    void gather() {
        std::int16_t buf[512];
        std::size_t carry = 0; // a byte of a sample split between two reads
        unsigned char* bytes = reinterpret_cast<unsigned char*>(buf);
        for (ssize_t n; (n = read(fd_, bytes + carry, sizeof buf - carry)) > 0;) {
            std::size_t have = carry + static_cast<std::size_t>(n);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                samples_.insert(samples_.end(), buf, buf + have / 2);
            }
            carry = have % 2;
            if (carry != 0) bytes[0] = bytes[have - 1];
        }
    }
    std::unique_ptr<Child> parec_;
    int fd_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> samples_;
    std::thread thread_;
};

double ms(std::size_t samples) {
    return 1000.0 * static_cast<double>(samples) / RATE;
}

// A private daemon: its own runtime folder and home, a null sink, no configuration files.
class SoundServer {
  public:
    SoundServer() {
        pulseaudio_ = find_program("pulseaudio");
        parec_ = find_program("parec");
        pactl_ = find_program("pactl");
        if (pulseaudio_.empty() || parec_.empty() || pactl_.empty()) {
            why_not_ = "pulseaudio and pulseaudio-utils are not installed";
            return;
        }
        for (const char* sub : {"/run", "/home"}) mkdir((dir_.path() + sub).c_str(), 0700);
        env_ = {"XDG_RUNTIME_DIR=" + dir_.path() + "/run", "HOME=" + dir_.path() + "/home",
                "PULSE_SERVER=unix:" + dir_.path() + "/run/pulse/native"};
        daemon_ = std::make_unique<Child>(
            pulseaudio_,
            std::vector<std::string>{
                "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                "module-null-sink sink_name=S rate=" + std::to_string(RATE) + " channels=1", "-L",
                "module-native-protocol-unix"},
            env_, false, false, log());
        for (int i = 0; i < 100 && daemon_->running(); ++i) {
            if (pactl({"info"})) return;
            std::this_thread::sleep_for(100ms);
        }
        why_not_ = "the PulseAudio daemon did not start: " + test::read_file(log());
        daemon_.reset();
    }
    ~SoundServer() {
        daemon_.reset();
        std::remove(log().c_str());
        std::system(("rm -rf '" + dir_.path() + "/run' '" + dir_.path() + "/home'").c_str());
    }
    const std::string& why_not() const { return why_not_; }
    const std::vector<std::string>& env() const { return env_; }
    const std::string& parec() const { return parec_; }
    // Runs pactl against this daemon; its output in out.
    bool pactl(const std::vector<std::string>& args, std::string* out = nullptr) const {
        Child c(pactl_, args, env_, false, true);
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = read(c.out(), buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<std::size_t>(n));
        while (c.running()) std::this_thread::sleep_for(5ms);
        if (out != nullptr) *out = text;
        return !text.empty();
    }

  private:
    std::string log() const { return dir_.path() + "/daemon.log"; }
    test::TempDir dir_;
    std::string pulseaudio_, parec_, pactl_, why_not_;
    std::vector<std::string> env_;
    std::unique_ptr<Child> daemon_;
};

// Plays text, and sends 18h stop_after into what is heard of it. The milliseconds of speech the
// recording holds after the moment of the stop; nullopt when the stop fell into a pause between
// words (it would then prove nothing).
std::optional<double> heard_after_stop(const Child& synth, const Recording& rec,
                                       const std::string& text,
                                       std::chrono::milliseconds stop_after) {
    const std::size_t start = rec.size();
    EXPECT_TRUE(synth.send(text + "\r"));
    std::optional<std::size_t> onset = rec.first_audible(start, 5000ms);
    EXPECT_TRUE(onset) << "nothing heard of: " << text;
    if (!onset) return std::nullopt;
    std::this_thread::sleep_for(stop_after);
    const std::size_t at_stop = rec.size();
    EXPECT_TRUE(synth.send("\x18"));
    std::this_thread::sleep_for(700ms);
    std::optional<std::size_t> before = rec.last_audible(start, at_stop);
    if (!before || ms(at_stop - *before) > 20) return std::nullopt;
    std::optional<std::size_t> last = rec.last_audible(at_stop, rec.size());
    return last ? ms(*last + 1 - at_stop) : 0.0;
}

TEST(SoundServer, SpeechIsHeardAndAStopSilencesIt) {
    if (!SoundDevice::available()) GTEST_SKIP() << "built without pcaudiolib";
    SoundServer server;
    if (!server.why_not().empty()) GTEST_SKIP() << server.why_not();
    Recording rec(std::make_unique<Child>(
        server.parec(),
        std::vector<std::string>{"-d", "S.monitor", "--raw", "--format=s16le",
                                 "--rate=" + std::to_string(RATE), "--channels=1",
                                 "--latency-msec=5"},
        server.env(), false, true));
    std::vector<std::string> synth_env = server.env();
    Child synth(VSYNTH_PROGRAM, {"--sound"}, synth_env, true, false);

    // Heard: loud enough and as long as the words take.
    const std::size_t start = rec.size();
    ASSERT_TRUE(synth.send("Vestrel installed\r"));
    std::optional<std::size_t> onset = rec.first_audible(start, 10000ms);
    ASSERT_TRUE(onset) << "vestrel-synth --sound was not heard";
    std::this_thread::sleep_for(1500ms);
    std::optional<std::size_t> end = rec.last_audible(*onset, rec.size());
    ASSERT_TRUE(end);
    EXPECT_GT(ms(*end - *onset), 400) << "the whole phrase is heard";
    EXPECT_GT(rec.peak(*onset, *end), 3000);

    // Three stops a case that fall on speech. Their median must be within the limit; one run
    // that a busy machine delays may take up to twice that.
    const double limit = GOAL_MS + SERVER_MS;
    auto check = [&](const char* what, const Child& player, const std::string& text, int first_ms,
                     int step_ms) {
        std::vector<double> heard;
        for (int run = 0; run < 8 && heard.size() < 3; ++run) {
            std::optional<double> after = heard_after_stop(
                player, rec, text, std::chrono::milliseconds(first_ms + step_ms * run));
            if (!after) continue;
            heard.push_back(*after);
            std::printf("%s: %.1f ms heard after the stop\n", what, *after);
        }
        ASSERT_FALSE(heard.empty()) << what << ": no stop fell on speech";
        std::sort(heard.begin(), heard.end());
        EXPECT_LE(heard[heard.size() / 2], limit) << what;
        EXPECT_LE(heard.back(), 2 * limit) << what;
    };
    check("stop in the middle of a phrase", synth,
          "The quick brown fox jumps over the lazy dog, again and again.", 300, 17);

    // A device that holds a quarter of a second: a short phrase is all in it, its synthesis
    // long over, when the stop comes.
    synth_env.push_back("PULSE_LATENCY_MSEC=250");
    Child buffered(VSYNTH_PROGRAM, {"--sound"}, synth_env, true, false);
    check("stop while the device plays the end of a phrase", buffered, "hello", 80, 9);
}

} // namespace
} // namespace vsynth

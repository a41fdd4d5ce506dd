// Small helpers shared by the vestrel-synth tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vsynth::test {

// A fresh folder under /tmp, removed with its files when the object goes.
class TempDir {
  public:
    TempDir() {
        char name[] = "/tmp/vsynth-test-XXXXXX";
        const char* made = mkdtemp(name);
        path_ = made != nullptr ? made : "";
    }
    ~TempDir() {
        if (path_.empty()) return;
        std::vector<std::string> files = list();
        for (const std::string& f : files) std::remove((path_ + "/" + f).c_str());
        std::remove(path_.c_str());
    }
    const std::string& path() const { return path_; }
    std::vector<std::string> list() const; // file names, sorted

  private:
    std::string path_;
};

std::string read_file(const std::string& path);

struct RunResult {
    int exit_code = -1;
    std::string out, err;
    long max_rss_kb = 0; // the program's peak resident size
};
// Runs a program directly (no shell) with the given standard input; kills it after timeout_s.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, int timeout_s = 30);

} // namespace vsynth::test

// Shared pieces of the host tests: a temporary folder as the simulated current
// directory, and a fresh simulated PC with one loaded copy of the program.
#pragma once
#include "platform/resident.h"
#include "platform/sim/sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <dirent.h>
#include <string>
#include <vector>

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/vestrel-test-XXXXXX";
        const char* p = mkdtemp(tmpl);
        path = p ? p : "/tmp";
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
    }
    // The folder's entries, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    out.push_back(e->d_name);
            closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// A fresh machine on `dir` with one copy loaded and running (its start-up not run).
inline uint16_t fresh_copy(const std::string& dir = ".") {
    sim::Config cfg;
    cfg.dir = dir;
    sim::reset(cfg);
    return sim::load_program();
}

// Carries parser events to the outputs: the text transcript and the speech backend.
#pragma once

#include "backend.h"
#include "protocol.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vsynth {

class Session {
  public:
    // Either output may be absent.
    Session(std::FILE* transcript, SpeechBackend* backend)
        : transcript_(transcript), backend_(backend) {}

    void handle(const Event& e);
    void handle(const std::vector<Event>& events) {
        for (const Event& e : events) handle(e);
    }

  private:
    void print(const std::string& line);
    void apply(Setting s, int value);
    std::vector<std::string> dropped_;
    std::FILE* transcript_;
    SpeechBackend* backend_;
};

} // namespace vsynth

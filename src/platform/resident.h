// All mutable state of one copy of the program, in one record. It lives in the
// program's data segment so that every far address formed from it is real, and a
// second copy of the program is a second, independent record at its own segment.
#pragma once
#include "platform/seam.h"
#include "platform/platform_state.h"
#include "startup/startup_state.h"
#include "hooks/hooks_state.h"
#include "speech/speech_state.h"
#include "screen/screen_state.h"
#include "settings/settings_state.h"
#include "commands/commands_state.h"

struct Resident {
    PlatformState platform;
    StartupState startup;
    HooksState hooks;
    SpeechState speech;
    ScreenState screen;
    SettingsState settings;
    CommandsState commands;
};

// vr() names the record of the copy that is running; target.h comes from the
// platform folder the build selects (seam.h names it as the seam's one header part).
#include "target.h"

// The parts of the record most modules work on.
inline CommandsState& commands_state() {
    return vr().commands;
}
inline ReaderSettings& reader_settings() {
    return vr().settings.rs;
}
inline ScreenPos& review_pos() {
    return vr().screen.review;
}

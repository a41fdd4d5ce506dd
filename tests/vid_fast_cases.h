// The video-services entry's rule, case by case: a call other than a character write
// goes straight to the BIOS (a mode set that clears the screen noted first); while the
// fast flag allows, a write goes to the BIOS from the entry, the review position follows
// the cursor and the typed key is forgotten, and only a write that leaves the cursor in
// column 0 still enters the handler, marked for the handler's level; without the flag a
// write enters the handler untouched. The unit tests run the rule's C++
// (video_mode_set, video_call_path, video_fast_written) on these cases, HOOKTEST runs
// the assembly's (vid_entry) on the same ones.
#pragma once
#include "commands/event_hooks.h"

#include <stdint.h>

struct VidFastCase {
    const char* what;
    uint16_t ax;              // the call as the program makes it
    uint8_t fast = 1;         // the fast flag the C++ side keeps
    uint16_t cursor = 0x0305; // page 0's cursor as the BIOS leaves it (row high)
    uint16_t nesting = 0;     // the hook's level when the call comes
    VideoPath path;
    bool follow_up = false; // a fast write that still enters the handler
    bool blank = false;     // the screen watch takes the screen as blank
};

inline constexpr VidFastCase VID_FAST_CASES[] = {
    {.what = "teletype write", .ax = 0x0E41, .path = VIDEO_FAST_WRITE},
    {.what = "character and attribute", .ax = 0x0941, .path = VIDEO_FAST_WRITE},
    {.what = "character only", .ax = 0x0A41, .path = VIDEO_FAST_WRITE},
    {.what = "a write that ends the last row",
     .ax = 0x0E41,
     .cursor = 0x1850,
     .path = VIDEO_FAST_WRITE},
    {.what = "a line feed to column 0",
     .ax = 0x0E0A,
     .cursor = 0x0400,
     .path = VIDEO_FAST_WRITE,
     .follow_up = true},
    {.what = "column 0 in a nested call",
     .ax = 0x0A0D,
     .cursor = 0x0000,
     .nesting = 2,
     .path = VIDEO_FAST_WRITE,
     .follow_up = true},
    {.what = "teletype, no fast flag", .ax = 0x0E41, .fast = 0, .path = VIDEO_HANDLER},
    {.what = "character and attribute, no fast flag",
     .ax = 0x0941,
     .fast = 0,
     .path = VIDEO_HANDLER},
    {.what = "column 0, no fast flag",
     .ax = 0x0A0D,
     .fast = 0,
     .cursor = 0x0400,
     .path = VIDEO_HANDLER},
    {.what = "a mode set that clears", .ax = 0x0003, .fast = 0, .path = VIDEO_PASS, .blank = true},
    {.what = "a mode set that clears, fast flag", .ax = 0x0007, .path = VIDEO_PASS, .blank = true},
    {.what = "a mode set that keeps the screen", .ax = 0x0083, .path = VIDEO_PASS},
    {.what = "set the cursor", .ax = 0x0200, .cursor = 0x0400, .path = VIDEO_PASS},
    {.what = "read a character", .ax = 0x0800, .fast = 0, .path = VIDEO_PASS},
    {.what = "write a string", .ax = 0x1300, .path = VIDEO_PASS},
    {.what = "mode number in AL, not a mode set", .ax = 0x0F03, .path = VIDEO_PASS},
    {.what = "VESA", .ax = 0x4F02, .fast = 0, .path = VIDEO_PASS},
};

// The keyboard-interrupt, timer, DOS-idle and video-services hooks, and deferred work.
#pragma once
#include "hooks/hook_framework.h"

struct Resident;

void key_irq_handler(HookRegs* frame, HookBlock* block);
void tick_handler(HookRegs* frame, HookBlock* block);
void idle_handler(HookRegs* frame, HookBlock* block);
void video_service_handler(HookRegs* frame, HookBlock* block);

// How the video services' own entry (vid_entry in dispatch.S) takes a call, before any
// stack switch: only the character writes concern the hook; while nothing but the
// review position, the end of a phrase at column 0 and the typed key's reset follow from
// them (the screen echo off, the hook live and not busy), a write goes to the BIOS from
// the entry itself, and the handler runs only for a write that leaves the cursor in
// column 0.
enum VideoPath : uint8_t { VIDEO_PASS, VIDEO_FAST_WRITE, VIDEO_HANDLER };
VideoPath video_call_path(const Resident& r, uint8_t fn);
// What the entry does after a fast write, given page 0's cursor as the BIOS left it
// (row high, column low): the review position goes there and the typed key is
// forgotten. True when the handler must still run (the cursor in column 0), marked for
// the handler's level (block nesting + 1) so that it does not write the character a
// second time.
bool video_fast_written(Resident& r, uint16_t cursor, uint16_t nesting);
// Recomputes whether writes may take the fast path; called wherever what it depends on
// changes (start-up going live or not, the screen echo setting, the hook's busy flag).
void video_fast_refresh(Resident& r);
// What the entry does first with every call (AX as the program gave it): a mode set that
// clears the screen (AH 00h, AL bit 7 clear) makes the screen watch take the new screen
// as blank, so that what the program writes on it is new.
void video_mode_set(Resident& r, uint16_t ax);

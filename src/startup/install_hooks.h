// The five hooks as installation takes them: vector, identification text, entry and
// handler, in installation order. The build's stack budget reads the handlers from the
// linked program (platform/dos/facts/build_symbols.cpp).
#pragma once
#include "commands/event_hooks.h"
#include "commands/kbd_hook.h"
#include "hooks/hook_framework.h"
#include "hooks/hooks_state.h"

// The keyboard and video services enter through entries of their own, which pass the
// calls that need nothing of the hook straight on; the rest enter the dispatcher.
enum HookEntry : uint8_t { ENTRY_DISPATCH, ENTRY_KBD, ENTRY_VIDEO };

struct InstallHook {
    uint8_t vector;
    char ident[HOOK_IDENT_SIZE];
    HookEntry entry;
    HookHandler handler;
};

// In installation order, indexed by HookId.
inline constexpr InstallHook INSTALL_HOOKS[HOOK_COUNT] = {
    {.vector = 0x09,
     .ident = "QZ.VORAN.00 KEY",
     .entry = ENTRY_DISPATCH,
     .handler = key_irq_handler},
    {.vector = 0x08, .ident = "QZ.VORAN.00TICK", .entry = ENTRY_DISPATCH, .handler = tick_handler},
    {.vector = 0x28, .ident = "QZ.VORAN.00IDLE", .entry = ENTRY_DISPATCH, .handler = idle_handler},
    {.vector = 0x16,
     .ident = "QZ.VORAN.00 KBD",
     .entry = ENTRY_KBD,
     .handler = kbd_service_handler},
    {.vector = 0x10,
     .ident = "QZ.VORAN.00 VID",
     .entry = ENTRY_VIDEO,
     .handler = video_service_handler},
};
static_assert(INSTALL_HOOKS[KEY_HOOK].vector == 0x09 && INSTALL_HOOKS[TICK_HOOK].vector == 0x08 &&
                  INSTALL_HOOKS[IDLE_HOOK].vector == 0x28 &&
                  INSTALL_HOOKS[KBD_HOOK].vector == 0x16 && INSTALL_HOOKS[VID_HOOK].vector == 0x10,
              "hooks in installation order");

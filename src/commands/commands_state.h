// The commands' part of the Resident record: reading mode's flags and the transient state
// of the keyboard hook and the other hooks.
#pragma once
#include <stdint.h>

struct CommandsState {
    uint16_t reading_active = 0;
    uint16_t reading_request = 0;
    // keyboard-services hook
    uint16_t kbd_hook_busy = 0;
    uint16_t swallow_key = 0;
    uint16_t remove_swallowed = 0;
    uint16_t key_passed = 0;
    uint16_t last_hot_key = 0;
    uint16_t last_typed = 0;
    uint16_t poll_count = 0;
    // the call being served is one of the enhanced functions (10h, 11h)
    uint16_t kbd_enhanced = 0;
    // Alt+J was the hot key: reading mode follows once hot_key has returned
    uint16_t hot_key_reading = 0;
    // the other hooks
    uint16_t lock_flags_seen = 0;
    uint16_t key_hook_busy = 0;
    uint16_t tick_hook_busy = 0;
    uint16_t idle_hook_busy = 0;
    uint16_t video_hook_busy = 0;
    // The video services' entry passes writes to the BIOS itself (video_fast_refresh),
    // and marks with the handler's level a write it has passed that the handler must
    // still follow up.
    uint8_t video_fast_writes = 0;
    uint16_t video_written = 0;
    uint16_t deferred_busy = 0;
    // The screen echo behind a full transmit buffer: it drops the rest of each line
    // (echo_skip) until a line starts with room again, and says that lines went unheard
    // (echo_skipped) unless a cut-off came between. echo_word: where the bytes of the
    // word it is speaking begin, while echo_open, and the word's first cell; echo_end:
    // where its last bytes ended, so that speech queued behind them closes the word.
    // echo_row: the cursor's row after the last write the handler saw.
    uint8_t echo_skip = 0, echo_skipped = 0, echo_open = 0, echo_cuts = 0;
    uint8_t echo_word_row = 0, echo_word_col = 0, echo_row = 0;
    uint16_t echo_word = 0, echo_end = 0;
    // Resident landing places for far copies: the BIOS keyboard buffer (head, tail,
    // sixteen slots) and the InDOS byte.
    uint8_t key_buffer_copy[36] = {};
    uint8_t indos_copy = 0;
};

// Speaker tones on timer channel 2, timed by the BIOS tick count.
#include "speech/tones.h"

#include "platform/bios.h"
#include "platform/hw/pit.h"
#include "platform/resident.h"
#include "speech/speak.h"

enum : uint16_t {
    // Below 19 Hz the divisor no longer fits 16 bits; 0 Hz would divide by zero.
    TONE_MIN_HZ = 19,
    // Position tones bottom out here: rows from 30 on (43- and 50-row screens), where
    // the row formula reaches 0 Hz and below, all sound this one octave under row 29.
    POSITION_TONE_FLOOR_HZ = 20,
    ERROR_HZ = 50,
    ERROR_TICKS = 5,
    ROW_TONE_TICKS = 2,
    COLUMN_TONE_TICKS = 3,
    CHAR_TONE_TICKS = 2,
    // The character tones by class: capitals highest, then codes above 127, small
    // letters, punctuation and digits, and everything else lowest.
    CHAR_HZ_UPPER = 800,
    CHAR_HZ_HIGH_CODE = 1000,
    CHAR_HZ_LOWER = 600,
    CHAR_HZ_PUNCT_DIGIT = 400,
    CHAR_HZ_OTHER = 200,
};
// Reading the clock clears the BIOS midnight flag, which DOS needs to advance the
// date, so a flag seen here is written back.
uint32_t read_tick_count() {
    int was = interrupts_off();
    BiosRegs r{.ax = 0x0000};
    bios_call(0x1A, r);
    if (lo(r.ax) != 0) far_poke8(FarPtr{BDA_MIDNIGHT, BDA_SEG}, 1);
    if (was) interrupts_on();
    return (uint32_t(r.cx) << 16) | r.dx;
}

static void tone_on(uint16_t hz) {
    if (hz < TONE_MIN_HZ) hz = TONE_MIN_HZ;
    seam_out(PORT_SPEAKER, uint8_t(seam_in(PORT_SPEAKER) | SPEAKER_BITS));
    seam_out(PIT_MODE, PIT_CH2_SQUARE_WAVE);
    uint16_t divisor = uint16_t(PIT_CLOCK_HZ / hz);
    seam_out(PIT_CH2, lo(divisor));
    seam_out(PIT_CH2, hi(divisor));
}

static void tone_off() {
    seam_out(PORT_SPEAKER, uint8_t(seam_in(PORT_SPEAKER) & ~SPEAKER_BITS));
}

// The tick count advances only through the timer interrupt, and tones are given from
// inside interrupt handlers, so the wait runs with interrupts enabled.
static void tone_wait(uint16_t ticks) {
    int was = interrupts_on();
    uint32_t start = read_tick_count();
    for (;;) {
        uint16_t elapsed = uint16_t(uint16_t(read_tick_count()) - uint16_t(start));
        if (elapsed >= ticks) break;
    }
    if (!was) interrupts_off();
}

void tone(uint16_t hz, uint16_t ticks) {
    tone_on(hz);
    tone_wait(ticks);
    tone_off();
}

static bool all_tones() {
    return reader_settings().sounds == SOUNDS_ALL;
}

// A row's tone falls 40 Hz a row from 1200 Hz at the top; a column's rises 20 Hz a
// column from 85 Hz at the left.
constexpr int32_t row_tone_hz(int32_t row) {
    return 1200 - 40 * row;
}
constexpr int32_t column_tone_hz(int32_t column) {
    return 20 * column + 85;
}
static_assert(row_tone_hz(29) == 2 * POSITION_TONE_FLOOR_HZ, "the floor is an octave under row 29");
static_assert(row_tone_hz(30) < POSITION_TONE_FLOOR_HZ, "rows from 30 on sound the floor");

// Position tones fall with the row and rise with the column; positions far outside
// the usual screen would leave the audible range, so they stay inside it.
static uint16_t position_hz(int32_t hz) {
    if (hz < POSITION_TONE_FLOOR_HZ) return POSITION_TONE_FLOOR_HZ;
    if (hz > 0xFFFF) return 0xFFFF;
    return uint16_t(hz);
}

void beep_error() {
    if (reader_settings().sounds != SOUNDS_OFF) tone(ERROR_HZ, ERROR_TICKS);
}

void row_tone() {
    if (!all_tones()) return;
    tone(position_hz(row_tone_hz(vr().screen.sync.row)), ROW_TONE_TICKS);
    tone(position_hz(row_tone_hz(review_pos().row)), ROW_TONE_TICKS);
}

void column_tone() {
    if (all_tones()) tone(position_hz(column_tone_hz(review_pos().column)), COLUMN_TONE_TICKS);
}

void char_tone(uint16_t c) {
    if (!all_tones()) return;
    uint16_t hz;
    if (cc_upper(c))
        hz = CHAR_HZ_UPPER;
    else if (c > 127)
        hz = CHAR_HZ_HIGH_CODE;
    else if (cc_lower(c))
        hz = CHAR_HZ_LOWER;
    else if (cc_punct(c) || cc_digit(c))
        hz = CHAR_HZ_PUNCT_DIGIT;
    else
        hz = CHAR_HZ_OTHER;
    tone(hz, CHAR_TONE_TICKS);
}

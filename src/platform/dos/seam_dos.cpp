// The platform seam in real mode: the one Resident record, the C++ side of the entry,
// and the seam operations on the processor, the vector table and the segment.
#include "commands/kbd_hook.h"
#include "platform/resident.h"
#include "platform/dos/layout.h"
#include "platform/runtime.h"
#include "speech/synth.h"

extern "C" {
// From the linker script: the resident part's start, the end of BSS (both paragraph
// aligned), and the start-up part's place past the heap.
extern char __resident_start[];
extern char __bss_end[];
extern char __startup_start[];
extern char __startup_end[];
// From far.S.
int dos_call_far(uint32_t target, Regs* r);
int dos_int(uint8_t n, Regs* r);
int dos_bios_int(uint8_t n, BiosRegs* r);
void dos_far_copy(uint32_t dst, uint32_t src, uint16_t n);
// dispatch.S
void hook_dispatch();
void kbd_entry();
void vid_entry();
// file_guard.S
void critical_fail_isr();
void break_ignore_isr();
// Called by entry.S.
uint16_t dos_stack_top();
int dos_main();
}

// Start-up's temporary room holds the lines of the parameter file as read and its
// reader, each on the heap's 4-byte boundary.
static_assert(DOS_HEAP_SCRATCH >= 3 + PARAM_LINES_ROOM + sizeof(TextFile),
              "room to read the parameter file");

// Every member has a constant default, so the image holds the record ready-made: no
// constructor runs on DOS. A member without one fails here (and in the linker script).
constinit Resident g_resident;

// The fields kbd_entry (dispatch.S) reads, by the widths it reads them with.
static_assert(sizeof(SettingsState::rs.pending_read) == 1 &&
                  sizeof(CommandsState::reading_active) == 2 &&
                  sizeof(CommandsState::kbd_hook_busy) == 2 && sizeof(SettingsState::delay) == 2 &&
                  sizeof(CommandsState::poll_count) == 2 && sizeof(HookBlock::prev_vector) == 4,
              "kbd_entry compares bytes and words");

// Their addresses as symbols for kbd_entry: no code, placed here beside the record.
[[gnu::used]] static void kbd_fast_symbols() {
    asm(".globl kbd_fast_pending_read\n\t.set kbd_fast_pending_read, g_resident + %c0\n\t"
        ".globl kbd_fast_reading_active\n\t.set kbd_fast_reading_active, g_resident + %c1\n\t"
        ".globl kbd_fast_hook_busy\n\t.set kbd_fast_hook_busy, g_resident + %c2\n\t"
        ".globl kbd_fast_delay\n\t.set kbd_fast_delay, g_resident + %c3\n\t"
        ".globl kbd_fast_poll_count\n\t.set kbd_fast_poll_count, g_resident + %c4\n\t"
        ".globl kbd_fast_prev_vector\n\t.set kbd_fast_prev_vector, g_resident + %c5\n\t"
        ".globl kbd_fast_peeks_limit\n\t.set kbd_fast_peeks_limit, %c6"
        :
        : "i"(offsetof(Resident, settings.rs.pending_read)),
          "i"(offsetof(Resident, commands.reading_active)),
          "i"(offsetof(Resident, commands.kbd_hook_busy)), "i"(offsetof(Resident, settings.delay)),
          "i"(offsetof(Resident, commands.poll_count)),
          "i"(offsetof(Resident, hooks.blocks[KBD_HOOK].prev_vector)),
          "i"(int(KBD_PEEKS_BEFORE_READ)));
}

// The fields vid_entry reads and writes, by the widths it uses.
static_assert(sizeof(CommandsState::video_fast_writes) == 1 &&
                  sizeof(CommandsState::video_written) == 2 &&
                  sizeof(CommandsState::last_typed) == 2 && sizeof(ScreenPos::row) == 2 &&
                  sizeof(ScreenPos::column) == 2 && sizeof(HookBlock::nesting) == 2 &&
                  sizeof(WatchState::blank_start) == 1,
              "vid_entry compares a byte and moves words");

[[gnu::used]] static void vid_fast_symbols() {
    asm(".globl vid_fast_writes\n\t.set vid_fast_writes, g_resident + %c0\n\t"
        ".globl vid_fast_written\n\t.set vid_fast_written, g_resident + %c1\n\t"
        ".globl vid_fast_last_typed\n\t.set vid_fast_last_typed, g_resident + %c2\n\t"
        ".globl vid_fast_review_row\n\t.set vid_fast_review_row, g_resident + %c3\n\t"
        ".globl vid_fast_review_column\n\t.set vid_fast_review_column, g_resident + %c4\n\t"
        ".globl vid_fast_nesting\n\t.set vid_fast_nesting, g_resident + %c5\n\t"
        ".globl vid_fast_prev_vector\n\t.set vid_fast_prev_vector, g_resident + %c6\n\t"
        ".globl vid_fast_blank_start\n\t.set vid_fast_blank_start, g_resident + %c7"
        :
        : "i"(offsetof(Resident, commands.video_fast_writes)),
          "i"(offsetof(Resident, commands.video_written)),
          "i"(offsetof(Resident, commands.last_typed)), "i"(offsetof(Resident, screen.review.row)),
          "i"(offsetof(Resident, screen.review.column)),
          "i"(offsetof(Resident, hooks.blocks[VID_HOOK].nesting)),
          "i"(offsetof(Resident, hooks.blocks[VID_HOOK].prev_vector)),
          "i"(offsetof(Resident, screen.watch.blank_start)));
}

static uint32_t far_word(FarPtr p) {
    return uint32_t(p.seg) << 16 | p.off;
}

static uint16_t cs_value() {
    uint16_t v;
    asm("movw %%cs, %0" : "=r"(v));
    return v;
}

// A word of the PSP, read through an asm operand so that no constant near-null
// address is ever dereferenced in C++.
static uint16_t psp_word(uint16_t off) {
    uint16_t v;
    asm volatile("movw (%k1), %0" : "=r"(v) : "r"(uint32_t(off)) : "memory");
    return v;
}

// The PSP's command tail (length at 80h, text from 81h), split in place into
// zero-terminated words so that seam_argv can hand them out without a copy.
static char* tail() {
    char* p;
    asm("" : "=r"(p) : "0"(uint32_t(0x80)));
    return p;
}

// Called by the entry on DOS's stack, before BSS is cleared: the top of the start-up
// stack, or 0 when the memory DOS gave the program cannot hold BSS and that stack.
// The top stays below 64 KiB so that every stack address fits a 16-bit offset.
STARTUP_CODE uint16_t dos_stack_top() {
    uint32_t paras = uint16_t(psp_word(0x0002) - cs_value());
    if (paras > 0x1000) paras = 0x1000;
    uint32_t top = paras * 16 - 16;
    if (top < uint32_t(uintptr_t(__startup_end)) + DOS_STARTUP_STACK_SIZE) return 0;
    return uint16_t(top);
}

// The C++ side of the entry: arguments, the empty heap, then the program. Its
// result is the exit code.
STARTUP_CODE int dos_main() {
    char* t = tail();
    uint8_t n = uint8_t(t[0]);
    if (n > 126) n = 126;
    for (uint8_t i = 1; i <= n; ++i)
        if (t[i] == ' ' || t[i] == '\t' || t[i] == '\r') t[i] = 0;
    t[n + 1] = 0;
    t[0] = char(n);
    g_resident.platform.heap_break = seam_heap_start();
    // Symbols only (no code). For the build's size report: what the installation takes
    // from the heap, a figure of the hooks' part of the record this seam holds anyway.
    // For the link: the heap's room, that and start-up's temporary room. For the
    // assembly: the stack checks' limit, at its fixed place in the record.
    asm(".globl dos_install_heap\n\t.set dos_install_heap, %c0\n\t"
        ".globl dos_heap_room\n\t.set dos_heap_room, %c0 + %c2\n\t"
        ".globl dos_stack_limit\n\t.set dos_stack_limit, g_resident + %c1"
        :
        : "i"(HOOK_STACKS_SIZE), "i"(offsetof(Resident, platform.stack_limit)),
          "i"(int(DOS_HEAP_SCRATCH)));
    return vestrel_main();
}

// The i-th word of the split command tail, or null.
STARTUP_CODE static const char* tail_word(int i) {
    const char* t = tail();
    int n = uint8_t(t[0]);
    int k = -1;
    for (int at = 1; at <= n; ++at)
        if (t[at] && (at == 1 || !t[at - 1]) && ++k == i) return t + at;
    return nullptr;
}

STARTUP_CODE int seam_argc() {
    int k = 0;
    while (tail_word(k)) ++k;
    return k;
}

STARTUP_CODE const char* seam_argv(int i) {
    return tail_word(i);
}

int seam_call_handler(FarPtr target, Regs& r) {
    return dos_call_far(far_word(target), &r);
}

int seam_bios_int(uint8_t n, BiosRegs& r) {
    return dos_bios_int(n, &r);
}

int seam_int(uint8_t n, Regs& r) {
    return dos_int(n, &r);
}

uint8_t seam_in(uint16_t port) {
    uint8_t v;
    asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

void seam_out(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

bool seam_irq_enabled() {
    uint16_t f;
    asm volatile("pushfw\n\tpopw %0" : "=r"(f));
    return f & FLAG_IF;
}

void seam_cli() {
    asm volatile("cli" ::: "memory");
}

void seam_sti() {
    asm volatile("sti" ::: "memory");
}

void seam_far_copy(FarPtr dst, FarPtr src, uint16_t n) {
    dos_far_copy(far_word(dst), far_word(src), n);
}

// Tiny model: every object of the program is at DS:its offset.
FarPtr seam_far_address(const void* p) {
    return {uint16_t(uintptr_t(p)), seam_ds()};
}

void* seam_near(uint16_t off) {
    return reinterpret_cast<void*>(uintptr_t(off));
}

STARTUP_CODE uint16_t seam_psp() {
    return cs_value();
}

uint16_t seam_ds() {
    uint16_t v;
    asm("movw %%ds, %0" : "=r"(v));
    return v;
}

uint16_t seam_es() {
    uint16_t v;
    asm("movw %%es, %0" : "=r"(v));
    return v;
}

STARTUP_CODE FarPtr seam_dispatch_entry() {
    return {uint16_t(uintptr_t(&hook_dispatch)), cs_value()};
}

STARTUP_CODE FarPtr seam_kbd_entry() {
    return {uint16_t(uintptr_t(&kbd_entry)), cs_value()};
}

STARTUP_CODE FarPtr seam_vid_entry() {
    return {uint16_t(uintptr_t(&vid_entry)), cs_value()};
}

// Run time, in the copy that stays: the file work's own handlers.
FarPtr seam_critical_fail_entry() {
    return {uint16_t(uintptr_t(&critical_fail_isr)), cs_value()};
}

FarPtr seam_break_ignore_entry() {
    return {uint16_t(uintptr_t(&break_ignore_isr)), cs_value()};
}

STARTUP_CODE FarPtr seam_handler_address(HookHandler h) {
    return {uint16_t(uintptr_t(h)), cs_value()};
}

STARTUP_CODE uint16_t seam_heap_start() {
    return uint16_t(uintptr_t(__bss_end));
}

STARTUP_CODE uint16_t seam_heap_end() {
    return uint16_t(uintptr_t(__startup_start));
}

STARTUP_CODE uint16_t seam_resident_start() {
    return uint16_t(uintptr_t(__resident_start));
}

// The addresses serial_isr.S uses, defined here beside the record they lie in (an
// assembler symbol can only be set to an address of its own object file). Never called.
[[gnu::used]] static void serial_isr_symbols() {
    asm(".globl serial_tx\n\t.set serial_tx, %c0\n\t"
        ".globl serial_tx_ring\n\t.set serial_tx_ring, %c1\n\t"
        ".globl serial_hook_base\n\t.set serial_hook_base, %c2\n\t"
        ".globl serial_hook_prev\n\t.set serial_hook_prev, %c3"
        :
        : "i"(&g_resident.speech.tx), "i"(&g_resident.speech.tx.ring),
          "i"(&g_resident.hooks.serial.base), "i"(&g_resident.hooks.serial.prev_vector));
}

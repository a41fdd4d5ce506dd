// The simulated PC of the host build: a 1 MiB memory image, a vector table whose
// BIOS and DOS entries reach native models, simulated time, scripted keys and one
// ordered log of everything a user or a test could observe.
#pragma once
#include "platform/seam.h"

#include <functional>
#include <string>
#include <vector>

namespace sim {

enum : uint32_t { MEM_SIZE = 0x110000 };
enum : uint16_t {
    ROM_SEG = 0xF000, // native BIOS and DOS entries live at ROM_SEG:ROM_ENTRY + 4 * n
    ROM_ENTRY = 0xE000,
    RESIDENT_OFF = 0x0100 // where a copy's Resident record starts in its data segment
};

uint8_t* mem();
inline uint32_t linear(FarPtr p) {
    return (uint32_t(p.seg) << 4) + p.off;
}
uint8_t peek8(uint16_t seg, uint16_t off);
uint16_t peek16(uint16_t seg, uint16_t off);
void poke8(uint16_t seg, uint16_t off, uint8_t v);
void poke16(uint16_t seg, uint16_t off, uint16_t v);
FarPtr vector(uint8_t n);
void set_vector_raw(uint8_t n, FarPtr p);

// ---- native code -----------------------------------------------------------
// A native routine entered like an interrupt handler: r holds the registers, and
// r.flags the flags word of its return frame, which it may change.
using NativeCode = std::function<void(Regs& r)>;
// Places native code at a far address; an interrupt reaching that address runs it.
void place_code(FarPtr at, NativeCode code);
// The native BIOS/DOS service for interrupt n, installed in the vector table by reset().
void set_rom_service(uint8_t n, NativeCode code);
FarPtr rom_entry(uint8_t n);
// Runs a hook block's dispatcher model; installed by the hook framework's sim part.
using BlockDispatcher = void (*)(FarPtr block, Regs& r);
void set_block_dispatcher(BlockDispatcher d);
// Enters whatever a far address holds, with interrupts as the caller left them:
// native code, a hook block's dispatcher, or (anything else) an interrupt return.
void run_target(FarPtr target, Regs& r);

// The hook handler whose address seam_handler_address gave, or null.
HookHandler handler_at(FarPtr p);

// Shows every far copy to a test before it is made (where it reads and writes); an
// empty function stops watching. reset() stops it too.
using FarCopyWatch = std::function<void(FarPtr dst, FarPtr src, uint16_t n)>;
void watch_far_copies(FarCopyWatch w);
// SS:SP of the code that is running. An interrupt that reaches a hook block pushes its
// return frame and the dispatcher's saved registers here; while a hook's handler runs
// it points into the hook's private slice, so nested interrupts land there.
FarPtr stack_pointer();
void set_stack_pointer(FarPtr sp);
// CS:IP of the code that is running, as an interrupt's return frame records it.
FarPtr code_position();
void set_code_position(FarPtr ip);
// Hook calls the dispatcher has entered and not yet left.
size_t hook_calls_in_progress();
// Leaves every hook call beyond the first `keep` (innermost first) as its return would:
// nesting, stack_top, the interrupted stack and code position. For runs that abandon
// their frames with longjmp.
void abandon_hook_calls(size_t keep);

// ---- ports -----------------------------------------------------------------
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
// A simulated device on an I/O port; ports without one read back what was written.
void on_port(uint16_t port, std::function<uint8_t()> in, std::function<void(uint8_t)> out);

// ---- time ------------------------------------------------------------------
// One timer interrupt (through vector 08h), when interrupts allow.
void tick();
uint32_t ticks_elapsed();
bool speaker_on();
// The divisor last programmed into timer channel 2 (port 42h, low byte then high).
uint16_t speaker_divisor();

// ---- processor -------------------------------------------------------------
bool irq_enabled();
void set_irq(bool on); // enabling delivers pending hardware interrupts
// A hardware interrupt through vector n, delivered at once if interrupts are enabled,
// else the next time they are.
void raise_irq(uint8_t n);
void deliver_pending_irqs();

// ---- event log -------------------------------------------------------------
enum class Ev { Console, Synth, Tone, Exit, Note, Serial };
struct Event {
    Ev kind;
    std::string bytes; // Console, Synth, Note
    int a = 0;         // Tone: Hz; Exit: code (-1 resident); Serial: port
    int b = 0;         // Tone: ticks; Synth: port; Serial: the line settings byte (AL)
};
const std::vector<Event>& events();
void clear_events();
void log_bytes(Ev kind, uint8_t byte, int port = 0);
void log_event(const Event& e);
// The log in the scenario runner's line format (console:, synth:, tone:, exit: ...).
std::string render_log();
// Everything sent to the synthesizer since the last clear, as one byte string.
std::string synth_bytes();
// The console output with each CR LF line end shown as LF.
std::string console_text();
std::string escape(const std::string& bytes);

// ---- serial ports ----------------------------------------------------------
// Every INT 14h AH 00h (port initialisation) since the last reset, in order; each is
// also logged as an Ev::Serial event ("serial: init PORT HH").
struct SerialInit {
    int port;
    uint8_t settings;
};
const std::vector<SerialInit>& serial_inits();

// ---- keyboard --------------------------------------------------------------
// A key as the BIOS reports it through INT 16h AH 00h, the shift-flag bits (0-3) held
// while it is pressed, and whether it is a grey cursor/editing key (stored with
// ASCII E0h, reported so by the enhanced functions 10h/11h only).
struct Key {
    uint8_t ascii = 0;
    uint8_t scan = 0;
    uint8_t shifts = 0;
    bool grey = false;
};
enum : uint8_t {
    SCAN_CAPS_LOCK = 0x3A,
    SCAN_NUM_LOCK = 0x45,
    SCAN_SCROLL_LOCK = 0x46,
    SCAN_INSERT = 0x52,
};
// Names for scripted keys: single printable characters, space, enter, esc, backspace,
// tab, del, ins, up, down, left, right, home, end, pgup, pgdn, f1..f10, ctrl+X and
// alt+X (letters and digits), ctrl+left, ctrl+right, capslock, numlock, scrolllock.
// False for an unknown name. A Ctrl+digit that the BIOS gives no code (all but 2 and
// 6) is a key with ASCII and scan 0: its interrupt happens, nothing is stored.
bool key_by_name(const std::string& name, Key* out);
// Presses a key now: the keyboard controller latches it (port 60h reads its scan
// code) and raises the keyboard interrupt 09h, which reaches the BIOS handler through
// the vector table (and through any hook of it). The BIOS handler toggles the lock
// flags for the lock keys (Insert is also stored), stores other keys at the buffer's
// tail and drops a key when the buffer is full.
void press_key(const Key& k);
void press_key(uint8_t ascii, uint8_t scan, uint8_t shifts = 0, bool grey = false);

// Scripted input, run when a program waits for a key (INT 16h 00h/10h with an empty
// buffer, or SPIN_PEEKS peeks in a row that find none) or when a driver asks for it.
// Each key press comes after KEY_GAP_TICKS timer ticks, so time passes while a program
// waits.
enum : int { KEY_GAP_TICKS = 2, SPIN_PEEKS = 1000 };
void queue_key(const Key& k);
void queue_key(uint8_t ascii, uint8_t scan, uint8_t shifts = 0, bool grey = false);
void queue_ticks(int n);
size_t input_left();
// Runs the next scripted event with interrupts enabled; false when none is left.
bool run_next_input();
// Called when a keyboard wait finds no scripted input left; it must not return
// (run_until_input_end's handler leaves by longjmp). Without one the sim aborts.
void set_input_end_handler(std::function<void()> h);
const std::function<void()>& input_end_handler();
// Runs body; returns true when a keyboard wait inside it ran out of scripted input,
// false when body returned. Running out abandons body's frames with longjmp: keep no
// C++ objects with destructors alive on them (the frames between body and the wait).
// The interrupt flag, the running copy, the program's exit path, the stack and code
// position are put back as they were when body was entered, and the hook calls left
// inside it give their slices back as their returns would; the handlers' own state is
// not put back, and a note in the log says that calls were abandoned.
bool run_until_input_end(const std::function<void()>& body);
// What a keyboard wait calls when the script is used up (the end-of-input handler).
[[noreturn]] void input_ran_out();

// The program's arguments while its start-up runs.
int program_argc();
const char* program_argv(int i);

// ---- programs --------------------------------------------------------------
struct Copy {
    uint16_t psp = 0;
    bool resident = false;
    int exit_code = 0;
};
// Starts one copy of the program with these arguments and runs its start-up until it
// exits or stays resident. Returns the exit code, or -1 when it went resident.
int start_program(const std::vector<std::string>& args);
// Loads a copy (environment and program block, Resident record constructed) and makes
// it the running one without starting it, for tests of single operations. Its PSP
// segment, or 0 when memory is short.
uint16_t load_program(const std::vector<std::string>& args = {});
const std::vector<Copy>& copies();
// Makes the copy whose data segment is ds the running one (its Resident record).
void enter_copy(uint16_t ds);
uint16_t current_ds();
// Ends the running start-up (DOS exit / stay resident). Does not return.
[[noreturn]] void end_program(int code, bool resident);

// ---- machine ---------------------------------------------------------------
struct Config {
    std::string dir = ".";   // host folder acting as the current directory
    uint16_t heap_limit = 0; // 0: the whole segment; else the DS offset where the heap ends
    // The Nth DOS write to a file (1-based; console writes do not count) fails with
    // carry set and AX 5 (access denied); 0 never.
    int fail_write_n = 0;
    // Room left on the simulated disk: a write that would grow the files beyond it
    // delivers only what fits (AX = bytes written, carry clear, as DOS does when the
    // disk is full). Negative: unlimited.
    long long disk_free_bytes = -1;
    int fail_alloc_n = 0;         // the Nth DOS memory allocation fails; 0 never
    bool refuse_resident = false; // terminate-and-stay-resident returns with an error
};
// A fresh machine: memory cleared, BIOS data area and vector table set up, log empty.
void reset(const Config& cfg = Config());
Config& config();

// Subsystem resets called by reset(); each simulated device registers its services.
void reset_bios();
void reset_dos();
void reset_time();
void reset_keyboard();
void reset_dos_files();
void reset_hooks();
void reset_video();

// ---- video -----------------------------------------------------------------
// The display adapter answers INT 10h: an EGA/VGA knows the character-generator and
// EGA-information functions, a CGA or an MDA leaves their registers as loaded.
enum class Adapter { Ega, Cga, Mda };
struct VideoSetup {
    uint8_t mode = 3; // text 0-3 (B800h) and 7 (B000h); graphics 4-6 and 0Dh-13h
    int rows = 25;    // text rows of modes 0-3 and 7: 25, 43 or 50; graphics have 25
    Adapter adapter = Adapter::Ega;
    uint8_t model_byte = 0xFC;               // the BIOS ROM's machine model byte at FFFF:000E
    std::vector<std::string> lines;          // one a row, padded with blanks
    std::vector<std::vector<uint8_t>> attrs; // one a row; cells without one get `attr`
    uint8_t attr = 0x07;
    int cursor_row = 0, cursor_col = 0;
};
// Puts a screen on the display: mode, size, adapter, model byte, text and cursor.
// reset() sets up an EGA in mode 3, 80x25, blank, cursor at 0,0, model byte FCh.
void video_setup(const VideoSetup& s);
int video_columns();
int video_rows();
uint8_t video_mode();
// A cell as the screen shows it (in graphics modes: the character drawn there).
uint8_t video_char(int row, int col);
uint8_t video_attr(int row, int col);
// Writes text from a cell onwards as a program writing video memory would.
void video_put(int row, int col, const std::string& text, uint8_t attr = 0x07);
std::string video_row_text(int row);
void video_cursor(int* row, int* col);
// INT 10h calls the BIOS received since the last reset, by function (AH).
int video_calls(uint8_t ah);
// One row of an attribute file: two-digit hex attributes separated by blanks. False
// (and *bad the offending word) on anything else.
bool parse_attr_line(const std::string& line, std::vector<uint8_t>* out, std::string* bad);
// A screen file (one line a row, bytes as they are, a CR before the LF dropped) and an
// attribute file (one row of parse_attr_line a line). False with *err on failure.
bool read_screen_file(const std::string& path, std::vector<std::string>* lines, std::string* err);
bool read_attr_file(const std::string& path, std::vector<std::vector<uint8_t>>* rows,
                    std::string* err);
// The scenario runner's screen options, gathered: --screen FILE, --attrs FILE,
// --cursor ROW,COL, --mode N (decimal, 0x13 or 13h), --rows 25|43|50,
// --adapter ega|cga|mda, --model HH. False with *err when a value is not understood.
struct VideoOptions {
    VideoSetup setup;
    bool mode_given = false;
};
bool video_option(const std::string& name, const std::string& value, VideoOptions* o,
                  std::string* err);
// After the last option: an MDA shows mode 7 unless told otherwise; a CGA or an MDA
// has 25 rows, only an MDA shows mode 7 and none shows the other's modes.
bool video_options_done(VideoOptions* o, std::string* err);

// DOS memory blocks, for the simulated DOS and for `show memory`.
struct Block {
    uint16_t seg = 0; // first paragraph of the block (the MCB is not modelled)
    uint16_t paras = 0;
    uint16_t owner = 0; // PSP segment of the owner
};
const std::vector<Block>& blocks();
// 0 when there is no room (or an injected allocation failure).
uint16_t dos_alloc(uint16_t paras, uint16_t owner);
// Gives a block another owner, as DOS does when a program allocates for itself.
void dos_set_owner(uint16_t seg, uint16_t owner);
int dos_free(uint16_t seg); // 0 or the DOS error code
int dos_resize(uint16_t seg, uint16_t paras);

} // namespace sim

// The program's start-up, shared by both targets (startup/).
int vestrel_main();

// The start-up sequence: banner, options, the synthesizer's serial port, installing
// (or removing) the hooks, the parameter lines, and staying resident.
#include "startup/startup.h"

#include "hooks/hook_framework.h"
#include "commands/event_hooks.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/resident.h"
#include "platform/runtime.h"
#include "settings/settings_file.h"
#include "speech/serial_port.h"
#include "speech/synth.h"
#include "startup/install.h"

enum : uint16_t { SERIAL_9600_8N1 = 0xE3 };

// Everything after the product line and the port's; its shape (one line, empty, three,
// empty, the options, empty, three, empty) is part of what users of earlier versions know.
static const char BANNER_REST[] =
    "\n"
    "Press Alt+2 or Alt+J to enter reading mode. In reading mode every key\n"
    "is a command that moves over the screen, reads it aloud or changes a\n"
    "setting; Enter leaves reading mode.\n"
    "\n"
    "To remove Vestrel from memory, start it again as: VESTREL -r\n"
    "To leave the serial port's line settings alone, start it as: VESTREL -b\n"
    "For a synthesizer on COM2 start it as VESTREL -2, on LPT1 as VESTREL -p\n"
    "To keep it out of upper memory, start it as: VESTREL -l\n"
    "To hear new text on the screen as it appears, start it as: VESTREL -w\n"
    "\n"
    "DEFAULT.VRL (the synthesizer's commands) and VESTREL.VRS (settings, if any)\n"
    "come from the current directory, else from VESTREL.COM's. Without -b, the\n"
    "serial port is set to 9600 baud, 8 data bits, no parity, 1 stop bit.\n"
    "\n";

// The port names as the banner says them, by SynthPort.
static const char* const PORT_NAMES[] = {"COM1", "COM2", "LPT1"};
static_assert(sizeof PORT_NAMES / sizeof PORT_NAMES[0] == SYNTH_LPT1 + 1, "a name for each port");

static const char SETTINGS_AT_START[] = "VESTREL.VRS";

// Saved settings are in force from the first key on; a short file changes only what
// it holds, as a load through the dialogue does. The file of the current directory
// comes first, then the one beside VESTREL.COM (its path built on the heap, resident
// as DOS needs it); the message names the file loaded, or says that it was empty.
static void load_start_settings() {
    const char* loaded = SETTINGS_AT_START;
    uint16_t mark = heap_mark();
    int got = settings_file_read(SETTINGS_AT_START);
    if (got < 0) {
        enum : uint16_t { PATH_ROOM = PROGRAM_PATH_MAX + sizeof SETTINGS_AT_START };
        char* path = static_cast<char*>(heap_alloc(PATH_ROOM));
        int handle = -1;
        loaded = nullptr;
        if (path && program_folder_file(SETTINGS_AT_START, path, PATH_ROOM) &&
            dos_open_resident(path, 0, &handle) == 0) {
            got = settings_file_read_open(handle);
            loaded = path;
        }
    }
    if (loaded) {
        console_write(got == 0 ? "" : "Settings loaded from ");
        console_write(loaded);
        console_write(got == 0 ? " is empty: no settings loaded.\n" : ".\n");
    }
    heap_release(mark);
}

// Options are read up to the first bad argument; those before it stay in force.
static void read_options() {
    StartupState& s = vr().startup;
    for (int i = 0; i < seam_argc() && !s.bad_parameter; ++i) {
        const char* a = seam_argv(i);
        if (a[0] != '-') {
            s.bad_parameter = 1;
            continue;
        }
        uint16_t c = key_upper(uint8_t(a[1]));
        if (c == 'B')
            s.no_port_init = 1;
        else if (c == 'R')
            s.remove_requested = 1;
        else if (c == '2')
            vr().speech.synth_port = SYNTH_COM2;
        else if (c == 'P')
            vr().speech.synth_port = SYNTH_LPT1;
        else if (c == 'L')
            s.keep_low = 1;
        else if (c == 'W')
            s.watch_requested = 1;
        else
            s.bad_parameter = 1;
    }
}

// Only the serial channels have line settings; the printer port has none. Set only by
// a start that installs: a refused, mistaken or removing start leaves the installed
// copy's port as it is.
static void init_synth_port() {
    int16_t port = vr().speech.synth_port;
    if (vr().startup.no_port_init || (port != SYNTH_COM1 && port != SYNTH_COM2)) return;
    BiosRegs r{};
    r.ax = SERIAL_9600_8N1; // AH 00h: initialise
    r.dx = uint16_t(port);
    bios_call(0x14, r);
}

// A port the BIOS does not list may still answer (a card set up after the BIOS's count,
// say), so the start goes on; the user hears nothing otherwise and is told why.
static void warn_unlisted_port() {
    int16_t port = vr().speech.synth_port;
    if (port < SYNTH_COM1 || port > SYNTH_LPT1) return;
    uint16_t at = port == SYNTH_LPT1 ? uint16_t(BDA_LPT_BASE) : uint16_t(BDA_COM_BASE + 2 * port);
    if (far_peek16({at, BDA_SEG}) != 0) return;
    console_write("The BIOS lists no ");
    console_write(PORT_NAMES[port]);
    console_write(": the synthesizer may not be heard.\n");
}

int vestrel_main() {
    console_write("\n");
    console_write("Vestrel  V1.00");
    console_write("A\n");
    read_options(); // before the banner, which names the port they choose
    int16_t port = vr().speech.synth_port;
    console_write("A screen reader that speaks through a speech synthesizer on ");
    console_write(port >= SYNTH_COM1 && port <= SYNTH_LPT1 ? PORT_NAMES[port] : "no port");
    console_write(".\n");
    console_write(BANNER_REST);
    if (vr().startup.bad_parameter) {
        console_write("Bad parameter on command line!\n");
        return EXIT_BAD_PARAMETER;
    }
    install_or_remove();
    serial_note_port(); // as the port is before this start touches it
    init_synth_port();
    warn_unlisted_port();
    load_param_file();
    for (int8_t& p : vr().speech.voice_index) p = 0;
    synth_reset();
    load_start_settings();
    // -w turns the watch on whatever a settings file says.
    if (vr().startup.watch_requested) reader_settings().screen_watch = SCREEN_WATCH_ON;
    install_choose_place();
    console_write("Vestrel installed");
    prepare_resident();
    hook_set_live(true);
    video_fast_refresh(vr());
    install_go_resident();
    hook_set_live(false);
    video_fast_refresh(vr());
    remove_own_hooks();
    return EXIT_NOT_RESIDENT;
}

// The start-up sequence: banner, options, the synthesizer's serial port, the hand-over
// to the hook installation, the parameter lines, and staying resident.
#include "startup/startup.h"

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/resident.h"
#include "platform/runtime.h"
#include "speech/synth.h"
#include "startup/install.h"

enum : uint16_t { SERIAL_9600_8N1 = 0xE3 };

// Everything after the product line; its shape (one line, empty, three, empty, two,
// empty, two, empty) is part of what users of earlier versions know.
static const char BANNER_REST[] =
    "A screen reader that speaks through a speech synthesizer on COM1.\n"
    "\n"
    "Press Alt+2 or Alt+J to enter reading mode. In reading mode every key\n"
    "is a command that moves over the screen, reads it aloud or changes a\n"
    "setting; Enter leaves reading mode.\n"
    "\n"
    "To remove Vestrel from memory, start it again as: VESTREL -r\n"
    "To leave the serial port's line settings alone, start it as: VESTREL -b\n"
    "\n"
    "The synthesizer's commands come from DEFAULT.VRL in the current directory.\n"
    "Without -b, COM1 is set to 9600 baud, 8 data bits, no parity, 1 stop bit.\n"
    "\n";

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
        else
            s.bad_parameter = 1;
    }
}

// Only the serial channels have line settings; the printer port has none.
static void init_synth_port() {
    int16_t port = vr().speech.synth_port;
    if (vr().startup.no_port_init || (port != 0 && port != 1)) return;
    BiosRegs r{};
    r.ax = SERIAL_9600_8N1; // AH 00h: initialise
    r.dx = uint16_t(port);
    bios_call(0x14, r);
}

int vestrel_main() {
    console_write("\n");
    console_write("Vestrel  V1.00");
    console_write("A\n");
    console_write(BANNER_REST);
    read_options();
    init_synth_port(); // also when an argument was bad
    if (vr().startup.bad_parameter) {
        console_write("Bad parameter on command line!\n");
        return EXIT_BAD_PARAMETER;
    }
    install_or_remove();
    load_param_file();
    for (int8_t& p : vr().speech.voice_index) p = 0;
    synth_reset();
    console_write("Vestrel installed");
    prepare_resident();
    vr().startup.started = 1;
    go_resident(0);
    vr().startup.started = 0;
    remove_own_hooks();
    return EXIT_NOT_RESIDENT;
}

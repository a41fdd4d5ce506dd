// The simulated PC of the host build, every device of it: a 1 MiB memory image, a
// vector table whose BIOS and DOS entries reach native models, simulated time,
// scripted keys and one ordered log of everything a user or a test could observe.
#pragma once
#include "platform/sim/sim_bios.h"
#include "platform/sim/sim_dos.h"
#include "platform/sim/sim_hooks.h"
#include "platform/sim/sim_keyboard.h"
#include "platform/sim/sim_log.h"
#include "platform/sim/sim_machine.h"
#include "platform/sim/sim_program.h"
#include "platform/sim/sim_time.h"
#include "platform/sim/sim_uart.h"
#include "platform/sim/sim_video.h"

// The simulated PC's machine: a 1 MiB memory image, the vector table whose BIOS and DOS
// entries reach native models, I/O ports, the processor's interrupt flag with pending
// hardware interrupts, and the machine's configuration and reset.
#pragma once
#include "platform/seam.h"

#include <functional>
#include <string>

namespace sim {

enum : uint32_t { MEM_SIZE = 0x110000 };
enum : uint16_t {
    ROM_SEG = 0xF000, // native BIOS and DOS entries live at ROM_SEG:ROM_ENTRY + 4 * n
    ROM_ENTRY = 0xE000,
    RESIDENT_OFF = 0x0100 // where a copy's Resident record starts in its data segment
};

// ---- memory ----------------------------------------------------------------
uint8_t* mem();
// Code that writes memory from A0000h up through mem() (video memory, the ROM, the high
// memory area) says so here, as poke8, poke16 and far copies do: rewind() copies back
// only what was written up there since the checkpoint.
void note_write(uint32_t at, uint32_t n);
inline uint32_t linear(FarPtr p) {
    return (uint32_t(p.seg) << 4) + p.off;
}
uint8_t peek8(uint16_t seg, uint16_t off);
uint16_t peek16(uint16_t seg, uint16_t off);
void poke8(uint16_t seg, uint16_t off, uint8_t v);
void poke16(uint16_t seg, uint16_t off, uint16_t v);
FarPtr vector(uint8_t n);
void set_vector_raw(uint8_t n, FarPtr p);

// Shows every far copy to a test before it is made (where it reads and writes); an
// empty function stops watching. reset() stops it too.
using FarCopyWatch = std::function<void(FarPtr dst, FarPtr src, uint16_t n)>;
void watch_far_copies(FarCopyWatch w);

// ---- native code -----------------------------------------------------------
// A native routine entered like an interrupt handler: r holds the registers, and
// r.flags the flags word of its return frame, which it may change.
using NativeCode = std::function<void(Regs& r)>;
// Places native code at a far address; an interrupt reaching that address runs it.
void place_code(FarPtr at, NativeCode code);
// The native BIOS/DOS service for interrupt n, installed in the vector table by reset().
void set_rom_service(uint8_t n, NativeCode code);
FarPtr rom_entry(uint8_t n);
// Runs a hook block's dispatcher model; installed by the dispatcher model (sim_hooks).
using BlockDispatcher = void (*)(FarPtr block, Regs& r);
void set_block_dispatcher(BlockDispatcher d);
// Enters whatever a far address holds, with interrupts as the caller left them:
// native code, a hook block's dispatcher, or (anything else) an interrupt return.
void run_target(FarPtr target, Regs& r);
// Enters a far address as a handler call does: interrupts disabled while it runs, then
// as they were (which delivers what is pending).
void call_target(FarPtr target, Regs& r);
// An INT instruction: the interrupt flag into the frame's flags, then call_target on
// vector n's address.
void interrupt(uint8_t n, Regs& r);

// ---- ports -----------------------------------------------------------------
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
// A simulated device on an I/O port; ports without one read back what was written.
void on_port(uint16_t port, std::function<uint8_t()> in, std::function<void(uint8_t)> out);

// ---- processor -------------------------------------------------------------
bool irq_enabled();
void set_irq(bool on); // enabling delivers pending hardware interrupts
// A hardware interrupt through vector n, delivered at once if interrupts are enabled,
// else the next time they are.
void raise_irq(uint8_t n);
void deliver_pending_irqs();
// Hardware interrupts delivered since the reset.
uint64_t interrupts_delivered();
// The interrupt flag and whether pending interrupts are being delivered, for runs that
// leave by longjmp (sim_program.h) to put back without delivering anything.
struct ProcessorState {
    bool irq_enabled;
    bool delivering;
};
ProcessorState processor_state();
void restore_processor_state(ProcessorState s);

// ---- configuration and reset -----------------------------------------------
struct Config {
    std::string dir = "."; // host folder acting as the current directory
    // The program file's path, as DOS names it after the environment of a program it
    // starts; empty: none named, as before DOS 3.
    std::string program_path = "C:\\VESTREL\\VESTREL.COM";
    // The host folder that is program_path's folder, for names with that folder before
    // them; empty: such names are no valid path, as every name with a folder is.
    std::string program_dir;
    // The current directory in memory instead, holding the files put_file gives it
    // (sim_dos.h); dir is then not used. Long runs of short inputs (the fuzz targets)
    // skip the host's file system.
    bool memory_dir = false;
    uint16_t heap_limit = 0; // 0: the whole segment; else the DS offset where the heap ends
    // The Nth DOS write to a file (1-based; console writes do not count) fails with
    // carry set and AX 5 (access denied); 0 never.
    int fail_write_n = 0;
    // Room left on the simulated disk: a write that would grow the files beyond it
    // delivers only what fits (AX = bytes written, carry clear, as DOS does when the
    // disk is full). Negative: unlimited.
    long long disk_free_bytes = -1;
    // The Nth DOS file call (create, open, read, write, close, delete, rename; console
    // writes do not count) meets a drive that is not ready: DOS asks INT 24h, and the
    // call fails (AX 83) unless the handler answers Retry or Ignore; 0 never.
    int critical_error_n = 0;
    int fail_alloc_n = 0;         // the Nth DOS memory allocation fails; 0 never
    bool refuse_resident = false; // terminate-and-stay-resident returns with an error
    // COM1 and COM2 have UARTs, named in the BIOS data area; false: neither port has
    // one (the data area names none, the ports read FFh).
    bool serial_uarts = true;
    // The UARTs' interrupt line reaches the PIC; false: their interrupts never arrive.
    bool serial_irq_wired = true;
};
// A fresh machine: memory cleared, BIOS data area and vector table set up, every
// device in its start state, log empty.
void reset(const Config& cfg = Config());
Config& config();
// The machine as it stands (memory, ports, DOS memory blocks, the loaded programs and
// the running one), kept so that rewind() brings it back between the inputs of a long
// run far faster than reset() and a new set-up. rewind() puts every device in its start
// state as reset() does, before the memory comes back: the screen is set up again
// afterwards (video_setup), and the event log is empty, kept or not as before. Free
// DOS memory beyond the last block is not copied back: no program owns anything there.
// Memory from A0000h up and the I/O ports come back where they were written since.
void checkpoint();
void rewind();

} // namespace sim

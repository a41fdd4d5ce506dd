// The serial port's transmit interrupt as the sixth hooked vector: setting up the UART,
// the PIC and the vector for the transmit buffer, and putting them back.
#pragma once
#include "platform/seam.h"

// At installation, for COM1 and COM2, when a UART answers at the port's address (from
// the BIOS data area): before the resident part is copied to where it stays (segment
// seg, owned by owner), the serial record and the transmit buffer are made ready for
// it; once the copy is there, serial_take hooks the port's IRQ for it, enables the
// UART's transmit interrupt and OUT2 and unmasks the IRQ. Otherwise speech goes
// through the BIOS.
void serial_prepare(uint16_t seg, uint16_t owner);
// Early in start-up, before the BIOS first touches the port (its send sets MCR): notes
// whether a UART answers and how its IER and MCR and the PIC's mask are, which removal
// puts back.
void serial_note_port();
void serial_take(uint16_t seg);
// When another program has switched the port's interrupt off (a BIOS send clears
// OUT2, a program masks the IRQ or clears IER, a handler left the IRQ in service) while
// the vector is still this copy's: sets it up again and says so. False when it is as it
// was set up.
bool serial_repair();
// Puts this copy's vector, IER, MCR and PIC mask bit back (start-up failed late).
void serial_restore_own();

// An installed copy whose keyboard hook block is at key_block: reads its serial record.
// False when that copy hooked a transmit interrupt whose vector no longer points at it
// (a later program took the vector over), as for the five hook vectors.
bool serial_copy_on_top(FarPtr key_block);
// Whether the record read belongs to the program at psp (or there is none).
bool serial_copy_owned_by(uint16_t psp);
// Puts the found copy's IER, MCR, PIC mask bit and vector back.
void serial_copy_restore();

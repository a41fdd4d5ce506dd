// The serial port's transmit interrupt as the sixth hooked vector: setting up the UART,
// the PIC and the vector for the transmit buffer, and putting them back.
#pragma once
#include "platform/seam.h"

// At installation, for COM1 and COM2: when a UART answers at the port's address (from
// the BIOS data area), hooks its IRQ, enables its transmit interrupt and OUT2, unmasks
// the IRQ and turns the transmit buffer on. Otherwise speech goes through the BIOS.
void serial_install();
// When another program has switched the port's interrupt off (a BIOS send clears
// OUT2, a program masks the IRQ or clears IER) while the vector is still this copy's:
// sets it up again and says so. False when it is as it was set up.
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

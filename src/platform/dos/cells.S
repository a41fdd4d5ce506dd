/* The hot loop of the screen watch's look: a hash of the characters of a run of text
   cells in video memory, read in place (seam.h, seam_cells_hash). Called from -m16
   C++ with -mregparm=3: AX the segment, DX the offset, CX the number of cells; the
   hash comes back in EAX. EBX and ESI are kept;
   FS is free (the hook dispatcher restores the interrupted program's). The factor comes
   from seam.h through asm_offsets.h. */

#include "asm_offsets.h"

#undef i386

    .code16
    .arch i386
    .text

    .globl seam_cells_hash
    .type seam_cells_hash, @function
seam_cells_hash:
    movw %ax, %fs
    xorl %eax, %eax
    jcxz 2f
    pushl %esi
    pushl %ebx
    movw %dx, %si
1:  movzbl %fs:(%si), %ebx
    imull $SEAM_CELLS_FACTOR, %eax, %eax
    addl %ebx, %eax
    addw $2, %si
    loop 1b
    popl %ebx
    popl %esi
2:  retl
    .size seam_cells_hash, . - seam_cells_hash

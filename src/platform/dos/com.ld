/* One flat tiny-model image: the program starts at offset 0100h of its segment,
   right after the PSP, and code, data and BSS follow in one 64 KiB segment. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.* .data.rel.ro .data.rel.ro.*) }
    /* Collected only to be checked empty below. */
    .ctors_check : {
        *(.init_array .init_array.* .ctors .ctors.* .preinit_array)
        *(.fini_array .fini_array.* .dtors .dtors.*)
    }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.got .got.plt .plt) }
}

ASSERT(SIZEOF(.ctors_check) == 0,
       "global constructors or destructors: resident data must be constant-initialised")
ASSERT(__bss_end <= 0xF000, "the program does not fit its 64 KiB segment")

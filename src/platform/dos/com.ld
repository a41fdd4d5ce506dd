/* One flat tiny-model image: the program starts at offset 0100h of its segment,
   right after the PSP, and everything lies in one 64 KiB segment:

     0100h          the entry stub (moves the start-up part into place)
     resident_start the resident part: code, read-only data, data, BSS
     heap           the hook stacks and what start-up allocates for good
     startup_start  the start-up-only code and data, loaded right after the resident
                    data and moved up here by the stub; not kept when going resident
     startup_end    then the start-up stack, up to the top of the segment

   Start-up-only code is the files of src/startup/, runtime.cpp, and functions marked
   STARTUP_CODE (section .text..startup, which the resident patterns .text.[!.]* leave
   out); their data is those files' read-only data, STARTUP_DATA (.rodata..startup) and
   what the compiler puts beside a STARTUP_CODE function (.rodata..startup.*: its
   strings, its jump tables). */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .entry : { KEEP(*(.text.entry)) }
    /* The resident part starts on a paragraph, so that a copy of it elsewhere has a
       segment whose offsets are the same. */
    . = ALIGN(16);
    __resident_start = .;
    .text : {
        *(EXCLUDE_FILE(*/startup/*.o *runtime.cpp.o) .text
          EXCLUDE_FILE(*/startup/*.o *runtime.cpp.o) .text.[!.]*)
    }
    .rodata : {
        __rodata_start = .;
        *(EXCLUDE_FILE(*/startup/*.o *runtime.cpp.o) .rodata
          EXCLUDE_FILE(*/startup/*.o *runtime.cpp.o) .rodata.[!.]*)
    }
    .data : {
        __data_start = .;
        *(EXCLUDE_FILE(*/startup/*.o *runtime.cpp.o) .data
          EXCLUDE_FILE(*/startup/*.o *runtime.cpp.o) .data.*
          .data.rel.ro .data.rel.ro.*)
    }
    /* Collected only to be checked empty below. */
    .ctors_check : {
        *(.init_array .init_array.* .ctors .ctors.* .preinit_array)
        *(.fini_array .fini_array.* .dtors .dtors.*)
    }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(EXCLUDE_FILE(*/startup/*.o *runtime.cpp.o) .bss
          EXCLUDE_FILE(*/startup/*.o *runtime.cpp.o) .bss.* COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    /* The heap's room: dos_heap_room (seam_dos.cpp) bytes. */
    . = ALIGN(__bss_end + dos_heap_room, 16);
    .startup : AT(__image_end) {
        __startup_start = .;
        *(.text..startup)
        */startup/*.o(.text .text.*)
        *runtime.cpp.o(.text .text.*)
        *(.rodata..startup .rodata..startup.*)
        */startup/*.o(.rodata .rodata.* .data .data.*)
        *runtime.cpp.o(.rodata .rodata.* .data .data.*)
        . = ALIGN(2);
        __startup_load_end = .;
    }
    .startup_bss (NOLOAD) : {
        */startup/*.o(.bss .bss.*)
        *runtime.cpp.o(.bss .bss.*)
        . = ALIGN(16);
        __startup_end = .;
    }
    /* The assembly's empty relocation sections, here rather than placed by the linker
       wherever the start-up part happens to end; checked empty below. */
    .rel.dyn (NOLOAD) : { *(.rel.*) }
    /* The hooks' rows for the build's tools (facts/build_symbols.cpp): in the ELF file only. */
    .vestrel.hooks 0 (INFO) : { KEEP(*(.vestrel.hooks)) }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.got .got.plt .plt) }
}

__startup_size = __startup_load_end - __startup_start;
/* The entry stub's message for too little memory, where the file holds it: the stub
   prints it before it moves the start-up part. */
no_memory_text_in_file = __image_end + (no_memory_text - __startup_start);
/* The last bytes of the start-up part in the file and in its place, for the stub's
   backward move. */
__startup_file_last = __image_end + __startup_size - 1;
__startup_last = __startup_load_end - 1;

ASSERT(SIZEOF(.ctors_check) == 0,
       "global constructors or destructors: resident data must be constant-initialised")
ASSERT(SIZEOF(.rel.dyn) == 0, "relocations left: a flat image can apply none")
ASSERT(__startup_end <= 0xF000, "the program does not fit its 64 KiB segment")

# The real DOS program: build/dos/VESTREL.COM, compiled from the host build's core
# sources (cmake/sources.cmake) and the real-mode seam with the host g++ in
# -m16 mode, freestanding, and linked into one flat image at 0100h. Also builds the
# small DOS tools of the DOSBox tests and registers those tests (label "dos").

# Ninja matches the depfiles' absolute paths to its own relative ones only under this
# policy; without it every DOS step runs again on every build.
if(POLICY CMP0116)
  cmake_policy(SET CMP0116 NEW)
endif()
if(NOT VESTREL_DOS)
  return()
endif()
# g++ whatever compiler the host build uses (a clang build included): -m16 is its mode.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(DOS_GXX ${CMAKE_CXX_COMPILER})
else()
  find_program(DOS_GXX g++)
endif()
find_program(DOS_OBJCOPY objcopy)
find_program(DOS_NM nm)
find_program(DOS_OBJDUMP objdump)
if(NOT DOS_GXX OR NOT DOS_OBJCOPY OR NOT DOS_NM OR NOT DOS_OBJDUMP)
  message(WARNING "VESTREL.COM needs g++ and binutils (objcopy, nm, objdump); not building it")
  return()
endif()

set(DOS_DIR ${CMAKE_BINARY_DIR}/dos)
set(DOS_SRC ${CMAKE_SOURCE_DIR}/src)
set(DOS_LINKER_SCRIPT ${DOS_SRC}/platform/dos/com.ld)
# Size first: what stays resident is conventional memory a DOS user runs short of. Each
# of -Oz's companions makes VESTREL.COM smaller without a change in what it does (the
# size report, with and without it): keeping no value in a call-clobbered register across
# a call (-fno-caller-saves), string moves and fills as rep movs/stos in place
# (-minline-all-stringops), and the Pentium's choice among equal instruction sequences
# (-mtune=pentium; the code stays 386 code).
set(DOS_CXX_FLAGS
  -std=c++20 -m16 -march=i386 -Oz -fno-caller-saves -minline-all-stringops -mtune=pentium
  -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie
  -fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics
  -mgeneral-regs-only -mregparm=3 -mpreferred-stack-boundary=2 -nostdlib
  -ffunction-sections -fdata-sections
  # Arrays on their type's alignment, not padded to 32 bytes for vector loads that
  # 16-bit code never makes.
  -malign-data=abi
  # Every call level of a hook's work costs its 400-byte slice; a frame pointer would
  # add 4 bytes to each.
  -fomit-frame-pointer
  -fstack-usage -fcallgraph-info=su
  -Wall -Wextra -Wshadow -Werror
  -I${DOS_SRC} -I${DOS_SRC}/platform/dos -I${DOS_DIR}/gen)
set(DOS_LINK_FLAGS -m16 -nostdlib -static -Wl,--build-id=none -Wl,--gc-sections
  -Wl,--no-warn-rwx-segments -Wl,-z,noexecstack -Wl,-T,${DOS_LINKER_SCRIPT})

# g++'s own flags, which clang does not know or ignores with a warning: they leave the
# DOS compile commands that clang-tidy reads (the code they compile is the same).
set(DOS_GXX_ONLY_FLAGS -mpreferred-stack-boundary=2 -fcallgraph-info=su -malign-data=abi
  -fno-caller-saves)

# Offsets and sizes of C++ records that assembly uses, generated from the C++ definitions:
# LIST's rows (the macro ROWS of X(name, value) rows) compiled to assembly with the
# target's flags (facts/asm_offsets.cpp), then turned into gen/NAME.h, .set lines for the
# .S files, and gen/NAME_values.h, the same values in the namespace NAME for the build's
# comparison with the definitions. Every DOS object made after it waits for them.
set(DOS_GEN_DIR ${DOS_DIR}/gen)
file(MAKE_DIRECTORY ${DOS_GEN_DIR})
set(DOS_ASM_OFFSETS)
macro(vestrel_dos_asm_offsets name list rows)
  set(_gen ${DOS_GEN_DIR}/${name}.h ${DOS_GEN_DIR}/${name}_values.h)
  add_custom_command(OUTPUT ${_gen}
    COMMAND ${DOS_GXX} ${DOS_CXX_FLAGS} -include ${list} -DVESTREL_ASM_ROWS=${rows}
            -MD -MF ${DOS_GEN_DIR}/${name}.s.d -MT ${DOS_GEN_DIR}/${name}.h
            -S ${DOS_SRC}/platform/dos/facts/asm_offsets.cpp -o ${DOS_GEN_DIR}/${name}.s
    COMMAND ${CMAKE_COMMAND} -DIN=${DOS_GEN_DIR}/${name}.s -DASM=${DOS_GEN_DIR}/${name}.h
            -DCXX=${DOS_GEN_DIR}/${name}_values.h -DNAMESPACE=${name}
            -P ${DOS_SRC}/platform/dos/facts/asm_offsets.cmake
    DEPENDS ${list} ${DOS_SRC}/platform/dos/facts/asm_offsets.cpp
            ${DOS_SRC}/platform/dos/facts/asm_offsets.cmake
    DEPFILE ${DOS_GEN_DIR}/${name}.s.d
    COMMENT "DOS: ${name}.h from the C++ definitions"
    VERBATIM)
  list(APPEND DOS_ASM_OFFSETS ${_gen})
endmacro()
# The program's: every offset and size of a C++ record or hardware fact that the .S files
# of platform/dos use (asm_offsets_check.cpp compares them).
vestrel_dos_asm_offsets(asm_offsets ${DOS_SRC}/platform/dos/asm_offsets_list.h VESTREL_ASM_OFFSETS)

# Compiles one source (C++ or assembly) of the DOS target into OUT_VAR's object.
function(vestrel_dos_object src out_var)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
  set(obj ${DOS_DIR}/obj/${rel}.o)
  get_filename_component(dir ${obj} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  if(src MATCHES "\\.cpp$")
    set(flags ${DOS_CXX_FLAGS})
    list(REMOVE_ITEM flags ${DOS_GXX_ONLY_FLAGS})
    list(JOIN flags "\", \"" args)
    set_property(GLOBAL APPEND PROPERTY VESTREL_DOS_COMPILE_COMMANDS
      "{\"directory\": \"${DOS_DIR}\", \"file\": \"${src}\", \"output\": \"${obj}\",\n  \"arguments\": [\"${DOS_GXX}\", \"${args}\", \"-c\", \"${src}\", \"-o\", \"${obj}\"]}")
  endif()
  add_custom_command(OUTPUT ${obj}
    COMMAND ${DOS_GXX} ${DOS_CXX_FLAGS} -MD -MF ${obj}.d -c ${src} -o ${obj}
    DEPENDS ${src} ${DOS_ASM_OFFSETS}
    DEPFILE ${obj}.d
    COMMENT "DOS: ${rel}"
    VERBATIM)
  set(${out_var} ${obj} PARENT_SCOPE)
endfunction()

# build/dos/compile_commands.json: the C++ objects of the DOS target so far, for
# clang-tidy -p build/dos (the host build's are in build/compile_commands.json).
function(vestrel_dos_compile_commands)
  get_property(entries GLOBAL PROPERTY VESTREL_DOS_COMPILE_COMMANDS)
  list(JOIN entries ",\n" json)
  file(WRITE ${DOS_DIR}/compile_commands.json "[\n${json}\n]\n")
endfunction()

# Links objects into a .COM image. The link goes through ELF (the command line's output
# format overrides the script's binary one) because unused sections are dropped only
# there; objcopy then writes the flat image, and the ELF file stays for the size
# report and for inspection (objdump -d -Mi8086 ...).
function(vestrel_dos_program name)
  set(com ${DOS_DIR}/${name}.COM)
  set(elf ${DOS_DIR}/${name}.elf)
  add_custom_command(OUTPUT ${com} ${elf}
    COMMAND ${DOS_GXX} ${DOS_LINK_FLAGS} -Wl,--oformat=elf32-i386
            -Wl,-Map=${DOS_DIR}/${name}.map ${ARGN} -o ${elf}
    COMMAND ${DOS_OBJCOPY} -O binary ${elf} ${com}
    DEPENDS ${ARGN} ${DOS_LINKER_SCRIPT}
    COMMENT "DOS: linking ${name}.COM"
    VERBATIM)
endfunction()

set(dos_seam_objs)
foreach(src ${VESTREL_DOS_SEAM_SOURCES})
  vestrel_dos_object(${src} obj)
  list(APPEND dos_seam_objs ${obj})
endforeach()
set(dos_core_objs)
foreach(src ${VESTREL_CORE_SOURCES})
  vestrel_dos_object(${src} obj)
  list(APPEND dos_core_objs ${obj})
endforeach()

# The facts the build's tools read from the linked program (platform/dos/facts/): only
# VESTREL.COM has the hooks they name.
vestrel_dos_object(${DOS_SRC}/platform/dos/facts/build_symbols.cpp dos_facts_obj)
vestrel_dos_program(VESTREL ${dos_seam_objs} ${dos_core_objs} ${dos_facts_obj})
set(dos_size_report ${DOS_DIR}/VESTREL.size)
add_custom_command(OUTPUT ${dos_size_report} ${DOS_DIR}/VESTREL.stack
  COMMAND ${CMAKE_COMMAND} -DCOM=${DOS_DIR}/VESTREL.COM -DELF=${DOS_DIR}/VESTREL.elf
          -DNM=${DOS_NM} -DPARAM_LINES=$<TARGET_FILE:param-lines> -DVRL_DIR=${CMAKE_SOURCE_DIR}
          -DOBJDUMP=${DOS_OBJDUMP} -DMAP=${DOS_DIR}/VESTREL.map
          -DOUT=${dos_size_report} -DSTACK=${DOS_DIR}/VESTREL.stack
          -DSU_DIR=${DOS_DIR}/obj/src
          -P ${DOS_SRC}/platform/dos/size_report.cmake
  DEPENDS ${DOS_DIR}/VESTREL.COM ${DOS_DIR}/VESTREL.elf ${DOS_SRC}/platform/dos/size_report.cmake
          ${CMAKE_SOURCE_DIR}/DEFAULT.VRL param-lines
  COMMENT "DOS: size report"
  VERBATIM)
set(dos_outputs ${DOS_DIR}/VESTREL.COM ${dos_size_report})

# The DOS tools of the tests: each tests/dos/NAME.cpp is a program of its own on the
# real-mode seam (it defines vestrel_main), built as build/dos/NAME.COM.
file(GLOB dos_tools CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/dos/*.cpp)
foreach(src ${dos_tools})
  get_filename_component(tool ${src} NAME_WE)
  string(TOUPPER ${tool} tool)
  vestrel_dos_object(${src} obj)
  vestrel_dos_program(${tool} ${dos_seam_objs} ${obj})
  list(APPEND dos_outputs ${DOS_DIR}/${tool}.COM)
endforeach()

add_custom_target(vestrel_dos ALL DEPENDS ${dos_outputs})
vestrel_dos_compile_commands()

include(${CMAKE_SOURCE_DIR}/tests/dos/tests.cmake)

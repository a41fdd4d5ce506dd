# The resident program on the DOS build: HOOKTEST.COM (the hook framework and the
# real-mode dispatcher on the emulated processor), the stack budget of the hooks (the
# build fails when one does not fit its slice) and the start-up check, each with the
# test of its tool, and the DOSBox tests of the resident program (label "dos"). Comes
# after dos.cmake, whose functions and object lists it uses.

# Ninja matches the depfiles' absolute paths to its own relative ones only under this
# policy; without it every DOS step runs again on every build.
if(POLICY CMP0116)
  cmake_policy(SET CMP0116 NEW)
endif()
if(NOT TARGET vestrel_dos)
  return()
endif()

# HOOKTEST: its own sources, the seam and the framework with what the framework calls.
# probe.S takes the offsets of the records it shares with hooktest.cpp from probe.h.
vestrel_dos_asm_offsets(probe_offsets ${CMAKE_SOURCE_DIR}/tests/dos/hooktest/probe.h PROBE_ASM_OFFSETS)
file(GLOB hooktest_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/dos/hooktest/*.cpp ${CMAKE_SOURCE_DIR}/tests/dos/hooktest/*.S)
set(hooktest_objs)
foreach(src ${hooktest_sources})
  vestrel_dos_object(${src} obj)
  list(APPEND hooktest_objs ${obj})
endforeach()
foreach(core hooks/hook_framework platform/bios platform/dos)
  list(APPEND hooktest_objs ${DOS_DIR}/obj/src/${core}.cpp.o)
endforeach()
vestrel_dos_program(HOOKTEST ${dos_seam_objs} ${hooktest_objs})
vestrel_dos_compile_commands()

# The worst-case stack use of each hook entry against its slice, from the compiler's
# stack-usage and call-graph files of VESTREL.COM's objects and its disassembly; the slice
# size and the hook entries come from the linked program's symbols. The build
# fails when a hook leaves less than VESTREL_STACK_MIN_MARGIN bytes of its slice: room
# for a change to add a frame without the next one overflowing it.
set(VESTREL_STACK_MIN_MARGIN 32)
find_package(Python3 COMPONENTS Interpreter)
find_program(DOS_OBJDUMP objdump)
if(NOT Python3_FOUND OR NOT DOS_OBJDUMP)
  message(FATAL_ERROR "the stack check of VESTREL.COM needs python3 and objdump "
                      "(-DVESTREL_DOS=OFF builds without the DOS program)")
endif()
set(dos_budget ${DOS_DIR}/VESTREL.budget)
add_custom_command(OUTPUT ${dos_budget}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/stack-budget
          --objects ${DOS_DIR}/obj/src --elf ${DOS_DIR}/VESTREL.elf
          --objdump ${DOS_OBJDUMP} --min-margin ${VESTREL_STACK_MIN_MARGIN} --out ${dos_budget}
  DEPENDS ${DOS_DIR}/VESTREL.COM ${CMAKE_SOURCE_DIR}/tools/stack-budget
  COMMENT "DOS: stack budget of the hooks"
  VERBATIM)
add_test(NAME stack_budget
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/stack_budget_test.py
          ${CMAKE_SOURCE_DIR}/tools/stack-budget)

# Nothing a hook reaches may lie in the start-up part, which going resident does not
# keep (tools/startup-check, on the same call graph): the build fails when something does.
set(dos_startup_check ${DOS_DIR}/VESTREL.startup)
add_custom_command(OUTPUT ${dos_startup_check}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/startup-check
          --objects ${DOS_DIR}/obj/src --elf ${DOS_DIR}/VESTREL.elf
          --objdump ${DOS_OBJDUMP} --nm ${DOS_NM} --unreached --out ${dos_startup_check}
  DEPENDS ${DOS_DIR}/VESTREL.COM ${CMAKE_SOURCE_DIR}/tools/startup-check
          ${CMAKE_SOURCE_DIR}/tools/stack-budget
  COMMENT "DOS: nothing the hooks reach in the start-up part"
  VERBATIM)

add_test(NAME startup_check
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/startup_check_test.py
          ${CMAKE_SOURCE_DIR}/tools/startup-check)

add_custom_target(vestrel_dos_resident ALL
  DEPENDS ${DOS_DIR}/HOOKTEST.COM ${dos_budget} ${dos_startup_check})

include(${CMAKE_SOURCE_DIR}/tests/dos/resident_tests.cmake)

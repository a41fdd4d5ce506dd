# The resident program on the DOS build: HOOKTEST.COM (the hook framework and the
# real-mode dispatcher on the emulated processor) and the DOSBox tests of the
# resident program (label "dos"). Comes after dos.cmake, whose functions and object
# lists it uses.
if(NOT TARGET vestrel_dos)
  return()
endif()

# HOOKTEST: its own sources, the seam and the framework with what the framework calls.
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

add_custom_target(vestrel_dos_resident ALL DEPENDS ${DOS_DIR}/HOOKTEST.COM)

include(${CMAKE_SOURCE_DIR}/tests/dos/resident_tests.cmake)

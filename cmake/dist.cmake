# What Vestrel's users get: the manual and the licence as DOS text files in build/dist
# (tools/package makes and checks them).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(DIST_TOOL ${CMAKE_SOURCE_DIR}/tools/package)
file(MAKE_DIRECTORY ${DIST_DIR})

# One source for each: the manual is written in docs/ and the licence at the root, with LF
# line ends; the DOS copies are made from them on every build that changes them.
set(dist_texts)
foreach(pair "docs/manual.txt=VESTREL.TXT" "LICENSE=LICENSE.TXT")
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 src)
  list(GET pair 1 out)
  add_custom_command(OUTPUT ${DIST_DIR}/${out}
    COMMAND ${Python3_EXECUTABLE} ${DIST_TOOL} text ${CMAKE_SOURCE_DIR}/${src} ${DIST_DIR}/${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/${src} ${DIST_TOOL}
    COMMENT "dist: ${out}"
    VERBATIM)
  list(APPEND dist_texts ${DIST_DIR}/${out})
endforeach()
add_custom_target(vestrel_dist_texts ALL DEPENDS ${dist_texts})

add_test(NAME dist.package_tool
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/package_test.py ${DIST_TOOL})
add_test(NAME dist.texts COMMAND ${Python3_EXECUTABLE} ${DIST_TOOL} check-text ${dist_texts})

# The FreeDOS package and the floppy image, made on every build: the source archive in
# the package holds whatever git tracks, which no list of dependencies here would cover.
if(NOT TARGET vestrel_dos)
  return()
endif()
find_program(DIST_MFORMAT mformat)
if(NOT DIST_MFORMAT)
  message(WARNING "no mtools (Debian package mtools): build/dist/VESTREL.ZIP and VESTREL.IMG "
                  "are not made")
  return()
endif()
add_custom_target(vestrel_dist ALL
  COMMAND ${Python3_EXECUTABLE} ${DIST_TOOL} dist --com ${DOS_DIR}/VESTREL.COM
          --texts ${DIST_DIR} --source ${CMAKE_SOURCE_DIR} --out ${DIST_DIR}
  BYPRODUCTS ${DIST_DIR}/VESTREL.ZIP ${DIST_DIR}/VESTREL.IMG ${DIST_DIR}/VESTREL.LSM
  DEPENDS vestrel_dos vestrel_dist_texts
  COMMENT "dist: VESTREL.ZIP and VESTREL.IMG"
  VERBATIM)
add_test(NAME dist.package COMMAND ${Python3_EXECUTABLE} ${DIST_TOOL} check ${DIST_DIR})

# Vestrel in DOSBox as a user installs it (label "dos").
foreach(case elsewhere package floppy)
  add_test(NAME dos.${case}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dos/dist_tests.py
            --build ${CMAKE_BINARY_DIR} ${case})
  set_tests_properties(dos.${case} PROPERTIES LABELS dos TIMEOUT 300)
endforeach()

# Prints (and writes to OUT) the size figures of VESTREL.COM: the file's size and the
# paragraphs that staying resident keeps. Offsets count from the PSP (the image is
# linked at 0100h of the PSP's segment): the resident part runs from the PSP to the
# heap break, which is the paragraph-aligned end of BSS plus what the installation
# takes from the heap (the hook stacks, dos_install_heap).
# Also writes STACK: every function's stack use from the compiler's -fstack-usage
# files under SU_DIR, largest first (the return address included; the assembly
# helpers of platform/dos are not in it).
# Run as: cmake -DCOM=.. -DELF=.. -DNM=.. -DOUT=.. -DSTACK=.. -DSU_DIR=.. -P size_report.cmake
file(SIZE ${COM} com_size)
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE syms RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${ELF}")
endif()
foreach(name __image_end __bss_end dos_install_heap)
  if(NOT syms MATCHES "([0-9a-fA-F]+) [A-Za-z] ${name}\n")
    message(FATAL_ERROR "size report: no symbol ${name} in ${ELF}")
  endif()
  math(EXPR ${name} "0x${CMAKE_MATCH_1}")
endforeach()
math(EXPR heap_start "(${__bss_end} + 15) / 16 * 16")
math(EXPR image_paras "${heap_start} / 16")
math(EXPR heap_break "${heap_start} + ${dos_install_heap}")
math(EXPR paras "(${heap_break} + 15) / 16")
math(EXPR resident_bytes "${paras} * 16")
set(report
  "VESTREL.COM: ${com_size} bytes, image end ${__bss_end} bytes (${image_paras} paragraphs) from the PSP\n"
  "VESTREL.COM resident: ${paras} paragraphs (${resident_bytes} bytes): the image and ${dos_install_heap} bytes of hook stacks\n")
string(CONCAT report ${report})
file(WRITE ${OUT} "${report}")
message(STATUS "${report}")

file(GLOB_RECURSE su_files ${SU_DIR}/*.su)
set(rows)
foreach(su ${su_files})
  file(STRINGS ${su} entries)
  foreach(entry ${entries})
    if(entry MATCHES "^(.*)\t([0-9]+)\t([a-z,]+)$")
      string(LENGTH "${CMAKE_MATCH_2}" digits)
      math(EXPR pad "6 - ${digits}")
      string(REPEAT " " ${pad} spaces)
      get_filename_component(where "${CMAKE_MATCH_1}" NAME)
      list(APPEND rows "${spaces}${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${where}")
    endif()
  endforeach()
endforeach()
list(SORT rows ORDER DESCENDING)
list(JOIN rows "\n" text)
file(WRITE ${STACK} "${text}\n")
list(LENGTH rows count)
list(GET rows 0 largest)
string(STRIP "${largest}" largest)
message(STATUS "VESTREL.COM stack use: ${count} functions, largest ${largest} (all in ${STACK})")

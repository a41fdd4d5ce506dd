# Prints (and writes to OUT) the size figures of VESTREL.COM: the file's size and the
# paragraphs that staying resident keeps, in both placements. Offsets count from the
# PSP (the image is linked at 0100h of the PSP's segment): in conventional memory the
# resident part runs from the PSP to the heap break, which is the paragraph-aligned end
# of BSS plus what the installation takes from the heap (the hook stacks,
# dos_install_heap, and the parameter lines as the loader keeps them from VRL, the
# bundled parameter file); in upper memory from the resident start (after the entry
# stub) to the same break. The start-up part (com.ld) is not kept in either.
# Also writes STACK: every function's stack use from the compiler's -fstack-usage
# files under SU_DIR, largest first (the return address included; the assembly
# helpers of platform/dos are not in it).
# Run as: cmake -DCOM=.. -DELF=.. -DNM=.. -DVRL=.. -DOUT=.. -DSTACK=.. -DSU_DIR=.. -P size_report.cmake
file(SIZE ${COM} com_size)

# The characters the loader keeps of a parameter file (speech/synth.cpp): eight lines of
# at most 254 characters each, CR LF read as LF and a Ctrl+Z ending the text; of each
# line what comes before its line feed or zero byte.
function(param_lines_kept vrl out_var)
  file(READ ${vrl} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  set(at 0)
  set(kept 0)
  foreach(line RANGE 1 8)
    set(n 0)
    set(len -1)
    while(n LESS 254 AND at LESS size)
      math(EXPR i "${at} * 2")
      string(SUBSTRING "${hex}" ${i} 2 c)
      if(c STREQUAL "1a")
        set(size ${at})
        break()
      endif()
      math(EXPR at "${at} + 1")
      if(c STREQUAL "0d" AND at LESS size)
        math(EXPR i "${at} * 2")
        string(SUBSTRING "${hex}" ${i} 2 next)
        if(next STREQUAL "0a")
          math(EXPR at "${at} + 1")
          set(c 0a)
        endif()
      endif()
      if(len EQUAL -1 AND (c STREQUAL "0a" OR c STREQUAL "00"))
        set(len ${n})
      endif()
      math(EXPR n "${n} + 1")
      if(c STREQUAL "0a")
        break()
      endif()
    endwhile()
    if(len EQUAL -1)
      set(len ${n})
    endif()
    math(EXPR kept "${kept} + ${len}")
  endforeach()
  set(${out_var} ${kept} PARENT_SCOPE)
endfunction()
param_lines_kept(${VRL} param_lines)
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE syms RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${ELF}")
endif()
foreach(name __resident_start __rodata_start __data_start __image_end __bss_start __bss_end
             __startup_start __startup_load_end dos_install_heap)
  if(NOT syms MATCHES "([0-9a-fA-F]+) [A-Za-z] ${name}\n")
    message(FATAL_ERROR "size report: no symbol ${name} in ${ELF}")
  endif()
  math(EXPR ${name} "0x${CMAKE_MATCH_1}")
endforeach()
math(EXPR image_paras "${__bss_end} / 16")
math(EXPR heap_break "${__bss_end} + ${dos_install_heap} + ${param_lines}")
math(EXPR low_paras "(${heap_break} + 15) / 16")
math(EXPR low_bytes "${low_paras} * 16")
math(EXPR up_paras "(${heap_break} - ${__resident_start} + 15) / 16")
math(EXPR up_bytes "${up_paras} * 16")
math(EXPR stub "${__resident_start} - 256")
math(EXPR code "${__rodata_start} - ${__resident_start}")
math(EXPR rodata "${__data_start} - ${__rodata_start}")
math(EXPR data "${__image_end} - ${__data_start}")
math(EXPR bss "${__bss_end} - ${__bss_start}")
math(EXPR startup "${__startup_load_end} - ${__startup_start}")
set(parts "code ${code}, read-only data ${rodata}, data ${data}, BSS ${bss}, hook stacks ${dos_install_heap}, parameter lines ${param_lines}")
set(report
  "VESTREL.COM: ${com_size} bytes, image end ${__bss_end} bytes (${image_paras} paragraphs) from the PSP\n"
  "VESTREL.COM resident in conventional memory: ${low_paras} paragraphs (${low_bytes} bytes): PSP 256, entry ${stub}, ${parts}\n"
  "VESTREL.COM resident in upper memory: ${up_paras} paragraphs (${up_bytes} bytes): ${parts}\n"
  "VESTREL.COM start-up part, not kept: ${startup} bytes\n")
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

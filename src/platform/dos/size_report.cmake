# Prints (and writes to OUT) the size figures of VESTREL.COM: the file's size and the
# paragraphs that staying resident keeps, in both placements. Offsets count from the
# PSP (the image is linked at 0100h of the PSP's segment): in conventional memory the
# resident part runs from the PSP to the heap break, which is the paragraph-aligned end
# of BSS plus what the installation takes from the heap (the hook stacks,
# dos_install_heap, and the parameter lines as the loader keeps them from DEFAULT.VRL in
# VRL_DIR, counted by PARAM_LINES, the loader run on the simulated PC); in upper memory
# from the resident start (after the entry stub) to the same break. The start-up part
# (com.ld) is not kept in either.
# The screen watch's share of the resident part comes from the link map (MAP): the
# sections of its modules kept in the link, the size of its records (the absolute symbol
# size_watch_record), the functions elsewhere that exist for it alone (WATCH_ONLY, by
# nm) and the calls into it from other modules (their instructions, by objdump).
# Also writes STACK: every function's stack use from the compiler's -fstack-usage
# files under SU_DIR, largest first (the return address included; the assembly
# helpers of platform/dos are not in it).
# Run as: cmake -DCOM=.. -DELF=.. -DNM=.. -DOBJDUMP=.. -DMAP=.. -DPARAM_LINES=.. -DVRL_DIR=..
#   -DOUT=.. -DSTACK=.. -DSU_DIR=.. -P size_report.cmake

# Section names compared as strings, never as the variables of the same name (rodata).
cmake_policy(SET CMP0054 NEW)
file(SIZE ${COM} com_size)

# The characters the loader keeps of the bundled parameter file, counted by the loader
# itself (tools/param-lines runs it on the simulated PC).
execute_process(COMMAND ${PARAM_LINES} ${VRL_DIR} OUTPUT_VARIABLE param_lines
                ERROR_VARIABLE param_error RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT param_lines MATCHES "^[0-9]+$")
  message(FATAL_ERROR "size report: ${PARAM_LINES} ${VRL_DIR} gave no count: ${param_error}")
endif()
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

# The screen watch.
set(WATCH_MODULE "(/screen/watch\\.cpp|/screen/watch_colours\\.cpp|/platform/dos/cells\\.S)\\.o")
set(WATCH_ONLY video_text_screen screen_watch_toggle cmd_screen_watch)
file(READ ${MAP} map)
string(FIND "${map}" "Linker script and memory map" kept_at)
string(SUBSTRING "${map}" ${kept_at} -1 map)
string(REGEX MATCHALL " \\.[a-z]+[^ \n]*[ \n]+0x[0-9a-f]+ +0x[0-9a-f]+ [^\n]*${WATCH_MODULE}" watch_sections "${map}")
if(NOT watch_sections)
  message(FATAL_ERROR "size report: no sections of the screen watch's module ${WATCH_MODULE} in ${MAP}")
endif()
set(watch_code 0)
set(watch_rodata 0)
set(watch_data 0)
foreach(section ${watch_sections})
  string(REGEX MATCH "^ \\.([a-z]+)[^ \n]*[ \n]+0x[0-9a-f]+ +0x([0-9a-f]+)" _ "${section}")
  math(EXPR bytes "0x${CMAKE_MATCH_2}")
  if(CMAKE_MATCH_1 STREQUAL "text")
    math(EXPR watch_code "${watch_code} + ${bytes}")
  elseif(CMAKE_MATCH_1 STREQUAL "rodata")
    math(EXPR watch_rodata "${watch_rodata} + ${bytes}")
  else()
    math(EXPR watch_data "${watch_data} + ${bytes}")
  endif()
endforeach()
if(NOT syms MATCHES "([0-9a-fA-F]+) [Aa] size_watch_record\n")
  message(FATAL_ERROR "size report: no symbol size_watch_record in ${ELF}")
endif()
math(EXPR watch_record "0x${CMAKE_MATCH_1}")
execute_process(COMMAND ${NM} -S -C ${ELF} OUTPUT_VARIABLE sized_syms RESULT_VARIABLE rc)
execute_process(COMMAND ${OBJDUMP} -d -m i386 -M data16,addr16 ${ELF}
                OUTPUT_VARIABLE disassembly RESULT_VARIABLE rc2)
if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 0)
  message(FATAL_ERROR "nm -S or objdump failed on ${ELF}")
endif()
set(watch_only 0)
set(watch_only_parts)
foreach(name ${WATCH_ONLY})
  if(sized_syms MATCHES "[0-9a-f]+ ([0-9a-f]+) [tT] ([^\n]*::)?${name}\\(")
    math(EXPR bytes "0x${CMAKE_MATCH_1}")
    math(EXPR watch_only "${watch_only} + ${bytes}")
    list(APPEND watch_only_parts "${name} ${bytes}")
  else()
    message(FATAL_ERROR "size report: no function ${name} in ${ELF} (WATCH_ONLY names it)")
  endif()
endforeach()
list(JOIN watch_only_parts " + " watch_only_parts)
string(REGEX MATCHALL "\n +[0-9a-f]+:\t[0-9a-f ]+\tcall[^\n]*<_Z[0-9]+watch_[a-z_]+" watch_calls "${disassembly}")
set(watch_call_bytes 0)
list(LENGTH watch_calls watch_call_count)
foreach(call ${watch_calls})
  string(REGEX MATCH ":\t([0-9a-f ]+)\t" _ "${call}")
  string(STRIP "${CMAKE_MATCH_1}" raw)
  string(REPLACE " " ";" raw "${raw}")
  list(LENGTH raw bytes)
  math(EXPR watch_call_bytes "${watch_call_bytes} + ${bytes}")
endforeach()
math(EXPR watch_total "${watch_code} + ${watch_rodata} + ${watch_data} + ${watch_record} + ${watch_only} + ${watch_call_bytes}")
list(APPEND report
  "VESTREL.COM screen watch: ${watch_total} bytes of the resident part: module code ${watch_code}, read-only data ${watch_rodata}, data ${watch_data}, record ${watch_record}, for it alone elsewhere ${watch_only} (${watch_only_parts}), ${watch_call_count} calls into it ${watch_call_bytes} (their arguments' moves not counted)\n")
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

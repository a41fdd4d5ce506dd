# Prints (and writes to OUT) the size figures of VESTREL.COM: the file's size and the
# paragraphs that staying resident keeps. Offsets count from the PSP (the image is
# linked at 0100h of the PSP's segment): the resident part runs from the PSP to the
# heap break, which is the paragraph-aligned end of BSS plus what the installation
# takes from the heap (the hook stacks, dos_install_heap).
# Run as: cmake -DCOM=.. -DELF=.. -DNM=.. -DOUT=.. -P size_report.cmake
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
math(EXPR heap_break "${heap_start} + ${dos_install_heap}")
math(EXPR paras "(${heap_break} + 15) / 16")
math(EXPR resident_bytes "${paras} * 16")
math(EXPR bss_bytes "${__bss_end} - ${__image_end}")
set(report
  "VESTREL.COM: ${com_size} bytes (code and data), BSS ${bss_bytes} bytes, image end ${__bss_end} bytes from the PSP\n"
  "VESTREL.COM resident: ${paras} paragraphs (${resident_bytes} bytes) = image end + ${dos_install_heap} bytes of hook stacks from the heap\n")
string(CONCAT report ${report})
file(WRITE ${OUT} "${report}")
message(STATUS "${report}")

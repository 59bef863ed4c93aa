# Runs the printer host and the same sequence on the original interface:
# the printer host prints the expected text byte for byte, and the
# original interface prints the same bytes up to the printer's typed JSON.
#   cmake -DHOST=<printer host> -DABI_HOST=<abi host> -DEXPECTED=<file> -P c_printer_host_check.cmake
cmake_minimum_required(VERSION 3.25)
foreach(program HOST ABI_HOST)
  execute_process(COMMAND ${${program}} OUTPUT_VARIABLE ${program}_out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${${program}} failed: ${rc}")
  endif()
endforeach()
file(READ ${EXPECTED} expected)
if(NOT HOST_out STREQUAL expected)
  message(FATAL_ERROR "the printer host's output differs from ${EXPECTED}\n"
                      "---- expected\n${expected}---- actual\n${HOST_out}----")
endif()
string(FIND "${HOST_out}" "\nresults:" results_at)
string(SUBSTRING "${HOST_out}" ${results_at} -1 rest)
string(FIND "${rest}" "\n{" end_at)  # the typed JSON after the results line
math(EXPR shared_len "${results_at} + ${end_at} + 1")
string(SUBSTRING "${HOST_out}" 0 ${shared_len} shared)
if(NOT ABI_HOST_out STREQUAL shared)
  message(FATAL_ERROR "the original interface prints otherwise\n"
                      "---- printers\n${shared}---- original interface\n${ABI_HOST_out}----")
endif()

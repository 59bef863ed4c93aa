# Runs the C host and compares its standard output with the expected text,
# byte for byte.  With UP_TO, only the expected text up to the end of the
# first line that starts with UP_TO (another build of the host that prints
# the same sequence without what follows).
#   cmake -DHOST=<program> [-DARG=<argument>] -DEXPECTED=<file> [-DUP_TO=<text>] -P c_host_check.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${HOST} ${ARG} OUTPUT_VARIABLE actual RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${HOST} failed: ${rc}")
endif()
file(READ ${EXPECTED} expected)
if(DEFINED UP_TO)
  string(FIND "${expected}" "\n${UP_TO}" at)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${expected}" ${from} -1 rest)
  string(FIND "${rest}" "\n" line_end)
  math(EXPR len "${from} + ${line_end} + 1")
  string(SUBSTRING "${expected}" 0 ${len} expected)
endif()
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}\n"
                      "---- expected\n${expected}---- actual\n${actual}----")
endif()

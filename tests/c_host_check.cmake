# Runs the C host and compares its standard output with the expected text,
# byte for byte.
#   cmake -DHOST=<program> [-DARG=<argument>] -DEXPECTED=<file> -P c_host_check.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${HOST} ${ARG} OUTPUT_VARIABLE actual RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${HOST} failed: ${rc}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}\n"
                      "---- expected\n${expected}---- actual\n${actual}----")
endif()

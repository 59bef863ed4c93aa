# Runs cliprn once and checks what it did, byte for byte:
#   cmake -DCLIPRN=program -DARGS=a|b -DSTATUS=0 [-DOUT=f1|f2] [-DERR=file]
#         [-DSTDIN=file] [-DSTDOUT=file] [-DWRAPPER=cmd|arg]
#         [-DENV=NAME=VALUE|--unset=NAME] -DWORK=scratch-file -P check_run.cmake
# OUT: files whose concatenation is the expected stdout (none: empty).
# ERR: file holding the expected stderr (none: empty).
# STDIN: the file given as standard input (none: /dev/null).
# STDOUT: the file given as standard output instead of WORK (/dev/full to
# see a write error); then stdout is not compared.
# ENV: changes to the environment, as `cmake -E env` takes them (LC_ALL is
# C unless ENV sets it).
# Lists are separated by "|" because CTest splits arguments at ";".
foreach(var ARGS OUT WRAPPER ENV)
  string(REPLACE "|" ";" ${var} "${${var}}")
endforeach()
if(NOT STDIN)
  set(STDIN /dev/null)
endif()

# The locale says how texts are measured: every run starts in the C
# locale, whatever the machine's, and a case's ENV may set another.
set(with_env ${CMAKE_COMMAND} -E env LC_ALL=C ${ENV})

set(stdout_file ${WORK})
if(STDOUT)
  set(stdout_file ${STDOUT})
endif()
execute_process(COMMAND ${with_env} ${WRAPPER} ${CLIPRN} ${ARGS}
                INPUT_FILE ${STDIN}
                OUTPUT_FILE ${stdout_file}
                ERROR_VARIABLE err
                RESULT_VARIABLE status)

set(problems "")
if(NOT status STREQUAL STATUS)
  string(APPEND problems "exit status ${status}, expected ${STATUS}\n")
endif()

set(expected_err "")
if(ERR)
  file(READ ${ERR} expected_err)
endif()
if(NOT err STREQUAL expected_err)
  string(APPEND problems "stderr is:\n${err}-- expected:\n${expected_err}--\n")
endif()

if(STDOUT)
  set(OUT "")
  file(WRITE ${WORK} "")
endif()
set(expected_out ${WORK}.expected)
if(OUT)
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${OUT} OUTPUT_FILE ${expected_out})
else()
  file(WRITE ${expected_out} "")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK} ${expected_out}
                RESULT_VARIABLE differ)
if(differ)
  execute_process(COMMAND diff -u ${expected_out} ${WORK} OUTPUT_VARIABLE diff)
  string(APPEND problems "stdout differs from the expected bytes:\n${diff}")
endif()

if(problems)
  string(REPLACE ";" " " shown "${WRAPPER};${CLIPRN};${ARGS}")
  message(FATAL_ERROR "${shown}\n${problems}")
endif()

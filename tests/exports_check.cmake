# Checks what the shared library exports: its defined dynamic symbols are
# exactly the public API, the host functions are left undefined for the
# loading process to provide, and the soname carries the ABI version.
#   cmake -DLIB=<file> -DNM=<nm> -DOBJDUMP=<objdump> -P exports_check.cmake
cmake_minimum_required(VERSION 3.25)
set(public_api
  path_to_tokens free_token_stack print_token_stack
  get_display_tokens free_prn_state
  cli_generic_show_plain cli_generic_show_table cli_generic_show_json
  add_new_table_col update_table_col free_disp_table split_table print_table
  cli_print_set_output cli_print_set_width cli_print_set_text cli_print_set_table
  cli_print_version cli_print_last_error
  cli_printer_new cli_printer_free cli_printer_set_width cli_printer_set_text
  cli_printer_set_table cli_printer_set_output cli_printer_set_writer cli_printer_show
  cli_print_set_columns cli_print_set_sort cli_printer_set_columns cli_printer_set_sort
  cli_print_set_messages cli_printer_set_messages
  cli_print_set_listing cli_printer_set_listing
  cli_print_set_key_columns cli_printer_set_key_columns
  cli_print_set_filter cli_print_filter_error cli_printer_set_filter cli_printer_filter_error
  g_auto_layout g_path_context)
set(host_functions cmd_rsp_attr_getnext cmd_path_get cmd_attr_2str)
set(soname libcliprn.so.1)

# The symbol names of `nm -D` with the given option, sorted.
function(dynamic_symbols option out)
  execute_process(COMMAND ${NM} -D ${option} ${LIB}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} -D ${option} ${LIB} failed: ${rc}")
  endif()
  string(REGEX MATCHALL "[^ \n]+\n" names "${listing}")
  string(REPLACE "\n" "" names "${names}")
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

dynamic_symbols(--defined-only defined)
set(expected ${public_api})
list(SORT expected)
if(NOT defined STREQUAL expected)
  set(extra ${defined})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${defined})
  message(FATAL_ERROR "defined dynamic symbols differ from the public API\n"
                      "  not in the API: ${extra}\n  missing: ${missing}")
endif()

dynamic_symbols(--undefined-only undefined)
foreach(name IN LISTS host_functions)
  if(NOT name IN_LIST undefined)
    message(FATAL_ERROR "${name} is not an undefined symbol of ${LIB}")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${LIB} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIB} failed: ${rc}")
endif()
if(NOT headers MATCHES "\n *SONAME +([^ \n]+)\n")
  message(FATAL_ERROR "${LIB} has no soname")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL soname)
  message(FATAL_ERROR "soname is ${CMAKE_MATCH_1}, not ${soname}")
endif()

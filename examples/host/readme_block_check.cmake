# Checks that the README shows a file exactly: the fenced block right after
# the README's line "<!-- NAME -->" (NAME: the file's name) must equal the
# file, byte for byte.
#   cmake -DREADME=<README.md> -DFILE=<file> -P readme_block_check.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${README} readme)
file(READ ${FILE} expected)
get_filename_component(name ${FILE} NAME)
string(FIND "${readme}" "<!-- ${name} -->\n```" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} has no line \"<!-- ${name} -->\" before a fenced block")
endif()
string(SUBSTRING "${readme}" ${at} -1 rest)
string(FIND "${rest}" "\n" fence_end)   # the marker line
string(SUBSTRING "${rest}" ${fence_end} -1 rest)
string(SUBSTRING "${rest}" 1 -1 rest)
string(FIND "${rest}" "\n" fence_end)   # the opening fence
math(EXPR fence_end "${fence_end} + 1")
string(SUBSTRING "${rest}" ${fence_end} -1 rest)
string(FIND "${rest}" "```\n" end)
if(end EQUAL -1)
  message(FATAL_ERROR "the README's block of ${name} is not closed")
endif()
string(SUBSTRING "${rest}" 0 ${end} shown)
if(NOT shown STREQUAL expected)
  message(FATAL_ERROR "the README's block of ${name} differs from ${FILE}:\n"
                      "---- file\n${expected}---- README\n${shown}----")
endif()

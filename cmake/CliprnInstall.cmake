# Install rules: the shared library with its soname links and its
# headers (in PREFIX/include/cliprn), a pkg-config file, a CMake package
# (cliprn::cliprn) and the README's minimal host among the documentation's
# examples.  Every path written into the package files is relative to where
# they are installed, so an installed tree keeps working when it is moved.
include(CMakePackageConfigHelpers)

set(CLIPRN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/cliprn)
set(CLIPRN_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS cliprn EXPORT cliprnTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cliprn)
install(EXPORT cliprnTargets NAMESPACE cliprn:: DESTINATION ${CLIPRN_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/cliprnConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/cliprnConfig.cmake
  INSTALL_DESTINATION ${CLIPRN_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/cliprnConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/cliprnConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/cliprnConfigVersion.cmake
        DESTINATION ${CLIPRN_CMAKE_DIR})

# pkg-config: the prefix is found from the .pc file's own directory.  An
# absolute libdir or includedir is kept as given (such a tree cannot move).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(CLIPRN_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _cliprn_pc_to_prefix
       ${CMAKE_INSTALL_PREFIX}/${CLIPRN_PKGCONFIG_DIR} ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" _cliprn_pc_to_prefix "${_cliprn_pc_to_prefix}")
  set(CLIPRN_PC_PREFIX "\${pcfiledir}/${_cliprn_pc_to_prefix}")
endif()
foreach(_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
    set(CLIPRN_PC_${_dir} "${CMAKE_INSTALL_${_dir}}")
  else()
    set(CLIPRN_PC_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/cliprn.pc.in ${CMAKE_CURRENT_BINARY_DIR}/cliprn.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/cliprn.pc DESTINATION ${CLIPRN_PKGCONFIG_DIR})

# The README's minimal host and the output it prints, beside the example
# shell's sources: the smallest program to copy (pkg-config or CMake).
install(FILES ${PROJECT_SOURCE_DIR}/examples/host/minimal_host.c
              ${PROJECT_SOURCE_DIR}/examples/host/minimal_host.out
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/host)

# What an installation holds besides the library and its CMake package: the
# pkg-config file, the showcase program and the licence. Also keeps ctest
# from running test programs of an earlier configuration.

# zephrin.pc, written when installing: the prefix is only known then
# (`cmake --install build --prefix DIR` chooses it). libdir and includedir
# are written under ${prefix} unless they were configured as absolute
# folders (the escapes keep "${prefix}" for the file itself). Each prefix
# gets a file of its own in the build folder, so that installations of one
# build into several prefixes at once (the package tests) do not write
# each other's.
foreach(_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
    set(_zephrin_pc_${_dir} "${CMAKE_INSTALL_${_dir}}")
  else()
    set(_zephrin_pc_${_dir} "\\\${prefix}/${CMAKE_INSTALL_${_dir}}")
  endif()
endforeach()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(_zephrin_pc_dest "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
  set(_zephrin_pc_dest "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
install(CODE "
  set(ZEPHRIN_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(ZEPHRIN_PC_LIBDIR \"${_zephrin_pc_LIBDIR}\")
  set(ZEPHRIN_PC_INCLUDEDIR \"${_zephrin_pc_INCLUDEDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  string(MD5 _zephrin_pc_key \"\${CMAKE_INSTALL_PREFIX}\")
  set(_zephrin_pc \"${CMAKE_BINARY_DIR}/pkgconfig/\${_zephrin_pc_key}/zephrin.pc\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/zephrin.pc.in\" \"\${_zephrin_pc}\" @ONLY)
  file(INSTALL DESTINATION \"${_zephrin_pc_dest}\" TYPE FILE FILES \"\${_zephrin_pc}\")
")

# The showcase, installed as zephrin-showcase; it finds the library beside
# it in the installation.
set_target_properties(showcase PROPERTIES OUTPUT_NAME zephrin-showcase
  INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
install(TARGETS showcase RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A build folder configured once with the tests and again without them keeps
# the old test list: ctest would run test programs that are no longer built
# and pass on stale code. Without tests there is no list.
if(NOT ZEPHRIN_BUILD_TESTS)
  file(REMOVE ${CMAKE_BINARY_DIR}/CTestTestfile.cmake ${CMAKE_BINARY_DIR}/DartConfiguration.tcl)
endif()

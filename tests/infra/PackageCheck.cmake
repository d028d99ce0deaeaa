# Installs the build tree into a fresh prefix, then configures, builds and runs
# the applications in package/ against it, once through the CMake package and
# once through pkg-config. Run with cmake -P and -DBUILD_DIR=...
# -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... [-DSANITIZE=...].
foreach(v BUILD_DIR SOURCE_DIR WORK_DIR CXX)
  if(NOT ${v})
    message(FATAL_ERROR "PackageCheck: ${v} is not set")
  endif()
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "PackageCheck: ${what} failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ok\n${out}")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f lib/cmake/Zephrin/ZephrinConfig.cmake lib/cmake/Zephrin/ZephrinConfigVersion.cmake
          include/zephrin/rtl/Strings.h lib/pkgconfig/zephrin.pc bin/zephrin-showcase share/doc/Zephrin/LICENSE)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "PackageCheck: the installation lacks ${f}")
  endif()
endforeach()

# The umbrella header names every installed header but the engine's own:
# its routines on raw ODBC handles, the byte layouts behind them, and the
# parts of the engine cursor (the cursor header includes them).
set(engine_own Blob.h BlockCache.h ByteLayout.h Catalog.h Connect.h ConnectionInfo.h Handles.h Odbc.h
    ParamRefSlot.h PendingLongValues.h Prepare.h ProcParamDesc.h Results.h RowChanges.h RowLayout.h Transactions.h)
file(READ ${prefix}/include/zephrin/zephrin.h umbrella)
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/zephrin/*.h)
set(missing "")
foreach(h IN LISTS headers)
  get_filename_component(name ${h} NAME)
  list(FIND engine_own ${name} own)
  # The Qt module's headers belong to its own library, not to the umbrella.
  if(h STREQUAL "zephrin/zephrin.h" OR h MATCHES "^zephrin/qt/" OR (h MATCHES "^zephrin/engine/" AND NOT own EQUAL -1))
    continue()
  endif()
  string(FIND "${umbrella}" "#include \"${h}\"" at)
  if(at EQUAL -1)
    list(APPEND missing ${h})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "PackageCheck: zephrin/zephrin.h does not include ${missing}")
endif()

# A sanitized library needs its runtime in the application as well.
set(flags "")
if(SANITIZE)
  set(flags -DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE} -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE})
endif()
run("configure the application" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/infra/package
    -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix} ${flags})
run("build the application" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run("run the application" ${WORK_DIR}/build/consumer)
run("run the application of the whole interface" ${WORK_DIR}/build/consumer_interface)

# The same application built the way a Makefile builds it: with the flags
# pkg-config gives for the installed zephrin.pc, which names the prefix it
# was installed to.
find_program(PKG_CONFIG pkg-config)
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "PackageCheck: pkg-config is not installed")
endif()
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --variable=prefix zephrin OUTPUT_VARIABLE pc_prefix
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT pc_prefix STREQUAL prefix)
  message(FATAL_ERROR "PackageCheck: zephrin.pc names the prefix '${pc_prefix}', not ${prefix}")
endif()
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs zephrin OUTPUT_VARIABLE pc_flags
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "PackageCheck: pkg-config --cflags --libs zephrin failed:\n${err}")
endif()
foreach(flag -I${prefix}/include -L${prefix}/lib -lzephrin -lodbc)
  string(FIND " ${pc_flags} " " ${flag} " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "PackageCheck: pkg-config gives '${pc_flags}', without ${flag}")
  endif()
endforeach()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
set(cxx_sanitize "")
if(SANITIZE)
  set(cxx_sanitize -fsanitize=${SANITIZE})
endif()
run("build the application with pkg-config" ${CXX} -std=c++20 ${cxx_sanitize}
    ${SOURCE_DIR}/tests/infra/package/main.cpp ${pc_flags} -o ${WORK_DIR}/consumer_pkgconfig)
run("run the application built with pkg-config" ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib
    ${WORK_DIR}/consumer_pkgconfig)

# The installed showcase finds the installed library by itself.
run("run the installed showcase" ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${prefix}/bin/zephrin-showcase --help)
file(REMOVE_RECURSE ${WORK_DIR})

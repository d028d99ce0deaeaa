# Installs the build tree into a fresh prefix, then configures, builds and runs
# the applications in package/ against it. Run with cmake -P and
# -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... [-DSANITIZE=...].
foreach(v BUILD_DIR SOURCE_DIR WORK_DIR)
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
          include/zephrin/rtl/Strings.h)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "PackageCheck: the installation lacks ${f}")
  endif()
endforeach()

# The umbrella header names every installed header but the engine's own:
# its routines on raw ODBC handles, the byte layouts behind them, and the
# parts of the engine cursor (the cursor header includes them).
set(engine_own Blob.h BlockCache.h ByteLayout.h Catalog.h Connect.h Handles.h Odbc.h
    ParamRefSlot.h PendingLongValues.h Prepare.h ProcParamDesc.h Results.h RowChanges.h RowLayout.h Transactions.h)
file(READ ${prefix}/include/zephrin/zephrin.h umbrella)
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/zephrin/*.h)
set(missing "")
foreach(h IN LISTS headers)
  get_filename_component(name ${h} NAME)
  list(FIND engine_own ${name} own)
  if(h STREQUAL "zephrin/zephrin.h" OR (h MATCHES "^zephrin/engine/" AND NOT own EQUAL -1))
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
file(REMOVE_RECURSE ${WORK_DIR})

# Installs the build tree into a fresh prefix, then configures, builds and runs
# the application in package/ against it. Run with cmake -P and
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

# A sanitized library needs its runtime in the application as well.
set(flags "")
if(SANITIZE)
  set(flags -DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE} -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE})
endif()
run("configure the application" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/infra/package
    -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix} ${flags})
run("build the application" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run("run the application" ${WORK_DIR}/build/consumer)
file(REMOVE_RECURSE ${WORK_DIR})

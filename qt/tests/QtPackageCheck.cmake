# Installs the build tree into a fresh prefix, then builds and runs the
# application in package/ against the installed Qt module. Run with cmake -P
# and -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... [-DSANITIZE=...].
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "QtPackageCheck: ${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f lib/cmake/Zephrin/ZephrinQtTargets.cmake include/zephrin/qt/DataSetModel.h bin/zephrin-browser)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "QtPackageCheck: the installation lacks ${f}")
  endif()
endforeach()
set(flags "")
if(SANITIZE)
  set(flags -DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE} -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE})
endif()
run("configure the application" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/qt/tests/package -B ${WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${prefix} ${flags})
run("build the application" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run("run the application" ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib ${WORK_DIR}/build/qt_consumer)
file(REMOVE_RECURSE ${WORK_DIR})

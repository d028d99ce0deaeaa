# A build folder configured with the tests and then again without them must
# not keep its test list: ctest would run the test programs of the earlier
# configuration, no longer rebuilt, and pass on stale code. Configures a
# fresh folder both ways (nothing is built) and asks ctest what it finds.
# Run with cmake -P and -DSOURCE_DIR=... -DWORK_DIR=...
foreach(v SOURCE_DIR WORK_DIR)
  if(NOT ${v})
    message(FATAL_ERROR "StaleTestsCheck: ${v} is not set")
  endif()
endforeach()

function(configure tests)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -DZEPHRIN_BUILD_TESTS=${tests}
                          -DZEPHRIN_WITH_QT=OFF
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "StaleTestsCheck: configuring with ZEPHRIN_BUILD_TESTS=${tests} failed:\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
configure(ON)
if(NOT EXISTS ${WORK_DIR}/CTestTestfile.cmake)
  message(FATAL_ERROR "StaleTestsCheck: a configuration with the tests has no test list")
endif()
configure(OFF)
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -N WORKING_DIRECTORY ${WORK_DIR} OUTPUT_VARIABLE listed ERROR_QUIET)
if(NOT listed MATCHES "Total Tests: 0")
  message(FATAL_ERROR "StaleTestsCheck: without the tests ctest still finds some:\n${listed}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})

# Installs the built library into a scratch prefix, then configures, builds and runs a small
# project against it, as a user of the package would (under EMULATOR when cross-built).
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE result OUTPUT_QUIET)
if(result)
  message(FATAL_ERROR "install failed: ${result}")
endif()
string(REPLACE "|" ";" consumer_args "${CONSUMER_ARGS}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${WORK_DIR}/build
                        -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
                        -Dqvx_DIR=${WORK_DIR}/prefix/lib/cmake/qvx ${consumer_args}
                RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "configure failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "build failed: ${result}")
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(GLOB program ${WORK_DIR}/build/consumer ${WORK_DIR}/build/consumer.exe)
if(NOT program)
  message(FATAL_ERROR "the consumer program was not built")
endif()
execute_process(COMMAND ${emulator} ${program} RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
message(STATUS "${output}")
if(NOT result EQUAL 0 OR NOT output MATCHES "consumer: ok")
  message(FATAL_ERROR "the consumer program failed (${result}): ${output}")
endif()

# Configures, builds and runs the project in subdirectory/, which adds the library's sources
# with add_subdirectory and compiles everything with CONSUMER_FLAGS of its own.
file(REMOVE_RECURSE ${WORK_DIR})
string(REPLACE "|" ";" consumer_args "${CONSUMER_ARGS}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${WORK_DIR}
                        -DQVX_SOURCE_DIR=${SOURCE_DIR} "-DCMAKE_CXX_FLAGS=${CONSUMER_FLAGS}"
                        -DCMAKE_BUILD_TYPE=Release ${consumer_args}
                RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "configure failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} -j 2 RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "build failed: ${result}")
endif()
execute_process(COMMAND ${WORK_DIR}/consumer RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
message(STATUS "${output}")
if(NOT result EQUAL 0 OR NOT output MATCHES "consumer: ok")
  message(FATAL_ERROR "the consumer program failed (${result}): ${output}")
endif()

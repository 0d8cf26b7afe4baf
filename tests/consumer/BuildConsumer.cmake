# Installs the built library into a scratch prefix, then configures and builds a small
# project against it, as a user of the package would.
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

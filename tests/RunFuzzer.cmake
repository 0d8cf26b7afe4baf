# Runs one fuzz target the way the test suite does: a fixed seed and a fixed number of runs
# from its committed corpus (seeds and regression inputs), so that every run of the suite
# tries the same inputs and fails only for what the code does with them.
#   cmake -DFUZZER=exe -DCORPUS=source-corpus -DWORK=scratch-folder -DSEED=n -DRUNS=n
#         -DMAX_LEN=bytes -P RunFuzzer.cmake
# New inputs libFuzzer keeps go to WORK, which is emptied first: a corpus grown by an earlier
# run would change what this run tries.
foreach(var FUZZER CORPUS WORK SEED RUNS MAX_LEN)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunFuzzer.cmake: ${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# Two things would make the runs differ: libFuzzer re-reads its corpus on a timer (-reload=0
# stops that), and the addresses that the comparison tracing feeds into the mutations move with
# address-space randomisation, which setarch -R turns off for the fuzzer alone.
find_program(SETARCH setarch)
set(fixed_addresses "")
if(SETARCH)
  set(fixed_addresses "${SETARCH}" -R)
endif()
execute_process(
  COMMAND ${fixed_addresses} "${FUZZER}" -seed=${SEED} -runs=${RUNS} -max_len=${MAX_LEN} -reload=0
          -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=${WORK}/ "${WORK}" "${CORPUS}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(GLOB findings "${WORK}/crash-*" "${WORK}/leak-*" "${WORK}/oom-*" "${WORK}/timeout-*")
  message(FATAL_ERROR "fuzz target failed (exit ${status}); inputs: ${findings}")
endif()

# Drives qvxres as a user would: pack/unpack round trips through files and through standard
# input and output, and failures that must leave OUT alone.
# cmake -DQVXRES=tool [-DEMULATOR=wine] -DSAMPLE=some-binary -DWORK=folder -P QvxresTest.cmake
cmake_minimum_required(VERSION 3.20)

set(tool ${EMULATOR} ${QVXRES})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SAMPLE} DESTINATION ${WORK})
get_filename_component(sample_name ${SAMPLE} NAME)
file(RENAME ${WORK}/${sample_name} ${WORK}/binary.in)
file(READ ${CMAKE_CURRENT_LIST_FILE} script_text)
file(WRITE ${WORK}/text.in "${script_text}${script_text}${script_text}")
file(WRITE ${WORK}/empty.in "")

set(failures 0)
# check(message condition...): the condition as if() reads it.
macro(check message)
  if(NOT (${ARGN}))
    message(SEND_ERROR "${message}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

# run(rc_var err_var args...): qvxres in WORK; standard input/output from IN_FILE/OUT_FILE
# when set.
function(run rc_var err_var)
  set(io)
  if(IN_FILE)
    list(APPEND io INPUT_FILE ${IN_FILE})
  endif()
  if(OUT_FILE)
    list(APPEND io OUTPUT_FILE ${OUT_FILE})
  endif()
  execute_process(COMMAND ${tool} ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc
                  ERROR_VARIABLE err ${io})
  set(${rc_var} "${rc}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

function(same_files a b result_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${a} ${WORK}/${b}
                  RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    set(${result_var} TRUE PARENT_SCOPE)
  else()
    set(${result_var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Round trips through files.
foreach(method 0 1)
  foreach(input binary text empty)
    run(rc err pack --method ${method} ${input}.in ${input}.${method}.qvx)
    check("pack --method ${method} ${input}.in failed (${rc}): ${err}" rc EQUAL 0)
    run(rc err unpack --method ${method} ${input}.${method}.qvx ${input}.${method}.out)
    check("unpack --method ${method} ${input} failed (${rc}): ${err}" rc EQUAL 0)
    same_files(${input}.in ${input}.${method}.out same)
    check("${input}.in did not survive method ${method}" same)
  endforeach()
endforeach()
file(SIZE ${WORK}/text.in text_size)
file(SIZE ${WORK}/text.0.qvx packed_size)
check("text did not shrink: ${packed_size} of ${text_size} bytes" packed_size LESS text_size)

# Names with spaces and letters outside ASCII (the Windows build reads the wide command line).
file(WRITE "${WORK}/naïve ü.in" "${script_text}")
run(rc err pack "naïve ü.in" "naïve ü.qvx")
check("pack of a non-ASCII name failed (${rc}): ${err}" rc EQUAL 0)
run(rc err unpack "naïve ü.qvx" "naïve ü.out")
check("unpack of a non-ASCII name failed (${rc}): ${err}" rc EQUAL 0)
same_files("naïve ü.in" "naïve ü.out" same)
check("a non-ASCII name did not survive" same)

# Round trip through standard input and output, and an existing OUT replaced.
set(IN_FILE ${WORK}/binary.in)
set(OUT_FILE ${WORK}/piped.qvx)
run(rc err pack - -)
check("pack - - failed (${rc}): ${err}" rc EQUAL 0)
same_files(piped.qvx binary.0.qvx same)
check("pack through pipes differs from pack through files" same)
set(IN_FILE ${WORK}/piped.qvx)
set(OUT_FILE ${WORK}/piped.out)
run(rc err unpack - -)
check("unpack - - failed (${rc}): ${err}" rc EQUAL 0)
same_files(piped.out binary.in same)
check("binary.in did not survive the pipes" same)
unset(IN_FILE)
unset(OUT_FILE)
run(rc err unpack text.0.qvx binary.0.out)
check("unpack over an existing file failed (${rc}): ${err}" rc EQUAL 0)
same_files(binary.0.out text.in same)
check("an existing OUT was not replaced" same)

# Failures: non-zero exit, a message, OUT neither created nor touched.
file(WRITE ${WORK}/bad.qvx "this is not a compressed block stream")
run(rc err unpack bad.qvx bad.out)
check("unpack of garbage succeeded" NOT rc EQUAL 0)
check("unpack of garbage said: ${err}" err MATCHES "Damaged compressed stream")
check("a failed unpack created OUT" NOT EXISTS ${WORK}/bad.out)

file(WRITE ${WORK}/keep.out "keep")
run(rc err unpack --method 1 binary.0.qvx keep.out)
check("unpack of a method 0 stream as method 1 succeeded" NOT rc EQUAL 0)
check("unpack with the wrong method said: ${err}" err MATCHES "Compression error")
file(READ ${WORK}/keep.out kept)
check("a failed unpack changed the existing OUT" kept STREQUAL "keep")

run(rc err pack missing.in missing.qvx)
check("pack of a missing file gave ${rc}" rc EQUAL 1)
check("a failed pack created OUT" NOT EXISTS ${WORK}/missing.qvx)

run(rc err pack only-one-operand)
check("a wrong command line gave ${rc}" rc EQUAL 2)
run(rc err unpack --method 2 binary.0.qvx x.out)
check("an unknown method gave ${rc}" rc EQUAL 2)
run(rc err frobnicate)
check("an unknown command gave ${rc}" rc EQUAL 2)

# Inputs a user gives that are not plain files, and names that are not UTF-8: one row each.
# Each row: name | POSIX or ANY | what to run (sh, $Q the tool; an ANY row is the tool's
# arguments) | the exit status | a pattern the message matches | a sh check of the result.
file(MAKE_DIRECTORY ${WORK}/folder.in)
set(rows
  # A directory reports a size of 2^63-1 on some file systems: a clear error, not an allocation.
  "directory|ANY|pack folder.in folder.qvx|1|folder.in.*directory|test ! -e folder.qvx"
  # A FIFO reports no size at all: read to its end.
  "FIFO|POSIX|rm -f fifo.in && mkfifo fifo.in && (timeout 60 cat binary.in > fifo.in &) && \"$Q\" pack fifo.in fifo.qvx && \"$Q\" unpack fifo.qvx fifo.out|0||cmp binary.in fifo.out"
  # A /proc file reports a size of 0 but has content: once packed as an empty stream.
  "reported size 0 with content|POSIX|cat /proc/version > version.in && \"$Q\" pack /proc/version version.qvx && \"$Q\" unpack version.qvx version.out|0||test -s version.in && cmp version.in version.out"
  # Names that are not UTF-8 are the bytes given: OUT is made under them, not a look-alike.
  "non-UTF-8 output name|POSIX|\"$Q\" pack text.in \"$(printf 'out\\377')\"|0||test -f \"$(printf 'out\\377')\" && test ! -e \"$(printf 'out\\357\\277\\275')\""
  "two non-UTF-8 output names|POSIX|\"$Q\" pack text.in \"$(printf 'two\\376')\" && \"$Q\" pack empty.in \"$(printf 'two\\375')\"|0||test -f \"$(printf 'two\\376')\" && test -f \"$(printf 'two\\375')\" && ! cmp -s \"$(printf 'two\\376')\" \"$(printf 'two\\375')\""
  "non-UTF-8 input name|POSIX|cp binary.in \"$(printf 'in\\376')\" && \"$Q\" pack \"$(printf 'in\\376')\" named.qvx && \"$Q\" unpack named.qvx named.out|0||cmp binary.in named.out"
)
# Rows run through sh where this host has one (the native build); under the emulator only the
# ANY rows run, as plain command lines.
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(LENGTH fields count)
  list(GET fields 0 name)
  list(GET fields 1 where)
  list(GET fields 2 script)
  list(GET fields 3 expected)
  set(pattern "")
  set(verify "")
  if(count GREATER 4)
    list(GET fields 4 pattern)
  endif()
  if(count GREATER 5)
    list(GET fields 5 verify)
  endif()
  if(EMULATOR OR CMAKE_HOST_WIN32)
    if(NOT where STREQUAL "ANY")
      continue()
    endif()
    separate_arguments(command UNIX_COMMAND "${script}")
    run(rc err ${command})
  else()
    if(where STREQUAL "ANY")
      set(script "\"$Q\" ${script}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env Q=${QVXRES} sh -c "${script}"
                    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 60)
  endif()
  check("${name}: exit ${rc}, expected ${expected}: ${err}" rc EQUAL expected)
  if(pattern)
    check("${name}: the message does not say \"${pattern}\": ${err}" err MATCHES "${pattern}")
  endif()
  if(verify AND NOT CMAKE_HOST_WIN32)
    execute_process(COMMAND sh -c "${verify}" WORKING_DIRECTORY ${WORK} RESULT_VARIABLE verified)
    check("${name}: the result is wrong (its check failed)" verified EQUAL 0)
  endif()
endforeach()

file(GLOB leftovers ${WORK}/.*.tmp)
check("temporary files left behind: ${leftovers}" NOT leftovers)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} qvxres checks failed")
endif()
message(STATUS "qvxres: all checks passed")

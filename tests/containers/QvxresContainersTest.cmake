# Drives qvxres's container commands as a user would, on files built byte by byte from the
# layouts: list and extract of every kind, add and remove, damaged files, and an interrupted
# write, which must all leave FILE as it was.
# cmake -DQVXRES=tool -DFIXTURES=tool [-DEMULATOR=wine] -DWORK=folder -P QvxresContainersTest.cmake
cmake_minimum_required(VERSION 3.20)

set(tool ${EMULATOR} ${QVXRES})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(failures 0)
macro(check message)
  if(NOT (${ARGN}))
    message(SEND_ERROR "${message}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

# run(rc_var out_var err_var args...): qvxres in WORK.
function(run rc_var out_var err_var)
  execute_process(COMMAND ${tool} ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${rc_var} "${rc}" PARENT_SCOPE)
  set(${out_var} "${out}" PARENT_SCOPE)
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

execute_process(COMMAND ${EMULATOR} ${FIXTURES} files ${WORK} RESULT_VARIABLE rc
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fixtures could not be written (${rc}): ${err}")
endif()

# --- list ------------------------------------------------------------------------------------
run(rc out err list waves.wvl)
check("list waves.wvl failed (${rc}): ${err}" rc EQUAL 0)
check("list waves.wvl: kind: ${out}" out MATCHES "kind: wave list [(]QVXWVL30[)]")
check("list waves.wvl: count: ${out}" out MATCHES "items: 3")
check("list waves.wvl: item 0: ${out}"
      out MATCHES "\n0 +7 +none +244 +248 +\"ding\"  PCM, 44100 Hz, 16 bits, stereo")
check("list waves.wvl: item 1: ${out}"
      out MATCHES "\n1 +0 +compressed +377 +386 +\"\"  PCM, 8000 Hz, 8 bits, mono")
check("list waves.wvl: item 2: ${out}" out MATCHES "\n2 +2 +none +0 +0 +\"silent\"  no wave")

run(rc out err list strings.sll)
check("list strings.sll: ${rc} ${out} ${err}" rc EQUAL 0 AND out MATCHES "string list [(]QVXSLL30[)]")
check("list strings.sll: item 0: ${out}" out MATCHES "\n0 +1 +none +[0-9]+ +[0-9]+ +\"text\"  2 lines")
check("list strings.sll: item 1: ${out}" out MATCHES "\n1 +0 +compressed +40 +15 +\"run\"  1 line")

run(rc out err list bitmaps.bml)
check("list bitmaps.bml: ${rc} ${out} ${err}" rc EQUAL 0 AND out MATCHES "bitmap list [(]QVXBML30[)]")
check("list bitmaps.bml: item 0: ${out}" out MATCHES "\n0 +0 +none .*\"strip\"  8x4, 24 bits, format default")
check("list bitmaps.bml: item 1: ${out}" out MATCHES "\n1 +40000 +compressed .*12x5, 1 bits, format mono")

run(rc out err list images.iml)
check("list images.iml: ${rc} ${out} ${err}" rc EQUAL 0 AND out MATCHES "image list [(]QVXIML30[)]")
check("list images.iml: item 0: ${out}"
      out MATCHES "\n0 +0 +none .*\"plain\"  2 images 4x4, not masked, alloc by 4, format default, strip 8x4 24 bits")
check("list images.iml: item 1: ${out}" out MATCHES "\n1 +3 +compressed .*2 images 4x4, masked")
check("list images.iml: item 2: ${out}" out MATCHES "\n2 +0 +none +0 +0 +\"\"  0 images")

run(rc out err list empty.wvl)
check("list empty.wvl: ${rc} ${out} ${err}" rc EQUAL 0 AND out MATCHES "items: 0")

# --- extract: every item's data, byte for byte ----------------------------------------------
foreach(item waves.0.wav waves.1.wav waves.2.wav strings.0.txt strings.1.txt strings.2.txt
             bitmaps.0.bmp bitmaps.1.bmp images.0.bmp images.1.bmp)
  string(REGEX REPLACE "^([a-z]+)\\.([0-9])\\..*" "\\1" name ${item})
  string(REGEX REPLACE "^([a-z]+)\\.([0-9])\\..*" "\\2" index ${item})
  set(container ${name}.wvl)
  foreach(ext wvl sll bml iml)
    if(EXISTS ${WORK}/${name}.${ext})
      set(container ${name}.${ext})
    endif()
  endforeach()
  run(rc out err extract ${container} ${index} ${item}.out)
  check("extract ${container} ${index} failed (${rc}): ${err}" rc EQUAL 0)
  same_files(${item} ${item}.out same)
  check("extract ${container} ${index} differs from ${item}" same)
endforeach()
run(rc out err extract images.iml 1 mask.out --mask)
check("extract --mask failed (${rc}): ${err}" rc EQUAL 0)
same_files(images.1.mask.bmp mask.out same)
check("extract --mask differs from the mask" same)
run(rc out err extract images.iml 0 mask0.out --mask)
check("extract --mask of an unmasked item gave ${rc}: ${err}" rc EQUAL 1 AND err MATCHES "has no mask")

run(rc out err extract waves.wvl 3 none.out)
check("extract of item 3 of 3 gave ${rc}" rc EQUAL 1)
check("extract of a missing item said: ${err}" err MATCHES "waves.wvl: there is no item 3")
check("a failed extract wrote OUT" NOT EXISTS ${WORK}/none.out)
# A negative index is an index that no file has, not an unknown option.
run(rc out err extract waves.wvl -1 none.out)
check("extract of item -1 gave ${rc}" rc EQUAL 1)
check("extract of item -1 said: ${err}" err MATCHES "waves.wvl: there is no item -1")

# --- add and remove --------------------------------------------------------------------------
run(rc out err add new.wvl wave in.wav --id 5 --description "new wave" --compress)
check("add to a new file failed (${rc}): ${err}" rc EQUAL 0)
run(rc out err add new.wvl wave waves.0.wav)
check("add a second wave failed (${rc}): ${err}" rc EQUAL 0 AND out MATCHES "^1")
run(rc out err list new.wvl)
check("list new.wvl: ${out}" out MATCHES "\n0 +5 +compressed +1044 .*\"new wave\"  PCM, 22050 Hz")
check("list new.wvl: ${out}" out MATCHES "items: 2")
run(rc out err extract new.wvl 0 new.0.out)
same_files(in.wav new.0.out same)
check("an added wave did not come back" same)

run(rc out err add new.sll strings in.txt --description lines)
check("add strings failed (${rc}): ${err}" rc EQUAL 0)
run(rc out err extract new.sll 0 new.txt.out)
same_files(in.txt new.txt.out same)
check("added strings did not come back" same)

run(rc out err add new.bml bitmap in.bmp --id 65535)
check("add bitmap failed (${rc}): ${err}" rc EQUAL 0)
run(rc out err add new.bml bitmap in.bmp --pixel-format 4bit --compress)
check("add 4-bit bitmap failed (${rc}): ${err}" rc EQUAL 0)
run(rc out err extract new.bml 0 new.bmp.out)
same_files(in.bmp new.bmp.out same)
check("a bitmap in its own form did not come back unchanged" same)
run(rc out err list new.bml)
check("list new.bml: ${out}" out MATCHES "\n0 +65535 +none .*6x6, 24 bits, format default")
check("list new.bml: ${out}" out MATCHES "\n1 +0 +compressed .*6x6, 4 bits, format 4bit")

run(rc out err add new.iml imagelist strip.bmp --count 3 --masked --alloc-by 2)
check("add image list failed (${rc}): ${err}" rc EQUAL 0)
run(rc out err list new.iml)
check("list new.iml: ${out}" out MATCHES "3 images 8x8, masked, alloc by 2")
run(rc out err add new.iml imagelist strip.bmp --count 5)
check("a strip that 5 does not divide gave ${rc}: ${err}" rc EQUAL 1 AND err MATCHES "strip.bmp")

file(COPY ${WORK}/waves.wvl DESTINATION ${WORK}/copy)
run(rc out err add copy/waves.wvl wave in.wav)
run(rc out err remove copy/waves.wvl 3)
check("remove of the added item failed (${rc}): ${err}" rc EQUAL 0)
same_files(waves.wvl copy/waves.wvl same)
check("add then remove did not give the file back byte for byte" same)
run(rc out err remove copy/waves.wvl 0)
check("remove 0 failed (${rc}): ${err}" rc EQUAL 0)
run(rc out err extract copy/waves.wvl 0 moved.out)
same_files(waves.1.wav moved.out same)
check("after remove 0, item 0 is not the old item 1" same)
run(rc out err remove copy/waves.wvl 2)
check("remove of a missing item gave ${rc}: ${err}" rc EQUAL 1 AND err MATCHES "copy/waves.wvl")

# A wrong kind and a wrong input leave FILE alone.
file(READ ${WORK}/waves.wvl original HEX)
run(rc out err add waves.wvl bitmap in.bmp)
check("adding a bitmap to a wave list gave ${rc}: ${err}" rc EQUAL 1 AND err MATCHES "waves.wvl: holds a wave list")
run(rc out err add waves.wvl wave in.txt)
check("adding a text as a wave gave ${rc}: ${err}" rc EQUAL 1 AND err MATCHES "in.txt")
run(rc out err add waves.wvl wave missing.wav)
check("adding a missing file gave ${rc}: ${err}" rc EQUAL 1 AND err MATCHES "missing.wav")
run(rc out err add waves.wvl wave in.wav --description "smile ☺")
check("a description outside the code page gave ${rc}: ${err}" NOT rc EQUAL 0)
file(READ ${WORK}/waves.wvl after HEX)
check("a failed add changed FILE" after STREQUAL original)

run(rc out err add waves.wvl sounds in.wav)
check("an unknown kind gave ${rc}" rc EQUAL 2)
run(rc out err add waves.wvl wave in.wav --id 65536)
check("an identifier above 65535 gave ${rc}" rc EQUAL 2)

# --- damaged files: refused, named, unchanged ------------------------------------------------
file(GLOB damaged RELATIVE ${WORK} ${WORK}/damaged-*.qvx)
list(LENGTH damaged damaged_count)
check("only ${damaged_count} damaged files" damaged_count GREATER 15)
foreach(name ${damaged})
  file(READ ${WORK}/${name} before HEX)
  run(rc out err list ${name})
  check("list ${name} gave ${rc}" rc EQUAL 1)
  check("list ${name} did not name the file: ${err}" err MATCHES "${name}")
  run(rc out err extract ${name} 0 damaged.out)
  check("extract ${name} gave ${rc}" rc EQUAL 1)
  run(rc out err remove ${name} 0)
  check("remove ${name} gave ${rc}" rc EQUAL 1)
  run(rc out err add ${name} wave in.wav)
  check("add to ${name} gave ${rc}" rc EQUAL 1)
  file(READ ${WORK}/${name} after HEX)
  check("${name} was changed" after STREQUAL before)
endforeach()
check("a damaged file was extracted" NOT EXISTS ${WORK}/damaged.out)

# --- an interrupted write --------------------------------------------------------------------
# The file-size limit stops the write of the temporary file half-way: killed by the signal, or,
# with the signal ignored, failing with an error. Either way FILE keeps its old bytes.
find_program(SH sh)
if(SH)
  file(COPY ${WORK}/waves.wvl DESTINATION ${WORK}/limited)
  file(READ ${WORK}/limited/waves.wvl before HEX)
  foreach(trap "" "trap '' XFSZ;")
    # dash counts -f in 512-byte blocks, bash in 1024: 128 keeps 64 KB or more either way,
    # far below big.wav's 4 MB.
    execute_process(COMMAND ${SH} -c "${trap} ulimit -f 128; exec \"$@\"" qvxres ${tool}
                            add limited/waves.wvl wave big.wav
                    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err)
    # Wine reports a program killed by the signal with status 0: there only FILE is judged.
    if(trap OR NOT EMULATOR)
      check("an interrupted write succeeded (trap '${trap}')" NOT rc EQUAL 0)
    endif()
    file(READ ${WORK}/limited/waves.wvl after HEX)
    check("an interrupted write changed FILE (trap '${trap}'): ${err}" after STREQUAL before)
    if(trap)
      check("a failed write said: ${err}" rc EQUAL 1 AND err MATCHES "waves.wvl")
      file(GLOB leftovers ${WORK}/limited/.*.tmp)
      check("a failed write left its temporary file: ${leftovers}" NOT leftovers)
    endif()
    file(GLOB leftovers ${WORK}/limited/.*.tmp)
    if(leftovers)
      file(REMOVE ${leftovers})
    endif()
  endforeach()
  run(rc out err list limited/waves.wvl)
  check("FILE is not whole after an interrupted write: ${err}" rc EQUAL 0 AND out MATCHES "items: 3")
endif()

file(GLOB leftovers ${WORK}/.*.tmp ${WORK}/copy/.*.tmp)
check("temporary files left behind: ${leftovers}" NOT leftovers)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} qvxres container checks failed")
endif()
message(STATUS "qvxres containers: all checks passed")

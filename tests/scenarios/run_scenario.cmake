# Runs schoolday headless on a scene with a script three times; the outputs must be byte-identical
# to each other and to the expected output, and the exit status as expected. Without a script
# the autoplay bot plays.
#   -DEXE= -DCONTENT= -DSCENE= [-DSCRIPT=] -DEXPECTED= -DSTATUS= -DWORK=
set(script_args "")
if(SCRIPT)
  set(script_args --script ${SCRIPT})
endif()
foreach(run 1 2 3)
  file(REMOVE_RECURSE ${WORK}/data${run})
  execute_process(
    COMMAND ${EXE} --headless --content ${CONTENT} --scene ${SCENE} ${script_args}
            --data-dir ${WORK}/data${run}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status STREQUAL STATUS)
    message(FATAL_ERROR "run ${run} exited with ${status}, expected ${STATUS}\n${out}\n${err}")
  endif()
  file(WRITE ${WORK}/run${run}.txt "${out}")
  # Kept as plain strings: a list would split an output at its semicolons.
  if(run EQUAL 1)
    set(first "${out}")
  elseif(NOT out STREQUAL first)
    message(FATAL_ERROR "runs differ: compare ${WORK}/run1.txt ${WORK}/run2.txt ${WORK}/run3.txt")
  endif()
endforeach()
file(READ ${EXPECTED} expected)
if(NOT first STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}:\n--- got\n${first}--- expected\n${expected}")
endif()

# Runs schoolday headless twice on one data dir: the first script, then a relaunch with the
# second, so what the first run stored is what the second one starts from. Timestamped log
# lines are left out of the comparison (other chapters' wiring changes them), apart from the
# ones that match KEEP, and so are stored keys that do not match STORE. The pair is run twice from a fresh data dir; both passes must agree
# with each other and with the expected output.
#   -DEXE= -DCONTENT= -DSCENE= -DFIRST= -DSECOND= -DEXPECTED= -DKEEP= -DSTORE= -DWORK=
set(passes "")
foreach(pass 1 2)
  set(data ${WORK}/data${pass})
  file(REMOVE_RECURSE ${data})
  set(out_all "")
  foreach(script ${FIRST} ${SECOND})
    execute_process(
      COMMAND ${EXE} --headless --content ${CONTENT} --scene ${SCENE} --script ${script}
              --data-dir ${data}
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
    if(NOT status STREQUAL 0)
      message(FATAL_ERROR "${script} exited with ${status}\n${out}\n${err}")
    endif()
    string(APPEND out_all "--- ${SCENE} with ${script}\n${out}")
  endforeach()
  string(REPLACE "${CMAKE_CURRENT_LIST_DIR}/" "" out_all "${out_all}")
  string(REGEX REPLACE "\n" ";" lines "${out_all}")
  set(kept "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[" AND NOT line MATCHES "${KEEP}")
      continue()
    endif()
    if(line MATCHES "^store: " AND NOT line MATCHES "^store: (${STORE})")
      continue()
    endif()
    string(APPEND kept "${line}\n")
  endforeach()
  file(WRITE ${WORK}/pass${pass}.txt "${kept}")
  list(APPEND passes "${kept}")
endforeach()
list(GET passes 0 first)
list(GET passes 1 second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "passes differ: compare ${WORK}/pass1.txt ${WORK}/pass2.txt")
endif()
file(READ ${EXPECTED} expected)
if(NOT first STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}:\n--- got\n${first}--- expected\n${expected}")
endif()

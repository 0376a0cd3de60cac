# Runs the game headless, played by the autoplay bot, and checks what it said.
#   -DEXE= -DCONTENT= -DWORK= -DARGS="a;b" [-DSTORE="key=value;..."] [-DMUST="text;..."]
#   [-DMUSTNOT="text;..."] [-DCOMPLETED=n]
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(STORE)
  set(rows "")
  foreach(kv IN LISTS STORE)
    string(REPLACE "=" ";" kv "${kv}")
    list(GET kv 0 key)
    list(GET kv 1 value)
    list(APPEND rows "('${key}', ${value})")
  endforeach()
  list(JOIN rows ", " rows)
  # The store's file format is a contract: a store made by another program is read as it is.
  execute_process(
    COMMAND sqlite3 ${WORK}/prefs.sqlite3
            "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
             INSERT INTO prefs VALUES ${rows};"
    RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "could not make the store (sqlite3 exited with ${made})")
  endif()
endif()
execute_process(COMMAND ${EXE} --headless ${ARGS} --content ${CONTENT} --data-dir ${WORK}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(WRITE ${WORK}/run.txt "${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the run exited with ${status} (see ${WORK}/run.txt)\n${err}")
endif()
foreach(text IN LISTS MUST)
  string(FIND "${out}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the run never said '${text}' (see ${WORK}/run.txt)")
  endif()
endforeach()
foreach(text IN LISTS MUSTNOT)
  string(FIND "${out}" "${text}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the run said '${text}' (see ${WORK}/run.txt)")
  endif()
endforeach()
if(DEFINED COMPLETED)
  string(REGEX MATCHALL "Autoplay: chapter [0-9]+ [A-Za-z]+ completed in" done "${out}")
  list(LENGTH done count)
  if(NOT count EQUAL COMPLETED)
    message(FATAL_ERROR "${count} chapters were completed, not ${COMPLETED} (see ${WORK}/run.txt)")
  endif()
endif()

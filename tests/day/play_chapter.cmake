# Plays one chapter of the day with the autoplay bot, as a player would, from a store whose
# "Activity" is the chapter's index; the bot must complete it (its completion line), the
# chapter's reward must be paid once, and the run must exit 0. A chapter that spends money
# starts with START_CASH and must end with CASH instead of the bare reward.
#   -DEXE= -DCONTENT= -DCHAPTER=n -DNAME= -DREWARD= -DWORK= [-DSEED=] [-DSTART_CASH= -DCASH=]
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(start_rows "")
if(DEFINED START_CASH AND NOT START_CASH STREQUAL "")
  set(start_rows ", ('Cash', ${START_CASH})")
endif()
if(NOT DEFINED CASH OR CASH STREQUAL "")
  set(CASH ${REWARD})
endif()
# The store's file format is a contract: a store made by another program is read as it is.
execute_process(
  COMMAND sqlite3 ${WORK}/prefs.sqlite3
          "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
           INSERT INTO prefs VALUES('Activity', ${CHAPTER}), ('UnlockActivity', ${CHAPTER})${start_rows};"
  RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "could not make the store (sqlite3 exited with ${made})")
endif()
if(NOT SEED)
  set(SEED 1)
endif()
execute_process(
  COMMAND ${EXE} --headless --autoplay --chapters 1 --seed ${SEED} --content ${CONTENT}
          --scene GamePlay --data-dir ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(WRITE ${WORK}/run.txt "${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "chapter ${CHAPTER} ${NAME}: the run exited with ${status}\n${out}\n${err}")
endif()
string(FIND "${out}" "Autoplay: chapter ${CHAPTER} ${NAME} completed in" completed)
if(completed EQUAL -1)
  message(FATAL_ERROR "chapter ${CHAPTER} ${NAME} was not completed\n${out}")
endif()
execute_process(COMMAND sqlite3 ${WORK}/prefs.sqlite3 "SELECT value FROM prefs WHERE key = 'Cash'"
                OUTPUT_VARIABLE cash OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT cash STREQUAL "${CASH}")
  message(FATAL_ERROR "chapter ${CHAPTER} ${NAME}: the store holds Cash = '${cash}', "
                      "expected ${CASH} (the reward ${REWARD} paid once)\n${out}")
endif()

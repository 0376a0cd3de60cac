# The desktop frontend is loaded by a desktop run only: a headless run maps none of the
# window, GL and sound libraries; a desktop run loads the module beside the program, which
# binds to the program's engine (here it finds no window system and goes on headless); and a
# program without its module says so and exits 1.
#   -DEXE= -DSETTINGS= -DWORK=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/content/scenes ${WORK}/alone)
file(WRITE ${WORK}/content/scenes.yaml "- Empty\n")
file(WRITE ${WORK}/content/scenes/Empty.yaml "objects: []\n")
file(COPY ${SETTINGS} DESTINATION ${WORK}/content)
set(run --frames 1 --content ${WORK}/content --data-dir ${WORK}/data)

execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files DISPLAY= WAYLAND_DISPLAY=
                        ${EXE} --headless ${run}
                OUTPUT_VARIABLE out ERROR_VARIABLE loaded RESULT_VARIABLE status)
if(NOT status STREQUAL 0)
  message(FATAL_ERROR "the headless run exited with ${status}\n${out}\n${loaded}")
endif()
if(NOT loaded MATCHES "file=libstdc")
  message(FATAL_ERROR "LD_DEBUG=files listed no library:\n${loaded}")
endif()
foreach(library libSDL2 libepoxy libGL libX11 libasound libpulse schoolday-desktop)
  if(loaded MATCHES "file=[^ ]*${library}")
    message(FATAL_ERROR "a headless run loaded ${library}")
  endif()
endforeach()

# x11 alone, on a display that is not there: SDL fails after the module has bound. In sanitizer
# builds the leak check leaves out the buffer SDL's session-bus library never frees.
file(WRITE ${WORK}/third_party_leaks.txt "leak:libdbus-1.so\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:9999 WAYLAND_DISPLAY=
                        SDL_VIDEODRIVER=x11 LSAN_OPTIONS=suppressions=${WORK}/third_party_leaks.txt
                        ${EXE} ${run}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status STREQUAL 0 OR NOT out MATCHES "desktop: no window system")
  message(FATAL_ERROR "a desktop run without a window system exited with ${status}\n${out}\n${err}")
endif()

file(COPY ${EXE} DESTINATION ${WORK}/alone)
get_filename_component(name ${EXE} NAME)
execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:9999 ${WORK}/alone/${name} ${run}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status STREQUAL 1 OR NOT err MATCHES "schoolday-desktop.so is missing beside")
  message(FATAL_ERROR "a desktop run without its module exited with ${status}\n${out}\n${err}")
endif()

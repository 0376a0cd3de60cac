# Runs `schoolday check` after a build so that the shipped content's descriptions are cached;
# its problems are not the build's to fail on.
execute_process(COMMAND ${PROGRAM} check OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE result)

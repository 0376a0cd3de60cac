# A shirt bought with the day's cash and equipped in the gameplay scene is still worn after a
# relaunch on the same store.
add_test(NAME scenario_customisation_relaunch
         COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:schoolday> -DCONTENT=${CMAKE_SOURCE_DIR}/content
                 -DSCENE=GamePlay -DFIRST=${CMAKE_CURRENT_SOURCE_DIR}/customisation_buy.script.yaml
                 -DSECOND=${CMAKE_CURRENT_SOURCE_DIR}/customisation_worn.script.yaml
                 -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/customisation_relaunch.expected.txt
                 "-DKEEP=Item Purchased|error" "-DSTORE=Activity|Cash|Equip |Purchased "
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/customisation_relaunch
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/run_relaunch.cmake)
set_tests_properties(scenario_customisation_relaunch PROPERTIES LABELS scenario TIMEOUT 300)

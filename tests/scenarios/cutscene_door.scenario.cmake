# The front door opened with the action button, then the wake-up cutscene played, skipped and
# handing control back.
sd_add_scenario(cutscene_door CONTENT ${CMAKE_SOURCE_DIR}/content SCENE GamePlay
                SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/cutscene_door.script.yaml
                EXPECTED ${CMAKE_CURRENT_SOURCE_DIR}/cutscene_door.expected.txt)

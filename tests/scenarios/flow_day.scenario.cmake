# Three chapters of the day skipped through the HUD and the completion panel.
sd_add_scenario(flow_day CONTENT ${CMAKE_SOURCE_DIR}/content SCENE GamePlay
                SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/flow_day.script.yaml
                EXPECTED ${CMAKE_CURRENT_SOURCE_DIR}/flow_day.expected.txt)

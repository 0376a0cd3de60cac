# The gameplay scene's morning dialogue played by clicks, and the parent's routine it starts.
sd_add_scenario(dialogue_day CONTENT ${CMAKE_SOURCE_DIR}/content SCENE GamePlay
                SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/dialogue_day.script.yaml
                EXPECTED ${CMAKE_CURRENT_SOURCE_DIR}/dialogue_day.expected.txt)

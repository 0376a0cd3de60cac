# The first chapter's steps up to its chore, with the objective line and marker they show.
sd_add_scenario(wake_up CONTENT ${CMAKE_SOURCE_DIR}/content SCENE GamePlay
                SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/wake_up.script.yaml
                EXPECTED ${CMAKE_CURRENT_SOURCE_DIR}/wake_up.expected.txt)

# A tap chore, the computer lab's typing and picture puzzle and the classroom's maths and
# picture quizzes played through in the gameplay scene, each chapter paying its reward once.
sd_add_scenario(tasks_day CONTENT ${CMAKE_SOURCE_DIR}/content SCENE GamePlay
                SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tasks_day.script.yaml
                EXPECTED ${CMAKE_CURRENT_SOURCE_DIR}/tasks_day.expected.txt)

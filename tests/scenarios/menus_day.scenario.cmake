# The way into the day: the splash, the main menu with its settings, the modes screen and the
# chapter selection, pressed as a player would, up to the first chapter's start.
sd_add_scenario(menus_day CONTENT ${CMAKE_SOURCE_DIR}/content SCENE Splash
                SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/menus_day.script.yaml
                EXPECTED ${CMAKE_CURRENT_SOURCE_DIR}/menus_day.expected.txt)

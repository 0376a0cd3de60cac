# The whole day, played by the autoplay bot from a fresh store.
sd_add_scenario(autoplay_day CONTENT ${CMAKE_SOURCE_DIR}/content SCENE GamePlay
                EXPECTED ${CMAKE_CURRENT_SOURCE_DIR}/autoplay_day.expected.txt)

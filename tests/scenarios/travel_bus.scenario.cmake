# The way to school by bus, played by a script from the chapter's start to its completion.
sd_add_scenario(travel_bus CONTENT ${CMAKE_SOURCE_DIR}/content SCENE GamePlay
                SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/travel_bus.script.yaml
                EXPECTED ${CMAKE_CURRENT_SOURCE_DIR}/travel_bus.expected.txt)

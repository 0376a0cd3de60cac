# The weapon shop: a weapon bought with cash, selected, and the shop going on to GamePlay.
sd_add_scenario(shop_day CONTENT ${CMAKE_SOURCE_DIR}/content SCENE Shop
                SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/shop_day.script.yaml
                EXPECTED ${CMAKE_CURRENT_SOURCE_DIR}/shop_day.expected.txt)

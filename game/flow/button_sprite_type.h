#pragma once
// ButtonSpriteType: which picture a context action button or a tap button shows, as an index
// into UIManager::ActionButtonSprite. Shared by the scene's action buttons and the tap tasks;
// None keeps the button's current picture.

#include <cstdint>

#include "platform/reflect/registry.h"

namespace sd::game {

enum class ButtonSpriteType : int32_t { None = 0, Hand = 1, Door = 2, Car = 3 };

inline void RegisterButtonSpriteType(reflect::Registry& registry) {
  registry.Enum<ButtonSpriteType>("ButtonSpriteType", {{"None", ButtonSpriteType::None},
                                                       {"Hand", ButtonSpriteType::Hand},
                                                       {"Door", ButtonSpriteType::Door},
                                                       {"Car", ButtonSpriteType::Car}});
}

}  // namespace sd::game

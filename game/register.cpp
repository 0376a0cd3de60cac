/*
 * Passes one registry through the registration function of each game folder in turn; a new folder
 * needs both its header and its call here, or its types stay out of what this function registers.
 */
#include "game/register.h"

#include "game/ads/ads.h"
#include "game/characters/characters.h"
#include "game/customisation/customisation.h"
#include "game/cutscenes/cutscenes.h"
#include "game/flow/flow.h"
#include "game/player/player.h"
#include "game/tasks/tasks.h"
#include "game/utilities/utilities.h"

namespace sd::game {

void RegisterGameTypes(reflect::Registry& registry) {
  RegisterAdsTypes(registry);
  RegisterFlowTypes(registry);
  RegisterPlayerTypes(registry);
  RegisterCharactersTypes(registry);
  RegisterCutscenesTypes(registry);
  RegisterTasksTypes(registry);
  RegisterCustomisationTypes(registry);
  RegisterUtilitiesTypes(registry);
}

}  // namespace sd::game

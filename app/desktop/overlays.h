#pragma once
// What the frontend draws over the game with Dear ImGui windows: the simulated advert
// network's full-screen advert and banners and the services' native dialogs.

namespace sd {
class Services;
}

namespace sd::desktop {

// Draws the advert and dialog of the moment; true while one of them covers the game (the
// game then takes no pointer input). Their buttons answer through the services.
bool DrawServiceOverlays(Services& services, int width, int height);

}  // namespace sd::desktop

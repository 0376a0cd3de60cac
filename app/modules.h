#pragma once
// The facades of every platform module this build has (SD_HAS_<MODULE> comes from
// app/CMakeLists.txt; a partial local build may leave some out).

#include "platform/core/core.h"
#ifdef SD_HAS_INPUT
#include "platform/input/input.h"
#endif
#ifdef SD_HAS_UI
#include "platform/ui/ui.h"
#endif
#ifdef SD_HAS_PHYSICS
#include "platform/physics/physics.h"
#endif
#ifdef SD_HAS_NAVIGATION
#include "platform/navigation/navigation.h"
#endif
#ifdef SD_HAS_ANIMATION
#include "platform/animation/animation.h"
#endif
#ifdef SD_HAS_RENDER
#include "platform/render/render.h"
#endif
#ifdef SD_HAS_AUDIO
#include "platform/audio/audio.h"
#endif

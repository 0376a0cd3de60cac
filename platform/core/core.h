#pragma once
// platform/core: the engine layer everything else runs on.
// Owns: scene objects, components and their lifecycle, transforms, scenes and scene loading,
// the clock, timed routines, delayed calls, event lists, references, the log, maths helpers,
// and the seeded random generator game code draws from (Random::Range, Random::Value; see
// random.h).
// Depends on: glm and fmt only.
// In the frame: it is the frame; see engine.h for the order every module hooks into.

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/error.h"
#include "platform/core/event_list.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/core/screen.h"
#include "platform/core/text.h"
#include "platform/core/time.h"

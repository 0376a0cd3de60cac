/*
 * Checks that the audio and animation registration functions make types, fields and operations
 * available under the exact names listed in two tables.
 */
#include <gtest/gtest.h>

#include "platform/animation/animation.h"

namespace sd::test {
namespace {

// Every component and field that scenes and the game's event lists name.
TEST(AnimationTypes, EveryNamedFieldAndOperationIsRegistered) {
  reflect::Registry r;
  reflect::RegisterCoreTypes(r);
  RegisterAudioTypes(r);
  RegisterAnimationTypes(r);
  // Matched as strings, so renaming a registered field means changing its entry here and whatever
  // content uses the old name.
  const std::vector<std::pair<const char*, std::vector<const char*>>> fields = {
      {"Animator", {"enabled", "controller", "applyRootMotion", "speed", "updateMode"}},
      {"Animation", {"enabled", "clips", "clip", "playAutomatically"}},
      {"PlayableDirector",
       {"enabled", "playableAsset", "playOnAwake", "extrapolationMode", "bindings", "time",
        "played", "stopped"}},
      {"SignalReceiver", {"events"}},
      {"FullBodyBipedIK", {"enabled", "solver"}},
      {"IKSolverFullBodyBiped",
       {"leftHandEffector", "rightHandEffector", "leftFootEffector", "rightFootEffector"}},
      {"IKEffector", {"target", "positionWeight", "rotationWeight"}},
      {"GrounderFBBIK", {"enabled"}},
  };
  for (const auto& [type, names] : fields) {
    const reflect::TypeInfo* t = r.FindType(type);
    // A missing type ends the test, as its fields could not be looked up; a missing field is
    // reported and the loop goes on.
    ASSERT_NE(t, nullptr) << type;
    for (const char* f : names) EXPECT_NE(t->FindField(f), nullptr) << type << "." << f;
  }
  const std::vector<std::pair<const char*, std::vector<const char*>>> operations = {
      {"Animator", {"SetTrigger", "ResetTrigger", "Play"}},
      {"Animation", {"Play", "Stop"}},
      {"PlayableDirector", {"Play", "Stop", "Pause", "Resume"}},
  };
  // The type is used without a null check because the first table has already asserted it. A type
  // added to the operations must therefore be listed among the fields too.
  for (const auto& [type, names] : operations)
    for (const char* op : names)
      EXPECT_FALSE(r.FindType(type)->FindOperations(op).empty()) << type << "." << op;
}

}  // namespace
}  // namespace sd::test

/*
 * Fills a fresh registry through RegisterPhysicsTypes and looks up component types, their fields
 * and an enum by name, so dropping or renaming one of the listed names fails here.
 */
#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/reflect/registry.h"

namespace sd::test {
namespace {

TEST(PhysicsRegistration, EveryFieldSceneFilesUse) {
  reflect::Registry r;
  RegisterPhysicsTypes(r);
  const std::vector<std::pair<const char*, std::vector<const char*>>> expected = {
      {"Rigidbody",
       {"mass", "isKinematic", "useGravity", "velocity", "angularVelocity", "constraints",
        "centerOfMass", "enabled"}},
      {"BoxCollider", {"center", "size", "isTrigger"}},
      {"SphereCollider", {"center", "radius", "isTrigger"}},
      {"CapsuleCollider", {"center", "radius", "height", "direction", "isTrigger"}},
      {"MeshCollider", {"isTrigger", "convex"}},
      {"WheelCollider",
       {"radius", "suspensionDistance", "suspensionSpring", "steerAngle", "motorTorque",
        "brakeTorque", "center"}},
      {"CharacterMotor", {"m_MovingTurnSpeed", "m_GroundCheckDistance"}},
  };
  for (auto& [type, fields] : expected) {
    const reflect::TypeInfo* t = r.FindType(type);
    // A missing type ends the test, because the next line dereferences t. Missing fields are only
    // expectations, so one run reports them all.
    ASSERT_NE(t, nullptr) << type;
    for (const char* f : fields) EXPECT_NE(t->FindField(f), nullptr) << type << "." << f;
  }
  EXPECT_TRUE(r.FindType("BoxCollider")->IsA(*r.FindType("Collider")));
  // Asserted rather than expected, since the next line calls through the pointer.
  ASSERT_NE(r.FindEnum("RigidbodyConstraints"), nullptr);
  EXPECT_NE(r.FindEnum("RigidbodyConstraints")->ValueOf("FreezeRotation"), nullptr);
}

}  // namespace
}  // namespace sd::test

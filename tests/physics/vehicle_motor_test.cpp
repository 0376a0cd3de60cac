#include <gtest/gtest.h>

#include "tests/physics/physics_world.h"

// Velocities read between steps include the suspension's push for the next step, so these
// tests judge motion by positions.

namespace sd::test {
namespace {

// A 100 kg cart with four wheels on open ground; the front pair is index 0 and 1.
struct Cart : PhysicsScene {
  SceneObject* body;
  std::vector<WheelCollider*> wheels;
  Cart() {
    Box("Ground", {0, -0.5f, 0}, {400, 1, 400});
    body = &engine.CreateObject("Cart");
    body->transform().SetPosition({0, 0.8f, 0});
    body->AddComponent<BoxCollider>().SetSize({1.2f, 0.4f, 2.4f});
    body->AddComponent<Rigidbody>().SetMass(100);
    for (Vec3 at : {Vec3{-0.6f, -0.2f, 1}, Vec3{0.6f, -0.2f, 1}, Vec3{-0.6f, -0.2f, -1},
                    Vec3{0.6f, -0.2f, -1}}) {
      SceneObject& w = engine.CreateObject("Wheel", body);
      w.transform().SetLocalPosition(at);
      auto& wheel = w.AddComponent<WheelCollider>();
      wheel.radius = 0.3f;
      wheel.suspensionDistance = 0.2f;
      wheel.suspensionSpring = {2500, 250, 0.5f};  // sags 0.1 m under the cart
      wheels.push_back(&wheel);
    }
    Step(100);  // settle on the springs
  }
};

TEST(Wheels, RestOnTheGroundAndReportTheirPose) {
  Cart c;
  for (WheelCollider* w : c.wheels) {
    EXPECT_TRUE(w->isGrounded());
    Vec3 p;
    Quat q;
    w->GetWorldPose(p, q);
    EXPECT_NEAR(p.y, 0.3f, 0.05f);
    EXPECT_EQ(w->attachedRigidbody(), c.body->FindComponent<Rigidbody>());
  }
  Vec3 before = c.body->transform().position();
  c.Step(10);
  EXPECT_LT(glm::distance(c.body->transform().position(), before), 0.01f) << "at rest";
}

TEST(Wheels, TorqueDrivesForwardAndBrakesStop) {
  Cart c;
  for (WheelCollider* w : c.wheels) w->motorTorque = 60;
  c.Step(100);
  Vec3 p = c.body->transform().position();
  EXPECT_GT(p.z, 2.0f);
  EXPECT_NEAR(p.x, 0, 0.1f);
  for (WheelCollider* w : c.wheels) {
    w->motorTorque = 0;
    w->brakeTorque = 60;  // about 0.8 g: harder would tip the cart over its nose
  }
  c.Step(100);
  Vec3 stopped = c.body->transform().position();
  c.Step(10);
  EXPECT_LT(glm::distance(c.body->transform().position(), stopped), 0.05f)
      << "coasting would cover more than a metre";
}

TEST(Wheels, SteeringTurnsTheWayItPoints) {
  for (float steer : {25.0f, -25.0f}) {
    Cart c;
    for (WheelCollider* w : c.wheels) w->motorTorque = 60;
    c.Step(40);
    Vec3 before = c.body->transform().forward();
    c.wheels[0]->steerAngle = c.wheels[1]->steerAngle = steer;
    c.Step(30);
    Vec3 wheelPos;
    Quat wheelRot;
    c.wheels[0]->GetWorldPose(wheelPos, wheelRot);
    Vec3 after = c.body->transform().forward();
    float turned = math::SignedAngle(before, after, math::kUp);
    EXPECT_GT(turned * steer, 25.0f) << "steer " << steer << " turned " << turned;
    // The axle, unlike the rest of the pose, does not spin with the wheel.
    Vec3 bodyRight = c.body->transform().right();
    EXPECT_GT(math::SignedAngle(bodyRight, wheelRot * math::kRight, math::kUp) * steer, 10)
        << "the front wheel's pose shows its steering";
  }
}

// A character standing on a floor under a ceiling 1.5 m up, with room to stand elsewhere.
struct Walker : PhysicsScene {
  SceneObject* who;
  CharacterMotor* motor;
  CapsuleCollider* capsule;
  Walker() {
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    who = &engine.CreateObject("Walker");
    capsule = &who->AddComponent<CapsuleCollider>();
    capsule->SetHeight(1.8f);
    capsule->SetRadius(0.3f);
    capsule->SetCenter({0, 0.9f, 0});
    who->AddComponent<Rigidbody>().SetMass(60);
    motor = &who->AddComponent<CharacterMotor>();
  }
  void Move(Vec3 v, bool crouch, int steps) {
    for (int i = 0; i < steps; ++i) {
      motor->Move(v, crouch, false);
      Step();
    }
  }
};

TEST(CharacterMotor, CrouchesAndStaysDownUnderALowCeiling) {
  Walker w;
  w.Move({0, 0, 0}, false, 10);
  EXPECT_TRUE(w.motor->isGrounded());
  SceneObject& ceiling = w.Box("Ceiling", {0, 1.75f, 0}, {4, 0.5f, 4});
  w.Move({0, 0, 0}, true, 3);
  EXPECT_TRUE(w.motor->isCrouching());
  EXPECT_FLOAT_EQ(w.capsule->height(), 0.9f);
  EXPECT_FLOAT_EQ(w.capsule->center().y, 0.45f);
  // The reshaped capsule is what queries see: a ray at chest height passes over it.
  EXPECT_FALSE(Physics::Raycast({-2, 1.2f, 0}, {1, 0, 0}, 1.9f));
  w.Move({0, 0, 0}, false, 5);
  EXPECT_TRUE(w.motor->isCrouching()) << "no headroom to stand";
  EXPECT_FLOAT_EQ(w.capsule->height(), 0.9f);
  ceiling.SetActive(false);
  w.Move({0, 0, 0}, false, 2);
  EXPECT_FALSE(w.motor->isCrouching());
  EXPECT_FLOAT_EQ(w.capsule->height(), 1.8f);
  EXPECT_TRUE(Physics::Raycast({-2, 1.2f, 0}, {1, 0, 0}, 1.9f));
}

TEST(CharacterMotor, TurnsTowardTheMoveAndWalksThere) {
  Walker w;
  w.Move({0, 0, 0}, false, 10);
  w.Move({1, 0, 0}, false, 100);
  Vec3 p = w.who->transform().position();
  EXPECT_GT(p.x, 2.0f);
  EXPECT_GT(w.who->transform().forward().x, 0.95f);
  EXPECT_NEAR(w.who->transform().up().y, 1, 1e-4) << "rotation frozen but for the turn";
  EXPECT_GT(w.motor->forwardAmount(), 0.9f);
}

}  // namespace
}  // namespace sd::test

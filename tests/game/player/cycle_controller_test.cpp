// The bicycle: riding controls and sounds, torque and steering on wheel colliders, the rider's
// feet, staying upright, and the water that stops the bicycle camera.

#include <cmath>

#include "tests/game/player/player_world.h"

namespace sd::game::test {
namespace {

// An 80 kg bicycle with its rider, wheels 1.1 m apart, on a long flat road.
std::string BicycleYaml(const std::string& at = "[0, 0.4, 0]",
                        const std::string& rotation = "[0, 0, 0]") {
  // `at` and `rotation` are pasted in as YAML lists. The wheel lists end in a null, so each ride
  // also runs over an empty slot. The order counts: the front wheel comes first in both lists, and
  // it is the one the tests expect to steer.
  return R"(  - name: Bicycle
    tag: Player
    position: )" +
         at + "\n    rotation: " + rotation + R"(
    components:
      - {type: Rigidbody, mass: 80, drag: 0.6}
      - {type: BoxCollider, center: [0, 0.35, 0], size: [0.3, 0.7, 1.4]}
      - type: controlHub
        bikeRideLoop: {ref: Bicycle/RideSound}
        bikeChainLoop: {ref: Bicycle/ChainSound}
      - type: CycleController
        controlHub: {ref: Bicycle}
        Character: {ref: Bicycle/Rider}
        IK: {ref: Bicycle/Rider}
        wheelColliders: [{ref: Bicycle/FrontWheel}, {ref: Bicycle/RearWheel}, null]
        wheelMeshes: [{ref: Bicycle/FrontMesh}, {ref: Bicycle/RearMesh}, null]
        paddleMesh: {ref: Bicycle/Crank}
        paddleMeshes: [{ref: Bicycle/Crank/PedalL}, {ref: Bicycle/Crank/PedalR}]
        paddleReferenceRotation: {ref: Bicycle}
        steeringWheelMesh: {ref: Bicycle/Handlebar}
        centerOfMass: {ref: Bicycle/CentreOfMass}
        dustParticles: {ref: Bicycle/Dust}
    children:
      - name: FrontWheel
        position: [0, 0, 0.55]
        components:
          - {type: WheelCollider, radius: 0.35, suspensionDistance: 0.1,
             suspensionSpring: {spring: 20000, damper: 2500, targetPosition: 0.5}}
      - name: RearWheel
        position: [0, 0, -0.55]
        components:
          - {type: WheelCollider, radius: 0.35, suspensionDistance: 0.1,
             suspensionSpring: {spring: 20000, damper: 2500, targetPosition: 0.5}}
      - {name: FrontMesh}
      - {name: RearMesh}
      - name: Crank
        position: [0, 0.1, 0]
        children:
          - {name: PedalL}
          - {name: PedalR}
      - {name: Handlebar, position: [0, 0.9, 0.5]}
      - {name: CentreOfMass, position: [0, 0.1, 0]}
      - {name: RideSound, components: [{type: AudioSource, clip: audio/ride_loop.wav, loop: true, playOnAwake: false}]}
      - {name: ChainSound, components: [{type: AudioSource, clip: audio/chain_loop.wav, loop: true, playOnAwake: false}]}
      - {name: Dust, components: [{type: ParticleSystem}]}
      - name: Rider
        components:
          - {type: Animator, controller: animators/rider.yaml}
          - type: FullBodyBipedIK
)";
}

// A loaded bicycle at rest. Tests start from here so that the drop onto the springs does not mix
// with what they measure.
struct Ride {
  PlayerWorld w;
  CycleController* cycle = nullptr;
  // `more` is appended after the bicycle as further top-level objects, so its entries need the
  // two-space indent of the scene list.
  explicit Ride(const std::string& bicycle = BicycleYaml(), const std::string& more = "") {
    EXPECT_TRUE(w.Load(std::string(kGround) + bicycle + more));
    cycle = &w.Get<CycleController>("Bicycle");
    w.Step(50);  // settle on the springs
  }
  // Looks the object up on each call, so a reading after a step is current.
  Transform& bike() { return w.Get("Bicycle").transform(); }
  // Degrees the bicycle leans to either side.
  float Roll() {
    // The height of the sideways axis is the sine of the lean: 0.174 means 10 degrees. Pitching up
    // or down a slope leaves that axis level and does not count. Rounding can push the product
    // just past 1, where asin gives NaN, hence the clamp. Upside down the axis can be level again,
    // so 90 is added to keep such a pose from reading as upright.
    const Vec3 up = bike().up();
    const Vec3 side = bike().right();
    return std::abs(std::asin(math::Clamp(glm::dot(side, math::kUp), -1.0f, 1.0f))) *
               math::kRad2Deg +
           (up.y < 0 ? 90 : 0);
  }
};

// Checks the path from the two axes to the wheels. Torque goes to both wheels, steering to the
// front wheel and the handlebar only, at 40 degrees for a full axis: 0.5 gives 20.
TEST(CycleControllerTest, PedallingAndSteeringDriveTheWheelsAndTheHandlebar) {
  struct Case {
    const char* name;
    float pedal, steer;
    // Torque is expected on either wheel, the angle on the front wheel and the handlebar. Full
    // ahead comes to 100 / 1.112, about 89.9, while full back gives the whole -100.
    float torque, angle;
    bool crankTurns;
  } cases[] = {
      {"full ahead, right", 1, 1, 100 / 1.112f, 40, true},
      {"full back, left", -1, -1, -100, -40, false},
      {"coasting", 0, 0.5f, 0, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ride r;
    // Read after settling and before any input, so a later difference comes from pedalling.
    const Quat crank = r.w.Get("Bicycle/Crank").transform().localRotation();
    r.w.input.SetAxis("Vertical2", c.pedal);
    r.w.input.SetAxis("Horizontal2", c.steer);
    // Two steps, because the controls are read after the physics step: the first reads the axes,
    // the second can act on them.
    r.w.Step(2);
    auto& front = r.w.Get<WheelCollider>("Bicycle/FrontWheel");
    auto& rear = r.w.Get<WheelCollider>("Bicycle/RearWheel");
    EXPECT_NEAR(front.motorTorque, c.torque, 1e-3f);
    EXPECT_NEAR(rear.motorTorque, c.torque, 1e-3f);
    EXPECT_NEAR(front.steerAngle, c.angle, 1e-4f);
    EXPECT_EQ(rear.steerAngle, 0);
    const float bar = r.w.Get("Bicycle/Handlebar").transform().localEulerAngles().y;
    // Euler angles may come back as 320 instead of -40; DeltaAngle from 0 turns either form into
    // the signed angle.
    EXPECT_NEAR(math::DeltaAngle(0, bar), c.angle, 1e-2f);
    // The crank turns only when pedalling ahead; coasting and back-pedalling must leave its
    // rotation exactly as it was.
    EXPECT_EQ(r.w.Get("Bicycle/Crank").transform().localRotation() != crank, c.crankTurns);
    EXPECT_EQ(r.w.Get<controlHub>("Bicycle").reverse, c.pedal < 0);
  }
}

// The feet let go separately: coasting fades the right foot while the left stays on its pedal, and
// back-pedalling releases the left as well. The phases build on each other, so their order
// matters.
TEST(CycleControllerTest, RiderFeetLetGoWhileCoastingAndBackPedalling) {
  Ride r;
  auto& solver = r.w.Get<FullBodyBipedIK>("Bicycle/Rider").solver;
  r.w.input.SetAxis("Vertical2", 1);
  r.w.Step(20);
  // About 0.899, the starting value for the fade below.
  EXPECT_NEAR(solver.rightFootEffector.positionWeight, 1 / 1.112f, 1e-4f);
  EXPECT_FLOAT_EQ(solver.leftFootEffector.positionWeight, 1);
  r.w.input.SetAxis("Vertical2", 0);
  r.w.Step(6);  // the controls are read after the physics step: 5 steps at 5 per second
  // Five steps of 0.02 s at 5 per second take off 0.5, leaving about 0.399. The fade is caught
  // halfway, which tells a gradual release from a sudden one.
  EXPECT_NEAR(solver.rightFootEffector.positionWeight, 1 / 1.112f - 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(solver.leftFootEffector.positionWeight, 1);
  r.w.input.SetAxis("Vertical2", -1);
  r.w.Step(20);
  // The weight has to stop at exactly 0 and not run below it.
  EXPECT_FLOAT_EQ(solver.leftFootEffector.positionWeight, 0);
  EXPECT_GT(r.w.Get<Animator>("Bicycle/Rider").GetFloat("reverseSpeed"), 0.9f);
}

// The two loops exclude each other: the ride sound plays under pedalling, the chain sound while
// the bicycle rolls without it.
TEST(CycleControllerTest, RidesDownTheRoadUprightWithItsSoundsFollowingTheSpeed) {
  Ride r;
  auto& hub = r.w.Get<controlHub>("Bicycle");
  auto& ride = r.w.Get<AudioSource>("Bicycle/RideSound");
  auto& chain = r.w.Get<AudioSource>("Bicycle/ChainSound");
  EXPECT_NEAR(r.w.Get<ParticleSystem>("Bicycle/Dust").emission.rateOverTime, 0, 0.1f) << "at rest";
  EXPECT_FALSE(ride.isPlaying());
  r.w.input.SetAxis("Vertical2", 1);
  float worstRoll = 0;
  for (int second = 0; second < 10; ++second) {
    // Weave gently from side to side, as a rider on a road does.
    r.w.input.SetAxis("Horizontal2", second % 2 ? 0.3f : -0.3f);
    // The lean is sampled after each step, so a short wobble counts and not just the pose at the
    // end.
    for (int i = 0; i < 50; ++i) {
      r.w.Step();
      worstRoll = std::max(worstRoll, r.Roll());
    }
  }
  EXPECT_LT(worstRoll, 10) << "stays upright";
  // Measured from the origin, next to which the bicycle started.
  EXPECT_GT(glm::length(r.bike().position()), 20) << "and gets somewhere";
  EXPECT_GT(hub.biCycleSpeed, 5);
  EXPECT_TRUE(ride.isPlaying());
  EXPECT_FALSE(chain.isPlaying());

  r.w.input.SetAxis("Vertical2", 0);
  // A tenth of a second is enough to switch the sounds but not to stop; the speed check below
  // confirms that it is still coasting.
  r.w.Step(5);
  EXPECT_GT(hub.biCycleSpeed, 1);
  EXPECT_FALSE(ride.isPlaying());
  EXPECT_TRUE(chain.isPlaying());
  EXPECT_TRUE(r.w.log().Errors().empty());
}

TEST(CycleControllerTest, UpsideDownItKeepsAFinitePose) {
  // Half a turn about X puts the wheels on top, dropped from 2 m. Nothing is asked about where it
  // ends up, only that the upright-keeping produces no broken numbers.
  Ride r(BicycleYaml("[0, 2, 0]", "[180, 0, 0]"));
  r.w.input.SetAxis("Vertical2", 1);
  r.w.Step(100);
  const Vec3 p = r.bike().position();
  const Quat q = r.bike().rotation();
  // One NaN or infinity in the pose would spread through later steps, so each component is
  // checked.
  for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) EXPECT_TRUE(std::isfinite(v));
  // Finite values alone do not make a rotation; the quaternion must also keep unit length.
  EXPECT_NEAR(glm::length(q), 1, 1e-4f);
  EXPECT_TRUE(r.w.log().Errors().empty());
}

TEST(WaterHandlerTest, RidingIntoWaterStopsTheBicycleCamera) {
  // The water is a trigger, so the bicycle rides into it instead of hitting it. It spans z 5 to 7,
  // and the body's front starts near z 0.7, leaving a little over 4 m of road.
  Ride r(BicycleYaml(),
         "  - {name: Water, position: [0, 0.5, 6], components: [{type: BoxCollider, size: [10, "
         "1, 2], isTrigger: true}, {type: WaterHandler}]}\n"
         "  - {name: BikeCam, components: [{type: Camera}, {type: BicycleFollowCamera, target: "
         "{ref: Bicycle}}]}\n");
  auto& cam = r.w.Get<BicycleFollowCamera>("BikeCam");
  r.w.input.SetAxis("Vertical2", 1);
  // After 0.4 s the bicycle is still short of the water, which shows that the camera was running
  // before.
  r.w.Step(20);
  EXPECT_TRUE(cam.enabled());
  r.w.Step(250);
  // Entering the water both clears the target and switches the component off.
  EXPECT_FALSE(cam.target);
  EXPECT_FALSE(cam.enabled());
}

}  // namespace
}  // namespace sd::game::test

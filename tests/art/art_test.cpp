// The generated cast and props as the engine reads them: one skeleton and one clip set for
// every character, the wardrobe as separate meshes, the frame mapping (feet on the ground,
// facing +Z, left hand at -X, walking forward), and the props' moving parts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/render.h"

namespace sd::test {
namespace {

const std::vector<std::string> kCast = {"teacher", "student",    "parent",    "principal",
                                        "staff",   "shopkeeper", "bus_driver"};

// The shared skeleton: bone and parent, in joint order.
const std::vector<std::pair<std::string, std::string>> kBones = {
    {"Hips", ""},
    {"Spine", "Hips"},
    {"Chest", "Spine"},
    {"Neck", "Chest"},
    {"Head", "Neck"},
    {"Shoulder.L", "Chest"},
    {"UpperArm.L", "Shoulder.L"},
    {"LowerArm.L", "UpperArm.L"},
    {"Hand.L", "LowerArm.L"},
    {"Shoulder.R", "Chest"},
    {"UpperArm.R", "Shoulder.R"},
    {"LowerArm.R", "UpperArm.R"},
    {"Hand.R", "LowerArm.R"},
    {"UpperLeg.L", "Hips"},
    {"LowerLeg.L", "UpperLeg.L"},
    {"Foot.L", "LowerLeg.L"},
    {"UpperLeg.R", "Hips"},
    {"LowerLeg.R", "UpperLeg.R"},
    {"Foot.R", "LowerLeg.R"},
};

const std::vector<std::string> kClips = {
    "Thinking",  "Shout",       "Sleeping",   "Dizzy",      "Happy",   "Sitting",       "Walking",
    "Convo",     "Giving",      "Brushing",   "Eating",     "Writing", "HavingMeeting", "Idle",
    "Walk",      "Run",         "CrouchIdle", "CrouchWalk", "JumpUp",  "Fall",          "Land",
    "UseObject", "PickObjects", "OnCaught",   "Ride",       "Typing",  "Sweeping",      "Wave"};

ModelRef Load(const std::string& name) {
  CaptureSink log;
  auto m = Assets::Load<Model>("models/" + name + ".glb");
  EXPECT_TRUE(m) << name << ": " << ::testing::PrintToString(log.Texts());
  return m;
}

// Rest-pose world position of a bone (model space, engine frame).
Vec3 BoneWorld(const Model& m, int bone) {
  Mat4 w{1.0f};
  std::vector<int> chain;
  for (int b = bone; b >= 0; b = m.bones[size_t(b)].parent) chain.insert(chain.begin(), b);
  for (int b : chain) {
    const ModelBone& mb = m.bones[size_t(b)];
    w = w * glm::translate(Mat4{1.0f}, mb.position) * glm::mat4_cast(mb.rotation) *
        glm::scale(Mat4{1.0f}, mb.scale);
  }
  return Vec3(w[3]);
}

int CountMeshes(const Model& m, const std::string& prefix) {
  int n = 0;
  for (const ModelMesh& mesh : m.meshes) n += mesh.name.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

TEST(ArtCast, EveryCharacterHasTheSharedSkeletonClipsAndWardrobe) {
  for (const std::string& name : kCast) {
    SCOPED_TRACE(name);
    ModelRef m = Load(name);
    if (!m) continue;
    // The reader may list the bones in its own order; names and parents are the contract.
    ASSERT_EQ(m->bones.size(), kBones.size());
    for (const auto& [bone, parent] : kBones) {
      const int b = m->FindBone(bone);
      ASSERT_GE(b, 0) << bone;
      const int p = m->bones[size_t(b)].parent;
      EXPECT_EQ(p < 0 ? std::string() : m->bones[size_t(p)].name, parent) << bone;
    }
    for (const std::string& clip : kClips) {
      const ModelAnimation* a = m->FindAnimation(clip);
      ASSERT_TRUE(a) << clip;
      EXPECT_GT(a->length, 0.1f) << clip;
      for (const ModelChannel& ch : a->channels) {
        ASSERT_GE(ch.bone, 0) << clip;
        // Only the hips move by translation; every other bone only turns.
        if (ch.path == ModelChannel::Path::Translation) {
          EXPECT_EQ(m->bones[size_t(ch.bone)].name, "Hips") << clip;
        }
      }
    }
    const ModelMesh* body = m->FindMesh("Body");
    ASSERT_TRUE(body);
    ASSERT_FALSE(body->morphs.empty());
    EXPECT_EQ(body->morphs[0].name, "Weight");
    EXPECT_GE(CountMeshes(*m, "Hair."), 3);
    EXPECT_GE(CountMeshes(*m, "Shirt."), 3);
    EXPECT_GE(CountMeshes(*m, "Pants."), 3);
    EXPECT_GE(CountMeshes(*m, "Shoes."), 2);
    for (const ModelMesh& mesh : m->meshes) {
      EXPECT_TRUE(mesh.skinned()) << mesh.name;
      for (size_t v = 0; v < mesh.weights.size(); ++v) {
        const Vec4 w = mesh.weights[v];
        ASSERT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-3f) << mesh.name << " vertex " << v;
      }
    }
  }
}

// The glTF frame mapped into the engine's: feet on y = 0, the face and the toes toward +Z,
// the left hand at -X, and Walk's root motion carrying the hips forward.
TEST(ArtCast, StandsOnTheGroundFacingForwardAndWalksForward) {
  for (const std::string& name : kCast) {
    SCOPED_TRACE(name);
    ModelRef m = Load(name);
    if (!m) continue;
    const ModelMesh* shoes = m->FindMesh("Shoes.Sneakers");
    ASSERT_TRUE(shoes);
    EXPECT_NEAR(shoes->boundsMin.y, 0.0f, 0.01f);
    EXPECT_GT(shoes->boundsMax.z, -shoes->boundsMin.z) << "toes point to +Z";
    const Vec3 left = BoneWorld(*m, m->FindBone("Hand.L"));
    const Vec3 right = BoneWorld(*m, m->FindBone("Hand.R"));
    EXPECT_LT(left.x, -0.1f);
    EXPECT_GT(right.x, 0.1f);
    const Vec3 head = BoneWorld(*m, m->FindBone("Head"));
    EXPECT_GT(head.y, 0.9f);

    const ModelAnimation* walk = m->FindAnimation("Walk");
    ASSERT_TRUE(walk);
    bool found = false;
    for (const ModelChannel& ch : walk->channels) {
      if (ch.path != ModelChannel::Path::Translation) continue;
      found = true;
      const float travelled = ch.values.back().z - ch.values.front().z;
      // About 1.6 m/s for an adult, less for a child's shorter legs.
      EXPECT_GT(travelled / walk->length, 1.0f);
      EXPECT_LT(travelled / walk->length, 2.0f);
    }
    EXPECT_TRUE(found) << "Walk has no root motion";
    const ModelAnimation* walking = m->FindAnimation("Walking");
    ASSERT_TRUE(walking);
    for (const ModelChannel& ch : walking->channels) {
      if (ch.path == ModelChannel::Path::Translation) {
        EXPECT_NEAR(ch.values.back().z, ch.values.front().z, 1e-4f) << "Walking stays in place";
      }
    }
  }
}

// Parts a scene moves or swaps are meshes of their own, with the pivot where it turns.
TEST(ArtProps, MovingPartsAreTheirOwnMeshes) {
  const std::map<std::string, std::vector<std::string>> props = {
      {"door", {"Frame", "Leaf", "Handle"}},
      {"bicycle", {"Frame", "FrontWheel", "BackWheel", "Pedals"}},
      {"ceiling_fan", {"Mount", "Blades"}},
      {"bus", {"Body", "Wheel.FL", "Wheel.FR", "Wheel.BL", "Wheel.BR", "Door"}},
      {"litter", {"Can", "Paper", "Bottle"}},
      {"wardrobe", {"Body", "Door.L", "Door.R"}},
      {"computer", {"Monitor", "Screen", "Keyboard", "Mouse"}},
      {"bed", {"Frame", "Mattress", "Pillow", "Blanket"}},
      {"sink", {"Cabinet", "Basin", "Tap", "Mirror"}},
      {"toothbrush", {"Handle", "Bristles"}},
      {"table", {"Top", "Legs"}},
      {"chair", {"Seat", "Back", "Legs"}},
      {"plate", {"Plate", "Food"}},
      {"school_desk", {"Top", "Frame"}},
      {"board", {"Board", "Frame"}},
      {"broom", {"Handle", "Head"}},
      {"shop_counter", {"Counter", "Top", "Register"}},
      {"weapon_sword", {"Blade", "Hilt"}},
      {"weapon_bow", {"Bow", "String"}},
      {"weapon_axe", {"Handle", "Head"}},
      {"weapon_shield", {"Shield", "Grip"}},
      {"weapon_staff", {"Staff", "Gem"}},
      {"tree", {"Trunk", "Crown"}},
      {"fence", {"Posts", "Rails"}},
      {"bus_stop", {"Shelter", "Roof", "Bench", "Sign"}},
      {"house_parts", {"Wall", "WallWindow", "WallDoor", "Floor", "Roof"}},
  };
  for (const auto& [name, parts] : props) {
    SCOPED_TRACE(name);
    ModelRef m = Load(name);
    if (!m) continue;
    for (const std::string& part : parts) EXPECT_TRUE(m->FindMesh(part)) << part;
  }
  // A wheel turns about its axle: its mesh is centred on its own origin.
  ModelRef bike = Load("bicycle");
  ASSERT_TRUE(bike);
  const ModelMesh* wheel = bike->FindMesh("FrontWheel");
  ASSERT_TRUE(wheel);
  EXPECT_NEAR(wheel->boundsMin.y, -wheel->boundsMax.y, 1e-3f);
  EXPECT_NEAR(wheel->boundsMin.z, -wheel->boundsMax.z, 1e-3f);
  EXPECT_GT(wheel->placement[3].y, 0.2f) << "the axle is above the ground";
  // The door's leaf turns on its hinge and has the clips the door animator plays, both ways.
  ModelRef door = Load("door");
  ASSERT_TRUE(door);
  const ModelMesh* leaf = door->FindMesh("Leaf");
  ASSERT_TRUE(leaf);
  EXPECT_NEAR(std::min(std::abs(leaf->boundsMin.x), std::abs(leaf->boundsMax.x)), 0.0f, 0.01f)
      << "the hinge is at one edge of the leaf";
  for (const char* clip : {"Open", "Close", "OpenReverse", "CloseReverse"}) {
    EXPECT_TRUE(door->FindAnimation(clip)) << clip;
  }
}

}  // namespace
}  // namespace sd::test

/*
 * Checks that binary glTF bytes turn into engine meshes, materials, bones and clips, that broken
 * bytes give no model and a logged reason, and that the mesh renderers find their mesh in a loaded
 * model. The reading tests hand bytes from the glTF builder straight to the model reader. The
 * renderer tests write the arm into a temporary content folder and load it through the asset
 * cache, and the scene checks compare the exact problems reported. The last test goes through the
 * models in the source content folder instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/render/render.h"
#include "tests/render/gltf_fixture.h"
#include "tests/render/temp_content.h"
#include "tests/support/test_world.h"

namespace sd::test {
namespace {

// The path is not opened here, as the bytes come from memory. It is the name that the broken-file
// test expects to find in the log.
std::shared_ptr<Model> Read(const std::string& bytes, const std::string& path = "models/arm.glb") {
  return Model::FromGlb(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), path);
}

void ExpectNear(Vec3 a, Vec3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(Model, ReadsMeshesMaterialsSkeletonAndClipsInTheEngineFrame) {
  auto m = Read(ArmGlb());
  ASSERT_TRUE(m);
  ASSERT_EQ(m->meshes.size(), 2u);
  const ModelMesh* body = m->FindMesh("Body");
  ASSERT_TRUE(body);
  EXPECT_EQ(body->positions.size(), 4u);
  // Mirrored, so two corners of each triangle swap to keep its front.
  EXPECT_EQ(body->indices, (std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));
  // The part's material is an index into the model's materials, so the name is looked up there.
  ASSERT_EQ(body->parts.size(), 1u);
  EXPECT_EQ(m->materials[size_t(body->parts[0].material)].name, "Skin");
  EXPECT_FLOAT_EQ(m->materials[0].baseColor.g, 0.5f);
  // glTF's +X is the engine's -X; normals and morph offsets mirror with the positions.
  ExpectNear(body->positions[1], {-0.4f, 1.0f, 0}, "mirrored position");
  ExpectNear(body->normals[0], {0, 0, 1}, "normal");
  ASSERT_EQ(body->morphs.size(), 1u);
  EXPECT_EQ(body->morphs[0].name, "Weight");
  // The fixture's offset of +0.1 along X comes back as -0.1.
  ExpectNear(body->morphs[0].positions[2], {-0.1f, 0, 0}, "morph offset");
  ASSERT_EQ(body->uvs.size(), 4u);

  ASSERT_TRUE(body->skinned());
  ASSERT_EQ(body->jointBones.size(), 4u);
  std::vector<std::string> names;
  for (const ModelBone& b : m->bones) names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Hips", "UpperArm.L", "LowerArm.L", "Hand.L"}));
  EXPECT_EQ(m->bones[3].parent, 2);
  // A bone's position is relative to its parent, so the file's 0.3 becomes -0.3 and the height
  // stays 0.4. The inverse bind checked next works from the model's origin: the same bone rests at
  // (-0.3, 1 + 0.4, 0), and the negated position is (0.3, -1.4, 0).
  ExpectNear(m->bones[1].position, {-0.3f, 0.4f, 0}, "bone rest offset");
  // Bind pose: a joint's world rest times its inverse bind matrix is the identity.
  ExpectNear(Vec3(body->inverseBind[1][3]), {0.3f, -1.4f, 0}, "inverse bind");
  EXPECT_EQ(body->weights[0], Vec4(1, 0, 0, 0));
  // Each vertex of the fixture has one non-zero weight, so a single influence per vertex is
  // enough.
  EXPECT_EQ(body->influences, 1);

  const ModelMesh* hat = m->FindMesh("Hat");
  ASSERT_TRUE(hat);
  EXPECT_FALSE(hat->skinned());
  ExpectNear(Vec3(hat->placement[3]), {0, 2, 0}, "a prop part keeps its own space");
  // The file gives the hat no normals, and the reader leaves them empty instead of making some up.
  EXPECT_TRUE(hat->normals.empty());

  const ModelAnimation* walk = m->FindAnimation("Walk");
  ASSERT_TRUE(walk);
  // The length is the time of the clip's last key.
  EXPECT_FLOAT_EQ(walk->length, 1.f);
  ASSERT_EQ(walk->channels.size(), 2u);
  EXPECT_EQ(m->bones[size_t(walk->channels[1].bone)].name, "LowerArm.L");
  // A rotation about X stays one about X under the mirror.
  EXPECT_NEAR(walk->channels[1].values[1].x, 0.7071068f, 1e-6f);
}

TEST(Model, BrokenFilesAreProblemsNamingTheFile) {
  std::string good = ArmGlb();
  // Returns a copy of the good file with the first match replaced. A text that isn't found fails
  // the test there, so a change in the fixture's layout can't quietly turn a broken case into an
  // intact file.
  auto patched = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // The fixture has six nodes, 0 to 5 (four bones, the body and the hat), so joint 9 points at
  // nothing. "children":[1] belongs to node 0, the hips, and changing it to [0] makes that node
  // its own child.
  const Case cases[] = {
      {"empty", "", "not a readable glTF binary model"},
      {"text", "hello, this is not a model at all", "not a readable glTF binary model"},
      {"truncated", good.substr(0, good.size() / 2), "not a readable glTF binary model"},
      // Same length, so the container stays whole and only the meaning breaks.
      {"a skin joint that is no node", patched("\"joints\":[0,1,2,3]", "\"joints\":[0,1,2,9]"),
       "a skin names a node that does not exist"},
      {"a node that is its own child", patched("\"children\":[1]", "\"children\":[0]"),
       "has a bad child"},
  };
  for (const Case& c : cases) {
    // A new sink for each case, so that a message from an earlier case can't satisfy a later one.
    CaptureSink log;
    EXPECT_FALSE(Read(c.bytes)) << c.what;
    EXPECT_TRUE(log.ContainsSubstring("models/arm.glb")) << c.what;
    EXPECT_TRUE(log.ContainsSubstring(c.message))
        << c.what << ": " << ::testing::PrintToString(log.Texts());
  }
}

TEST(Model, AccessorsReachingPastTheirBufferAreRefused) {
  GltfBuilder b;
  tinygltf::Mesh mesh;
  mesh.name = "Bad";
  tinygltf::Primitive p;
  p.attributes["POSITION"] = b.Accessor({0, 0, 0, 1, 0, 0, 0, 1, 0}, TINYGLTF_TYPE_VEC3);
  // The buffer has 3 positions of 12 bytes, 36 in all, while 1000 of them would need 12000.
  b.m.accessors.back().count = 1000;  // claims far more than the buffer holds
  mesh.primitives.push_back(p);
  b.m.meshes.push_back(mesh);
  b.m.nodes.emplace_back();
  b.m.nodes.back().mesh = 0;
  b.m.scenes[0].nodes.push_back(0);
  CaptureSink log;
  EXPECT_FALSE(Read(b.Glb()));
  EXPECT_TRUE(log.ContainsSubstring("reaches past its buffer"));

  GltfBuilder c;
  tinygltf::Primitive q;
  q.attributes["POSITION"] = c.Accessor({0, 0, 0, 1, 0, 0, 0, 1, 0}, TINYGLTF_TYPE_VEC3);
  // The mesh has vertices 0 to 2, so index 7 is out of range although the accessor itself fits its
  // buffer.
  q.indices = c.Indices({0, 1, 7});
  tinygltf::Mesh m2;
  m2.primitives.push_back(q);
  c.m.meshes.push_back(m2);
  // Node appends to the same vector that is being indexed. That works because the call finishes
  // before the element is looked up.
  c.m.nodes[size_t(c.Node("Bad", {}))].mesh = 0;
  // Drops the first model's messages, so the check below sees only those of the second.
  log.Clear();
  EXPECT_FALSE(Read(c.Glb()));
  EXPECT_TRUE(log.ContainsSubstring("indexes a vertex it does not have"))
      << ::testing::PrintToString(log.Texts());
}

// Member order matters: the content folder is set up before the engine and removed after it, since
// members are destroyed in reverse. The arm file is written once both exist.
struct RendererWorld {
  TempContent content;
  Engine engine;
  RendererWorld() { content.Write("models/arm.glb", ArmGlb()); }
};

TEST(SkinnedMeshRenderer, BuildsTheSkeletonAsNamedChildrenReusingOnesThatExist) {
  RendererWorld w;
  SceneObject& character = w.engine.CreateObject("Teacher");
  // A prop already hangs on the hand: its path is all the scene wrote of the skeleton.
  SceneObject& hips = w.engine.CreateObject("Hips", &character);
  SceneObject& upper = w.engine.CreateObject("UpperArm.L", &hips);
  SceneObject& lower = w.engine.CreateObject("LowerArm.L", &upper);
  SceneObject& hand = w.engine.CreateObject("Hand.L", &lower);
  SceneObject& cup = w.engine.CreateObject("Cup", &hand);
  auto& body = character.AddComponent<SkinnedMeshRenderer>();
  body.model = Assets::Load<Model>("models/arm.glb");
  body.SetMeshField({"Body"});
  // Called after the model and mesh are set, since the bones come from them. It looks for children
  // by bone name and adopts the five-object chain made above, with the cup still on the hand.
  body.BuildSkeleton();

  ASSERT_EQ(character.childCount(), 1u);
  EXPECT_EQ(&character.child(0), &hips);
  EXPECT_EQ(cup.transform().parent(), &hand.transform());
  ASSERT_EQ(body.bones().size(), 4u);
  EXPECT_EQ(body.bones()[3].get(), &hand.transform());
  // The objects were created without positions, so this one comes from the model's rest pose: x is
  // -0.3 from the upper arm, and y is 1 + 0.4 - 0.3 - 0.3 = 0.8.
  ExpectNear(hand.transform().position(), {-0.3f, 0.8f, 0}, "hand at its rest pose");
  EXPECT_EQ(body.blendShapes, (std::vector<std::string>{"Weight"}));
  body.SetBlendShapeWeight(0, 60);
  EXPECT_FLOAT_EQ(body.GetBlendShapeWeight(0), 60);

  // A second mesh on the same object shares the bones.
  auto& hat = character.AddComponent<SkinnedMeshRenderer>();
  hat.model = body.model;
  hat.SetMeshField({"Body"});
  // The count below stays at one child, because the second renderer finds the hips instead of
  // adding another skeleton.
  hat.BuildSkeleton();
  EXPECT_EQ(character.childCount(), 1u);
  EXPECT_EQ(hat.bones()[0].get(), &hips.transform());
}

TEST(MeshRenderer, MeshNamesAPrimitiveOrAModelMesh) {
  RendererWorld w;
  SceneObject& o = w.engine.CreateObject("Prop");
  auto& r = o.AddComponent<MeshRenderer>();
  // With no model set, the name is taken as a primitive and there is no model mesh.
  r.SetMeshField({"Sphere"});
  EXPECT_EQ(r.mesh, PrimitiveType::Sphere);
  EXPECT_EQ(r.modelMesh(), nullptr);
  r.model = Assets::Load<Model>("models/arm.glb");
  r.SetMeshField({"Hat"});
  ASSERT_TRUE(r.modelMesh());
  EXPECT_EQ(r.modelMesh()->positions.size(), 3u);
  EXPECT_EQ(r.meshField().name, "Hat");

  CaptureSink log;
  r.SetMeshField({"Wheel"});
  // Asked twice on purpose: both lookups return null, but only one error may be logged.
  EXPECT_EQ(r.modelMesh(), nullptr);
  EXPECT_EQ(r.modelMesh(), nullptr);
  EXPECT_EQ(log.Errors().size(), 1u) << "a missing mesh is reported once";
  EXPECT_TRUE(log.ContainsSubstring("has no mesh 'Wheel' (it has Body, Hat)"));
}

TEST(MeshRenderer, AMeshTheModelLacksIsACheckProblemWhereItIsWritten) {
  // The prop's template names the model; scenes pick the mesh. Bad is Prop with mesh Wheel.
  const char* prop =
      "name: Prop\ncomponents: [{type: MeshRenderer, model: models/arm.glb, mesh: Hat}]\n";
  const char* lacks = "model 'models/arm.glb' has no mesh 'Wheel' (it has Body, Hat)";
  // Each expected problem begins with the file, line and column of the mesh's value, counted from
  // 1. In the first bad scene 77 characters come before `Wheel`, so its column is 78. The next
  // line is the same but for `SkinnedMeshRenderer`, seven letters longer, which gives 85. Changing
  // the spacing of the YAML moves these numbers.
  const struct {
    const char* what;
    const char* scene;
    std::vector<std::string> problems;
  } cases[] = {
      {"meshes of the model and a primitive",
       "objects:\n"
       "  - {name: A, components: [{type: MeshRenderer, model: models/arm.glb, mesh: Hat}]}\n"
       "  - {name: B, components: [{type: SkinnedMeshRenderer, model: models/arm.glb, mesh: "
       "Body}]}\n"
       "  - {name: C, components: [{type: MeshRenderer, model: models/arm.glb, mesh: Sphere}]}\n"
       "  - {template: Prop}\n",
       {}},
      {"a mesh the model lacks, on either renderer",
       "objects:\n"
       "  - {name: A, components: [{type: MeshRenderer, model: models/arm.glb, mesh: Wheel}]}\n"
       "  - {name: B, components: [{type: SkinnedMeshRenderer, model: models/arm.glb, mesh: "
       "Wheel}]}\n",
       {std::string("scenes/Test.yaml:2:78: ") + lacks,
        std::string("scenes/Test.yaml:3:85: ") + lacks}},
      {"an instance's mesh, against its template's model",
       "objects:\n"
       "  - template: Prop\n"
       "    set: {\"\": {MeshRenderer: {mesh: Wheel}}}\n",
       {std::string("scenes/Test.yaml:3:37: ") + lacks}},
      {"a template's own mesh, once in the template for all its instances",
       "objects: [{template: Bad}, {template: Bad, name: Bad 2}]\n",
       {std::string("templates/Bad.yaml:2:64: ") + lacks}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempContent content;
    content.Write("models/arm.glb", ArmGlb());
    TestWorld w(RegisterRenderTypes);
    w.AddAsset("models/arm.glb");
    w.AddTemplate("Prop", prop);
    // Bad is registered in every case, but only the last scene uses it and only that case expects
    // its problem. Its text still says `name: Prop`; the name passed here is the one that scenes
    // refer to.
    w.AddTemplate("Bad", std::string(prop).replace(std::string(prop).find("Hat"), 3, "Wheel"));
    // Compares order and number too, so an empty list means that the scene must give no problem.
    EXPECT_THAT(w.Check(c.scene), ::testing::ElementsAreArray(c.problems));
  }
}

}  // namespace
}  // namespace sd::test

namespace sd::test {
namespace {

// Every shipped model reads, with its bones and clips fitting together.
TEST(Model, EveryShippedModelReads) {
  const std::filesystem::path dir = std::filesystem::path(SD_SOURCE_CONTENT_DIR) / "assets/models";
  // A missing folder skips the test, but a folder without a single readable .glb fails it at the
  // final count.
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no models in this checkout";
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".glb") continue;
    CaptureSink log;
    // Loads through the current content folder, while the loop lists the source one, so both must
    // be the same folder here. Tests that switch folders have to switch back.
    auto m = Assets::Load<Model>("models/" + entry.path().filename().string());
    EXPECT_TRUE(m) << entry.path() << ": " << ::testing::PrintToString(log.Texts());
    if (!m) continue;
    ++read;
    for (const ModelMesh& mesh : m->meshes) {
      EXPECT_FALSE(mesh.indices.empty()) << mesh.name;
      // Every joint of a skinned mesh must have been matched to a bone; a negative number could
      // not index the bone list.
      for (int bone : mesh.jointBones) EXPECT_GE(bone, 0) << mesh.name;
    }
  }
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace sd::test

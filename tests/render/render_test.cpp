/*
 * Tests cameras, materials, sky settings, particles and the registration of render types through
 * their values, not through drawn images. Most tests make an engine of their own, but the screen
 * size, the asset cache and the content folder are reached through static functions and outlive
 * it. For that reason the tests that edit or compare cached materials unload all assets first, and
 * the one that moves the content folder moves it back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/render/render.h"

namespace sd::test {
namespace {

void ExpectNear(Vec3 a, Vec3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST(Camera, RaysThroughTheScreenCentreAndCorners) {
  Engine e;
  Camera::SetScreenSize(1920, 1080);
  SceneObject& o = e.CreateObject("Main Camera");
  // Away from the origin, so that a ray which ignored the camera's position would fail.
  o.transform().SetPosition({1, 2, 3});
  Camera& cam = o.AddComponent<Camera>();
  cam.fieldOfView = 90;  // tan(45°) = 1: corner directions are (±aspect, ±1, 1)
  const float aspect = 1920.f / 1080.f;
  struct Case {
    const char* name;
    Vec3 screen;
    Vec3 local;  // un-normalised direction in the camera's frame
  };
  // Screen coordinates start at the bottom left with y going up, so (0, 0) maps to (-aspect, -1)
  // and (1920, 1080) to (aspect, 1).
  const Case cases[] = {
      {"centre", {960, 540, 0}, {0, 0, 1}},
      {"bottom left", {0, 0, 0}, {-aspect, -1, 1}},
      {"bottom right", {1920, 0, 0}, {aspect, -1, 1}},
      {"top left", {0, 1080, 0}, {-aspect, 1, 1}},
      {"top right", {1920, 1080, 0}, {aspect, 1, 1}},
  };
  for (Quat facing : {math::kIdentity, math::Euler(0, 90, 0)}) {
    o.transform().SetRotation(facing);
    for (const Case& c : cases) {
      const Ray ray = cam.ScreenPointToRay(c.screen);
      // The direction is normalised, but the origin check uses `c.local` as it is. Its z is 1, so
      // multiplying by the near distance gives a point at exactly that depth, also for the
      // corners, where the distance along the ray is longer.
      const Vec3 dir = facing * math::Normalized(c.local);
      ExpectNear(ray.direction, dir, c.name);
      // It starts on the near plane.
      ExpectNear(ray.origin, Vec3(1, 2, 3) + facing * (c.local * cam.nearClipPlane), c.name);
      // And the point it passes through at 10 m projects back onto the pixel.
      const Vec3 back = cam.WorldToScreenPoint(ray.GetPoint(10));
      EXPECT_NEAR(back.x, c.screen.x, 0.05f) << c.name;
      EXPECT_NEAR(back.y, c.screen.y, 0.05f) << c.name;
    }
  }
}

TEST(Camera, TheMainCameraIsTheActiveOneTaggedSo) {
  Engine e;
  EXPECT_EQ(Camera::main(), nullptr);
  SceneObject& other = e.CreateObject("Other");
  other.AddComponent<Camera>();
  SceneObject& first = e.CreateObject("First");
  first.SetTag("MainCamera");
  Camera& a = first.AddComponent<Camera>();
  SceneObject& second = e.CreateObject("Second");
  second.SetTag("MainCamera");
  Camera& b = second.AddComponent<Camera>();
  // The untagged camera was created first and is passed over; of the two tagged ones, the earlier
  // wins.
  EXPECT_EQ(Camera::main(), &a);
  // Both ways of switching off count: first the whole object is made inactive, then only the other
  // camera's component is disabled.
  first.SetActive(false);
  EXPECT_EQ(Camera::main(), &b);
  b.SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(Material, RenderersShareTheMaterialTheyNameAndSeeItsChanges) {
  // Starts from an empty cache, so the material is read from its file and not taken with changes
  // made by another test.
  Assets::UnloadAll();
  Engine e;
  MaterialRef body = Assets::Load<Material>("materials/teacher_body.yaml");
  ASSERT_NE(body, nullptr);
  MeshRenderer& shirt = e.CreateObject("Shirt").AddComponent<MeshRenderer>();
  SkinnedMeshRenderer& arms = e.CreateObject("Arms").AddComponent<SkinnedMeshRenderer>();
  shirt.sharedMaterials = {Assets::Load<Material>("materials/teacher_body.yaml")};
  arms.sharedMaterials = {Assets::Load<Material>("materials/teacher_body.yaml")};
  EXPECT_EQ(shirt.sharedMaterial(), arms.sharedMaterial());
  // The version has to grow with a change, so that a holder of the material can tell that it was
  // edited.
  const uint64_t before = body->version();
  body->SetMainTexture({"textures/stripes.png"});
  EXPECT_EQ(shirt.sharedMaterial()->mainTexture.path, "textures/stripes.png");
  EXPECT_EQ(arms.sharedMaterial()->mainTexture.path, "textures/stripes.png");
  EXPECT_GT(body->version(), before);
  EXPECT_FLOAT_EQ(body->GetFloat("_Glossiness"), 0.2f);
  // A property the material doesn't have reads as zero.
  EXPECT_EQ(body->GetFloat("_Missing"), 0.f);
}

TEST(RenderSettings, ASceneChangesItsOwnCopyOfTheSky) {
  Assets::UnloadAll();
  MaterialRef asset = Assets::Load<Material>("materials/sky_procedural.yaml");
  ASSERT_NE(asset, nullptr);
  Engine e;
  // Without settings in the scene: the default procedural sky.
  EXPECT_FLOAT_EQ(RenderSettings::skyboxMaterial().GetFloat("_Exposure"), 1.3f);
  EXPECT_FLOAT_EQ(RenderSettings::skyboxMaterial().GetFloat("_AtmosphereThickness"), 1.f);
  {
    SceneObject& lighting = e.CreateObject("Lighting");
    RenderSettings& s = lighting.AddComponent<RenderSettings>();
    s.skybox = asset;
    // The write goes to the copy held by the scene's settings, so the scene reads 0.4 while the
    // loaded asset keeps 1.3.
    RenderSettings::skyboxMaterial().SetFloat("_Exposure", 0.4f);
    EXPECT_EQ(&RenderSettings::Current(), &s);
    EXPECT_FLOAT_EQ(RenderSettings::skyboxMaterial().GetFloat("_Exposure"), 0.4f);
    EXPECT_FLOAT_EQ(asset->GetFloat("_Exposure"), 1.3f);  // the asset is untouched
    Destroy(&lighting);
    // A step of zero time lets the destruction take effect before the sky is read again. The
    // changed copy goes with the settings, and the default of 1.3 is back.
    e.Step(0);
  }
  EXPECT_FLOAT_EQ(RenderSettings::skyboxMaterial().GetFloat("_Exposure"), 1.3f);
}

TEST(Material, AssetProblemsNameTheirLine) {
  const std::string dir = testing::TempDir() + "/sd_render_content";
  std::filesystem::create_directories(dir + "/assets/materials");
  const std::pair<const char*, const char*> cases[] = {
      {"colour: [1, 1, 1]", "2:1: unknown material key 'colour'"},
      {"color: blue", "2:8: expected a colour"},
      {"mainTexture: textures/none.png", "missing asset 'textures/none.png'"},
      {"floats: [1, 2]", "expected a map of property names to numbers"},
  };
  // The folder is shared by the whole program and is put back at the end. The loop uses EXPECT and
  // not ASSERT, so a failed case can't leave the function before that.
  const std::string saved = Assets::contentDir();
  Assets::SetContentDir(dir);
  int n = 0;
  for (const auto& [yaml, message] : cases) {
    const std::string name = "materials/m" + std::to_string(n++) + ".yaml";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is loaded. Each case has a new name, so no cached result can answer for it.
    std::ofstream(Assets::FilePath(name)) << "# a bad material\n" << yaml << "\n";
    CaptureSink log;
    EXPECT_EQ(Assets::Load<Material>(name), nullptr) << yaml;
    EXPECT_TRUE(log.ContainsSubstring(message))
        << yaml << ": " << ::testing::PrintToString(log.Errors());
  }
  Assets::SetContentDir(saved);
}

TEST(ParticleSystem, EmitsAtItsRateWhilePlayingAndEmitting) {
  Engine e;
  RenderSystem render;
  e.AddSystem(&render);
  ParticleSystem& dust = e.CreateObject("Dust").AddComponent<ParticleSystem>();
  dust.emission.rateOverTime = 20;
  e.Step(0);
  EXPECT_TRUE(dust.isPlaying());  // plays on awake
  // Ten steps of 0.1 s at 20 particles a second give 20; the tolerance of 1 allows for rounding in
  // the steps.
  for (int i = 0; i < 10; ++i) e.Step(0.1);
  EXPECT_NEAR(double(dust.particleCount()), 20, 1);
  // Turning emission off adds no particles and removes none. The counts in this test also rely on
  // particles living longer than the four seconds it simulates.
  dust.emission.enabled = false;
  for (int i = 0; i < 10; ++i) e.Step(0.1);
  EXPECT_NEAR(double(dust.particleCount()), 20, 1);
  EXPECT_FALSE(dust.isEmitting());
  dust.emission.enabled = true;
  // Stopping ends the playing but keeps the particles already there.
  dust.Stop();
  for (int i = 0; i < 10; ++i) e.Step(0.1);
  EXPECT_FALSE(dust.isPlaying());
  EXPECT_NEAR(double(dust.particleCount()), 20, 1);
  dust.loop = false;
  dust.duration = 0.5f;
  dust.Play();
  // One second passes, but the cycle ends after 0.5 s: 20 × 0.5 = 10 new particles on top of the
  // 20 still alive make 30.
  for (int i = 0; i < 10; ++i) e.Step(0.1);
  EXPECT_FALSE(dust.isPlaying());  // a single cycle of 0.5 s
  EXPECT_NEAR(double(dust.particleCount()), 30, 1);
  // The engine was given only the address of `render`, which is destroyed before the engine
  // because it was declared later, so it is taken out first.
  e.RemoveSystem(&render);
}

TEST(RenderTypes, EveryNamedFieldIsRegistered) {
  reflect::Registry r;
  reflect::RegisterCoreTypes(r);
  RegisterRenderTypes(r);
  // A list of the least that must be there: further fields on a type don't fail the test, but a
  // missing or renamed one does.
  const std::vector<std::pair<const char*, std::vector<const char*>>> fields = {
      {"Camera", {"enabled", "fieldOfView", "nearClipPlane", "farClipPlane"}},
      {"Light", {"enabled", "type", "color", "intensity"}},
      {"RenderSettings", {"skybox", "ambientLight"}},
      {"MeshRenderer",
       {"enabled", "mesh", "sharedMaterials", "shadowCastingMode", "receiveShadows"}},
      {"SkinnedMeshRenderer", {"sharedMaterials", "blendShapes", "blendShapeWeights"}},
      {"SpriteRenderer", {"sprite", "color"}},
      {"ParticleSystem", {"emission", "playOnAwake", "loop"}},
      {"EmissionModule", {"enabled", "rateOverTime"}},
  };
  for (const auto& [type, names] : fields) {
    const reflect::TypeInfo* t = r.FindType(type);
    ASSERT_NE(t, nullptr) << type;
    for (const char* f : names) EXPECT_NE(t->FindField(f), nullptr) << type << "." << f;
  }
  const reflect::EnumInfo* shadows = r.FindEnum("ShadowCastingMode");
  ASSERT_NE(shadows, nullptr);
  EXPECT_EQ(shadows->values.size(), 4u);
  for (const char* op : {"Play", "Stop"})
    EXPECT_FALSE(r.FindType("ParticleSystem")->FindOperations(op).empty()) << op;
}

}  // namespace
}  // namespace sd::test

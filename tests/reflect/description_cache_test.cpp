// Compact descriptions: a scene taken from the cache builds the same objects and values as its
// YAML does, and an entry that is damaged, cut short, stale or made for another registry is
// not taken: the YAML is read and the entry written anew.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "tests/reflect/fixtures.h"
#include "tests/support/test_world.h"

namespace sd::test {
namespace {

namespace fs = std::filesystem;

// A temporary folder for cache entries, removed with the object. It outlives the worlds that use
// it, which is how one load's entries reach the next.
class CacheDir {
 public:
  CacheDir() {
    std::string pattern = (fs::temp_directory_path() / "sd_descriptions_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~CacheDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // The suffix is added to the whole file name: scenes/Room.yaml becomes scenes/Room.yaml.compact
  // below the folder.
  fs::path Entry(const std::string& file) const { return path_ / (file + ".compact"); }

 private:
  fs::path path_;
};

// A later test searches this text for "value: 2" and replaces it, so that spelling must remain.
const char* const kDesk =
    "name: Desk\n"
    "components: [{type: Counter, value: 2}]\n"
    "children:\n"
    "  - name: Chair\n"
    "    components:\n"
    "      - {type: Probe, counter: {ref: \"\"}, mood: Busy,\n"
    "         OnDone: [{target: \"\", call: Counter.Increment}]}\n";

// Uses Desk twice, the second time renamed and with a count set on its Chair, so a cached scene
// must keep the two copies apart. The reference to Desk 2/Chair points at an object that comes
// later in the file.
const char* const kRoom =
    "objects:\n"
    "  - name: Room\n"
    "    position: [1, 2, 3]\n"
    "    rotation: [0, 90, 0]\n"
    "    components:\n"
    "      - type: Probe\n"
    "        count: 7\n"
    "        text: \"hi there\"\n"
    "        tint: \"#FF8000\"\n"
    "        weights: [0.5, 1.5]\n"
    "        line: {speaker: Ann, seconds: 2, mood: Angry}\n"
    "        other: {ref: Desk 2/Chair}\n"
    "        clip: audio/bell.wav\n"
    "        spawn: Desk\n"
    "        OnValue: [{target: Room, call: Probe.Add}]\n"
    "  - template: Desk\n"
    "  - template: Desk\n"
    "    name: Desk 2\n"
    "    layer: 3\n"
    "    set:\n"
    "      Chair: {Probe: {count: 3}}\n";

// Every object with its place and state, and every registered field of every component.
void Dump(const SceneObject& o, const reflect::Registry& registry, std::vector<std::string>& out) {
  const Transform& t = o.transform();
  const Vec3 p = t.localPosition();
  const Quat q = t.localRotation();
  const Vec3 k = t.localScale();
  out.push_back(fmt::format(
      "{} active={} layer={} tag={} at {} {} {} turned {} {} {} {} scaled {} {} {}", o.path(),
      o.activeSelf(), o.layer(), o.tag(), p.x, p.y, p.z, q.w, q.x, q.y, q.z, k.x, k.y, k.z));
  for (size_t i = 1; i < o.componentCount(); ++i) {
    const Component& c = o.component(i);
    // Walks from the component's own type up through its bases, so inherited fields are printed
    // too, under the name of the type that registered them.
    for (const reflect::TypeInfo* type = registry.TypeOf(c); type; type = type->base) {
      // The pointer is cast anew at every level, because a field's print expects the object as the
      // type that registered it.
      const void* self = type->cast(const_cast<Component&>(c));
      for (const reflect::FieldInfo& f : type->fields)
        out.push_back(fmt::format("  {}.{} = {}", type->name, f.name, f.print(self, registry)));
    }
  }
  // Children follow their parent in order, so equal trees give equal lists that can be compared
  // directly.
  for (size_t i = 0; i < o.childCount(); ++i) Dump(o.child(i), registry, out);
}

// No scene here uses this type; registering it merely makes the registry differ from the one an
// entry was written with.
struct Extra : Component {
  int size = 0;
};

struct Load {
  bool loaded = false;
  std::vector<std::string> dump;
  size_t taken = 0;
  size_t written = 0;
};

// What a load finds besides the room. The defaults are the unchanged setup, and a test alters one
// member to make an entry stale.
struct Files {
  const char* desk = kDesk;
  bool withAsset = true;
  bool extraType = false;
};

// Builds a whole new world on each call, so only the files in dir carry over between loads. The
// counts therefore belong to this load alone.
Load LoadRoom(const CacheDir& dir, const Files& setup = {}) {
  TestWorld w([&](reflect::Registry& r) {
    RegisterFixtureTypes(r);
    if (setup.extraType) r.Component<Extra>("Extra").field("size", &Extra::size);
  });
  w.content().SetDescriptionCache(dir.path());
  w.AddTemplate("Desk", setup.desk);
  if (setup.withAsset) w.AddAsset("audio/bell.wav");
  Load load;
  load.loaded = w.LoadScene(kRoom, "Room");
  // A failed load leaves the dump empty.
  if (load.loaded) {
    const Scene& scene = w.engine().activeScene();
    for (size_t i = 0; i < scene.rootCount(); ++i) Dump(scene.root(i), w.registry(), load.dump);
  }
  load.taken = w.content().descriptionsTaken();
  load.written = w.content().descriptionsWritten();
  return load;
}

TEST(DescriptionCache, ASceneTakenFromTheCacheBuildsWhatItsYamlBuilds) {
  CacheDir dir;
  const Load yaml = LoadRoom(dir);
  ASSERT_TRUE(yaml.loaded);
  EXPECT_EQ(yaml.taken, 0u);
  // The second load takes one entry, not two, because the scene's entry already holds the
  // template's values.
  EXPECT_EQ(yaml.written, 2u) << "the scene and its template";
  ASSERT_TRUE(fs::exists(dir.Entry("scenes/Room.yaml")));

  const Load cached = LoadRoom(dir);
  ASSERT_TRUE(cached.loaded);
  EXPECT_EQ(cached.taken, 1u) << "the scene, with its template's values inside";
  EXPECT_EQ(cached.written, 0u);
  EXPECT_EQ(cached.dump, yaml.dump);
  EXPECT_THAT(cached.dump, ::testing::Contains("  Probe.other = Desk 2/Chair"));
}

TEST(DescriptionCache, AnEntryThatCannotBeTrustedIsIgnoredAndWrittenAnew) {
  std::string changedDesk = kDesk;
  // Both texts are 8 characters long, so the template changes without changing size.
  changedDesk.replace(changedDesk.find("value: 2"), 8, "value: 5");
  struct Case {
    const char* what;
    std::function<void(const fs::path& entry)> spoil;
    Files setup;
    size_t taken;    // the template's intact entry is taken while the scene is read again
    size_t written;  // the scene's entry, and the template's when it is not taken
  };
  // The first three rows damage only the scene's entry, so the template's is still taken (1) and
  // one entry is written. The last two leave the files alone and change the setup, which makes
  // both entries stale: none taken, two written.
  const Case cases[] = {
      {"random bytes",
       [](const fs::path& entry) {
         // The fixed seed gives the same bytes on every run.
         std::mt19937 random(7);
         std::string bytes(4096, '\0');
         for (char& b : bytes) b = char(random());
         std::ofstream(entry, std::ios::binary | std::ios::trunc) << bytes;
       },
       {},
       1,
       1},
      {"cut short",
       [](const fs::path& entry) { fs::resize_file(entry, fs::file_size(entry) / 2); },
       {},
       1,
       1},
      {"one byte changed",
       [](const fs::path& entry) {
         // Opening for both reading and writing keeps the existing contents, so one byte near the
         // end is overwritten and the length stays the same.
         std::fstream f(entry, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(std::streamoff(fs::file_size(entry) - 3));
         f.put('\x7f');
       },
       {},
       1,
       1},
      {"made for another registry", [](const fs::path&) {}, {.extraType = true}, 0, 2},
      {"a template changed since", [](const fs::path&) {}, {.desk = changedDesk.c_str()}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CacheDir dir;
    // Always loaded with the default setup, so the entries exist before c.spoil or c.setup puts
    // them out of step.
    ASSERT_TRUE(LoadRoom(dir).loaded);
    c.spoil(dir.Entry("scenes/Room.yaml"));
    // The temporary folder is empty, so nothing can be taken and the dump comes from the YAML.
    const Load expected = LoadRoom(CacheDir(), c.setup);  // the same files without a cache
    const Load again = LoadRoom(dir, c.setup);
    EXPECT_EQ(again.taken, c.taken);
    EXPECT_EQ(again.written, c.written);
    EXPECT_EQ(again.dump, expected.dump);
    // Taking just one entry means the scene's own was accepted, as in an undisturbed second load.
    EXPECT_EQ(LoadRoom(dir, c.setup).taken, 1u) << "the entry written anew is taken";
  }
}

TEST(DescriptionCache, AnAssetGoneSinceMakesTheSceneReadAgainAndFail) {
  CacheDir dir;
  ASSERT_TRUE(LoadRoom(dir).loaded);
  const Load again = LoadRoom(dir, {.withAsset = false});
  // The count below would be 1 for an accepted scene entry as well, so this failed load is what
  // shows that the entry was refused.
  EXPECT_FALSE(again.loaded);
  EXPECT_EQ(again.taken, 1u) << "only the template, which names no asset";
}

}  // namespace
}  // namespace sd::test

#pragma once
// TestWorld: a registry, an engine and a capturing log for behaviour tests. Scenes and
// templates are given as YAML text and read through the same reader as content files.
//
//   sd::test::TestWorld w(sd::RegisterUiTypes);
//   ASSERT_TRUE(w.LoadScene(R"(objects: [{name: A, components: [{type: Slider}]}])"));
//   w.Step(3);
//   EXPECT_TRUE(w.log().Contains("..."));

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/core.h"
#include "platform/reflect/reflect.h"

namespace sd::test {

class TestWorld {
 public:
  using Registration = std::function<void(reflect::Registry&)>;
  static constexpr double kDt = 1.0 / 60.0;

  // The registry holds the core types, then whatever `registerTypes` adds.
  explicit TestWorld(const Registration& registerTypes = {});
  ~TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  reflect::Registry& registry() { return registry_; }
  reflect::Content& content() { return content_; }
  Engine& engine() { return engine_; }
  CaptureSink& log() { return log_; }

  void AddTemplate(std::string name, std::string yaml) {
    content_.AddTemplate(std::move(name), std::move(yaml));
  }
  void AddAsset(std::string path) { content_.AddAsset(std::move(path)); }
  // Adds a scene (listed after the ones added before) without loading it.
  void AddScene(std::string name, std::string yaml) {
    content_.AddScene(std::move(name), std::move(yaml));
  }
  // Adds the scene and switches to it at once; false (with every problem logged as an error)
  // when it has problems.
  bool LoadScene(std::string yaml, std::string name = "Test");
  // The problems of a scene given as text (nothing is loaded).
  std::vector<std::string> Check(std::string yaml, std::string name = "Test");

  // Runs `frames` frames of kDt.
  void Step(int frames = 1);

  // An object of the active scene by path of names, inactive ones included; nullptr if none.
  SceneObject* Find(std::string_view path);
  // Like Find, but a missing object fails the test (and throws, to end it).
  SceneObject& Get(std::string_view path);
  template <class T>
  T& Get(std::string_view path) {
    return Get(path).GetComponent<T>();
  }

 private:
  CaptureSink log_;
  reflect::Registry registry_;
  reflect::Content content_;
  Engine engine_;
};

}  // namespace sd::test

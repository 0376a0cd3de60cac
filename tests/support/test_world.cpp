/*
 * Connects an engine to content held in memory, so a test can load YAML text and step frames by
 * hand. Scene text goes into the content under a name, and the engine or the checker then reads it
 * back by that name.
 */
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace sd::test {

TestWorld::TestWorld(const Registration& registerTypes) : content_(registry_) {
  reflect::RegisterCoreTypes(registry_);
  if (registerTypes) registerTypes(registry_);
  engine_.SetSceneSource(&content_);
  engine_.SetTemplateSource(&content_);
}

TestWorld::~TestWorld() = default;

bool TestWorld::LoadScene(std::string yaml, std::string name) {
  // The name is copied, not moved, because the next line still needs it.
  content_.AddScene(name, std::move(yaml));
  return engine_.LoadSceneNow(name);
}

std::vector<std::string> TestWorld::Check(std::string yaml, std::string name) {
  content_.AddScene(name, std::move(yaml));
  std::vector<std::string> out;
  for (const reflect::Problem& p : content_.ReadScene(name)->problems())
    out.push_back(p.ToString());
  return out;
}

void TestWorld::Step(int frames) {
  for (int i = 0; i < frames; ++i) engine_.Step(kDt);
}

SceneObject* TestWorld::Find(std::string_view path) {
  return engine_.activeScene().FindPath(path);
}

SceneObject& TestWorld::Get(std::string_view path) {
  SceneObject* o = Find(path);
  if (!o) {
    ADD_FAILURE() << "no object '" << path << "' in the active scene";
    // ADD_FAILURE only records the failure. The throw ends the test, as there is no object to
    // return a reference to.
    throw MissingReference("no object '" + std::string(path) + "'");
  }
  return *o;
}

}  // namespace sd::test

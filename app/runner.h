#pragma once
// The headless runner: a fixed frame time, a simulated clock, input from a script, the log on
// standard output. The desktop frontend runs the same game through the same setup.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/script.h"
#include "platform/core/core.h"
#include "platform/reflect/registry.h"

namespace sd::app {

class Backend;

// What a run needs from the content: scenes by name and templates.
struct ContentSources {
  SceneSource* scenes = nullptr;
  TemplateSource* templates = nullptr;
  std::vector<std::string> sceneNames;  // build order
};

class Runner {
 public:
  Runner(const Options& options, const reflect::Registry& registry, ContentSources content,
         Script script);
  ~Runner();
  // Runs to the end; the exit status of §7: 0, 1 when a step failed or the runner logged an
  // error, 2 for bad content or command line.
  int Run();
  // Where log lines and print output go (standard output by default).
  void SetOutput(std::FILE* out);
  // The machine side of the run (headless with the options' frame time by default).
  void SetBackend(std::unique_ptr<Backend> backend);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sd::app

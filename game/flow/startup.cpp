/*
 * Keeps one table of named steps and runs a sorted copy of it.
 */
#include "game/flow/startup.h"

#include <algorithm>
#include <exception>

namespace sd::game {

namespace {
std::vector<StartupStep>& Table() {
  static std::vector<StartupStep> table;
  return table;
}
}  // namespace

void EnlistStartup(int slot, std::string name, std::function<void()> run) {
  auto& table = Table();
  auto it = std::find_if(table.begin(), table.end(),
                         [&](const StartupStep& s) { return s.name == name; });
  // The replacement goes to the end, so among steps of an equal slot it now runs last.
  if (it != table.end()) table.erase(it);
  table.push_back({slot, std::move(name), std::move(run)});
}

std::vector<StartupStep> StartupSteps() {
  // A copy, so a step that enlists another during RunStartup cannot invalidate its loop; the new
  // one waits for the next run.
  std::vector<StartupStep> steps = Table();
  std::stable_sort(steps.begin(), steps.end(),
                   [](const StartupStep& a, const StartupStep& b) { return a.slot < b.slot; });
  return steps;
}

void RunStartup() {
  for (const StartupStep& step : StartupSteps()) {
    try {
      step.run();
    } catch (const std::exception& e) {
      Log::Error("GameInit: {}: {}", step.name, e.what());
    }
  }
}

}  // namespace sd::game

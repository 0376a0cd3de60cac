#pragma once
// Input scripts: a YAML list of steps, each run at the start of the first frame whose unscaled
// time is at least `at` (within a millionth of a second), or at frame number `frame`.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/reflect/value.h"

namespace sd::app {

struct Step {
  enum class Kind {
    Click,
    Tap,
    Drag,
    Axis,
    Button,
    Key,
    Type,
    Call,
    Print,
    Pause,
    Network,
    Quit,
    Dialog
  };
  Kind kind = Kind::Quit;
  double at = -1;     // seconds, or -1
  long frame = -1;    // frame number, or -1
  int line = 0;       // where the step is written
  std::string path;   // click / type field / call target / print object
  std::string text;   // type text / call operation / print what / dialog answer
  Vec2 from{}, to{};  // tap (from), drag
  double seconds = 0;
  std::vector<std::pair<std::string, float>> axes;
  std::vector<std::pair<std::string, std::string>> presses;  // button/key name -> down|up|press
  bool flag = false;                                         // pause / network / quit
  reflect::Value call;  // call: the whole {target, call, arg} map, as an event list entry

  bool DueAt(long frameNumber, double time) const {
    return frame >= 0 ? frameNumber >= frame : time + 1e-6 >= at;
  }
};

struct Script {
  std::vector<Step> steps;  // in file order
  double lastTime(double dt) const;
};

// Reads a script; problems as "file:line:column: message".
bool ReadScript(const std::filesystem::path& file, Script& out, std::vector<std::string>& problems);
bool ReadScriptText(const std::string& text, const std::string& fileName, Script& out,
                    std::vector<std::string>& problems);

}  // namespace sd::app

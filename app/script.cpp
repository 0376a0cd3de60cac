/*
 * Reads YAML input scripts into a list of checked steps, so that a running script never meets a
 * malformed value. ReadScript loads the file and passes its text to ReadScriptText, which walks
 * the list and lets Reader turn each action's value into Step fields. Problems are added to the
 * caller's vector and reading goes on with the next key or step, so one pass reports as many as it
 * can. Whether object paths, calls or dialog answers exist is left for the run to find out.
 */
#include "app/script.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/reflect/yaml.h"

namespace sd::app {
namespace {

using Node = reflect::Value;

// Scripted runs end one second after their last step, so a step must come within reach: a day
// of game time, or ten million frames.
constexpr double kMaxSeconds = 86400;
constexpr double kMaxFrame = 10'000'000;

// Converts nodes into step fields. A false result from its readers means the value was refused,
// and the problem has been reported except where noted.
struct Reader {
  std::string file;
  std::vector<std::string>& problems;

  void Problem(reflect::Mark m, const std::string& message) {
    problems.push_back(fmt::format("{}:{}:{}: {}", file, m.line, m.column, message));
  }
  void Problem(const Node& n, const std::string& message) { Problem(n.mark, message); }

  static bool Number(const Node& n, double& out) { return reflect::ScalarAs(n, out); }

  // Screen points are floats: a number past their range is refused, not made infinite.
  bool Point(const Node& n, Vec2& out) {
    if (!n.isList() || n.list.size() != 2 || !reflect::ScalarAs(n.list[0], out.x) ||
        !reflect::ScalarAs(n.list[1], out.y)) {
      Problem(n, "expected a screen point [x, y]");
      return false;
    }
    return true;
  }

  // A null node returns false without a report, as there is no position to point at.
  bool Text(const Node* n, std::string& out, const char* what) {
    if (!n || !n->isScalar()) {
      if (n) Problem(*n, std::string("expected ") + what);
      return false;
    }
    out = n->scalar;
    return true;
  }
  bool Text(const Node& n, std::string& out, const char* what) { return Text(&n, out, what); }

  bool Flag(const Node& n, bool& out) {
    if (!reflect::ScalarAs(n, out)) {
      Problem(n, "expected true or false");
      return false;
    }
    return true;
  }

  // Fills the step for one action key. The kind is set even if the value is then refused, which
  // does no harm since the caller drops such steps. An unknown key returns false silently; the
  // caller filters and reports those.
  bool Action(const std::string& key, const Node& n, Step& s) {
    using K = Step::Kind;
    // Gives null for a value that is not a map, so `drag: 5` gets the same message as a drag
    // without its points.
    auto at = [&](const char* k) { return n.isMap() ? n.Find(k) : nullptr; };
    if (key == "click") return s.kind = K::Click, Text(n, s.path, "an object path");
    if (key == "tap") return s.kind = K::Tap, Point(n, s.from);
    if (key == "drag") {
      s.kind = K::Drag;
      if (!at("from") || !at("to")) {
        Problem(n, "expected {from: [x, y], to: [x, y], seconds: s}");
        return false;
      }
      // A bad `from` hides a bad `to`, but `seconds` is checked either way, so one drag can report
      // two problems.
      bool ok = Point(*at("from"), s.from) && Point(*at("to"), s.to);
      if (const Node* sec = at("seconds");
          sec && (!Number(*sec, s.seconds) || s.seconds < 0 || s.seconds > kMaxSeconds)) {
        Problem(*sec, fmt::format("expected a number of seconds from 0 to {}", kMaxSeconds));
        ok = false;
      }
      return ok;
    }
    if (key == "axis") {
      s.kind = K::Axis;
      if (!n.isMap() || n.map.empty()) {
        Problem(n, "expected {AxisName: value, ...}");
        return false;
      }
      for (const auto& [name, value] : n.map) {
        double v;
        if (!Number(value, v) || v < -1 || v > 1) {
          Problem(value, "an axis value is a number from -1 to 1");
          return false;
        }
        s.axes.emplace_back(name, float(v));
      }
      return true;
    }
    if (key == "button" || key == "key") {
      s.kind = key == "button" ? K::Button : K::Key;
      if (!n.isMap() || n.map.empty()) {
        Problem(n, "expected {Name: down|up|press}");
        return false;
      }
      for (const auto& [name, value] : n.map) {
        // A list or map counts as an empty word and fails the test below with the same message.
        const std::string a = value.isScalar() ? value.scalar : "";
        if (a != "down" && a != "up" && a != "press") {
          Problem(value, "expected down, up or press");
          return false;
        }
        s.presses.emplace_back(name, a);
      }
      return true;
    }
    if (key == "type") {
      s.kind = K::Type;
      if (!at("field") || !at("text")) {
        Problem(n, "expected {field: \"Path/To/Field\", text: \"...\"}");
        return false;
      }
      return Text(at("field"), s.path, "an object path") && Text(at("text"), s.text, "a text");
    }
    if (key == "call") {
      s.kind = K::Call;
      // The operation to call, or the field to set (`set: "Type.field"`), as in an event list.
      const char* what = at("set") ? "set" : "call";
      if (!at("target") || !at(what)) {
        Problem(n,
                "expected {target: \"Path\", call: \"Type.Operation\", arg: ...} or "
                "{target: \"Path\", set: \"Type.field\", arg: ...}");
        return false;
      }
      // Path and text only name the call in failure messages, so a value that is not scalar is
      // left empty here. The whole map is kept, and its target and argument are resolved when the
      // step runs.
      s.path = at("target")->isScalar() ? at("target")->scalar : "";
      s.text = at(what)->isScalar() ? at(what)->scalar : "";
      s.call = n;
      return true;
    }
    if (key == "print") {
      s.kind = K::Print;
      if (!Text(n, s.text, "store, scene or an object path")) return false;
      return true;
    }
    if (key == "pause") return s.kind = K::Pause, Flag(n, s.flag);
    if (key == "network") return s.kind = K::Network, Flag(n, s.flag);
    if (key == "quit") return s.kind = K::Quit, Flag(n, s.flag);
    if (key == "dialog") return s.kind = K::Dialog, Text(n, s.text, "a dialog answer");
    return false;
  }
};

}  // namespace

// Time of the latest step in seconds, wherever it stands in the file. Frame steps are converted
// with dt: at 1/60, frame 120 counts as 2.0 and outlasts a step at 1.5. An empty script gives 0.
double Script::lastTime(double dt) const {
  double last = 0;
  for (const Step& s : steps) last = std::max(last, s.frame >= 0 ? double(s.frame) * dt : s.at);
  return last;
}

bool ReadScriptText(const std::string& text, const std::string& fileName, Script& out,
                    std::vector<std::string>& problems) {
  // The vector may already hold problems from elsewhere, so success means that its size has not
  // grown.
  const size_t before = problems.size();
  Reader r{fileName, problems};
  Node root;
  std::vector<reflect::TextProblem> textProblems;
  const bool parsed = reflect::ParseYaml(text, root, textProblems);
  // Parser problems are passed on even when parsing succeeded, and they too make the result false.
  for (const reflect::TextProblem& p : textProblems) r.Problem(p.mark, p.message);
  if (!parsed) return false;
  // An empty document is a valid script without steps.
  if (root.isNull()) return problems.size() == before;
  if (!root.isList()) {
    r.Problem(root, "a script is a list of steps");
    return false;
  }
  static const char* kActions[] = {"click", "tap",   "drag",  "axis",    "button", "key",   "type",
                                   "call",  "print", "pause", "network", "quit",   "dialog"};
  for (const Node& item : root.list) {
    if (!item.isMap()) {
      r.Problem(item, "a step is a map such as {at: 1.0, click: \"Canvas/Button\"}");
      continue;
    }
    Step s;
    s.line = item.mark.line;
    // Actions are counted by key, even when their value is refused, so a bad value does not also
    // bring up the complaint about the number of actions.
    int actions = 0;
    bool ok = true;
    for (size_t i = 0; i < item.map.size(); ++i) {
      const auto& [key, value] = item.map[i];
      if (key == "at") {
        if (!r.Number(value, s.at) || s.at < 0 || s.at > kMaxSeconds) {
          r.Problem(value,
                    fmt::format("`at` is a time in seconds from 0 to {} (a day)", kMaxSeconds));
          s.at = 0;  // reported; the step still has its one `at`
          ok = false;
        }
      } else if (key == "frame") {
        double f;
        if (!r.Number(value, f) || f < 0 || f > kMaxFrame || f != std::floor(f)) {
          r.Problem(value, fmt::format("`frame` is a whole frame number from 0 to {}", kMaxFrame));
          f = 0;  // reported; the step still has its one `frame`
          ok = false;
        }
        // The range was checked on the double, so the conversion to long cannot overflow.
        s.frame = long(f);
      } else if (std::find(std::begin(kActions), std::end(kActions), key) != std::end(kActions)) {
        ++actions;
        // Action stands on the left so that it still runs, and reports, after an earlier key has
        // failed.
        ok = r.Action(key, value, s) && ok;
      } else {
        r.Problem(item.KeyMark(i), "unknown step '" + key + "'");
        ok = false;
      }
    }
    // Both fields start at -1, so equal answers mean both or neither was given: `{at: 1, frame:
    // 5}` compares true with true and is refused.
    if ((s.at >= 0) == (s.frame >= 0)) {
      r.Problem(item, "a step needs exactly one of `at` and `frame`");
      ok = false;
    }
    if (actions != 1) {
      r.Problem(item,
                "a step does exactly one thing (click, tap, drag, axis, button, key, type, "
                "call, print, pause, network, quit, dialog)");
      ok = false;
    }
    // Good steps are added even if others failed, so after a false result `out` may hold part of
    // the script.
    if (ok) out.steps.push_back(std::move(s));
  }
  return problems.size() == before;
}

bool ReadScript(const std::filesystem::path& file, Script& out,
                std::vector<std::string>& problems) {
  std::error_code ec;
  std::ifstream in(file, std::ios::binary);
  // The error code overload keeps a missing file from throwing, and the test also refuses
  // directories.
  if (!std::filesystem::is_regular_file(file, ec) || !in) {
    problems.push_back(file.string() + ": cannot read the script");
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The shift comes before the comparison: 8 << 20 is 8388608 bytes, and a file of exactly that
  // size is accepted.
  if (text.str().size() > 8u << 20) {
    problems.push_back(file.string() + ": a script may be at most 8 MiB");
    return false;
  }
  return ReadScriptText(text.str(), file.string(), out, problems);
}

}  // namespace sd::app

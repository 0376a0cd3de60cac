#include "app/script.h"

#include <yaml-cpp/yaml.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>

namespace sd::app {
namespace {

struct Reader {
  std::string file;
  std::vector<std::string>& problems;

  void Problem(const YAML::Node& n, const std::string& message) {
    const YAML::Mark m = n.Mark();
    problems.push_back(fmt::format("{}:{}:{}: {}", file, m.line + 1, m.column + 1, message));
  }

  bool Number(const YAML::Node& n, double& out) {
    if (!n.IsScalar()) return false;
    try {
      out = n.as<double>();
      return std::isfinite(out);
    } catch (const YAML::Exception&) {
      return false;
    }
  }

  bool Point(const YAML::Node& n, Vec2& out) {
    double x, y;
    if (!n.IsSequence() || n.size() != 2 || !Number(n[0], x) || !Number(n[1], y)) {
      Problem(n, "expected a screen point [x, y]");
      return false;
    }
    out = {float(x), float(y)};
    return true;
  }

  bool Text(const YAML::Node& n, std::string& out, const char* what) {
    if (!n.IsScalar()) {
      Problem(n, std::string("expected ") + what);
      return false;
    }
    out = n.Scalar();
    return true;
  }

  bool Flag(const YAML::Node& n, bool& out) {
    if (!n.IsScalar() || (n.Scalar() != "true" && n.Scalar() != "false")) {
      Problem(n, "expected true or false");
      return false;
    }
    out = n.Scalar() == "true";
    return true;
  }

  reflect::Value ToValue(const YAML::Node& n) {
    reflect::Value v;
    v.mark = {n.Mark().line + 1, n.Mark().column + 1};
    if (n.IsScalar()) {
      v.type = reflect::Value::Type::Scalar;
      v.scalar = n.Scalar();
      v.quoted = n.Tag() == "!";
    } else if (n.IsSequence()) {
      v.type = reflect::Value::Type::List;
      for (const auto& item : n) v.list.push_back(ToValue(item));
    } else if (n.IsMap()) {
      v.type = reflect::Value::Type::Map;
      for (const auto& kv : n) v.map.emplace_back(kv.first.Scalar(), ToValue(kv.second));
    }
    return v;
  }

  bool Action(const std::string& key, const YAML::Node& n, Step& s) {
    using K = Step::Kind;
    if (key == "click") return s.kind = K::Click, Text(n, s.path, "an object path");
    if (key == "tap") return s.kind = K::Tap, Point(n, s.from);
    if (key == "drag") {
      s.kind = K::Drag;
      if (!n.IsMap() || !n["from"] || !n["to"]) {
        Problem(n, "expected {from: [x, y], to: [x, y], seconds: s}");
        return false;
      }
      bool ok = Point(n["from"], s.from) && Point(n["to"], s.to);
      if (n["seconds"] && (!Number(n["seconds"], s.seconds) || s.seconds < 0)) {
        Problem(n["seconds"], "expected a number of seconds");
        ok = false;
      }
      return ok;
    }
    if (key == "axis") {
      s.kind = K::Axis;
      if (!n.IsMap() || n.size() == 0) {
        Problem(n, "expected {AxisName: value, ...}");
        return false;
      }
      for (const auto& kv : n) {
        double v;
        if (!Number(kv.second, v) || v < -1 || v > 1) {
          Problem(kv.second, "an axis value is a number from -1 to 1");
          return false;
        }
        s.axes.emplace_back(kv.first.Scalar(), float(v));
      }
      return true;
    }
    if (key == "button" || key == "key") {
      s.kind = key == "button" ? K::Button : K::Key;
      if (!n.IsMap() || n.size() == 0) {
        Problem(n, "expected {Name: down|up|press}");
        return false;
      }
      for (const auto& kv : n) {
        const std::string a = kv.second.IsScalar() ? kv.second.Scalar() : "";
        if (a != "down" && a != "up" && a != "press") {
          Problem(kv.second, "expected down, up or press");
          return false;
        }
        s.presses.emplace_back(kv.first.Scalar(), a);
      }
      return true;
    }
    if (key == "type") {
      s.kind = K::Type;
      if (!n.IsMap() || !n["field"] || !n["text"]) {
        Problem(n, "expected {field: \"Path/To/Field\", text: \"...\"}");
        return false;
      }
      return Text(n["field"], s.path, "an object path") && Text(n["text"], s.text, "a text");
    }
    if (key == "call") {
      s.kind = K::Call;
      // The operation to call, or the field to set (`set: "Type.field"`), as in an event list.
      const char* what = n.IsMap() && n["set"] ? "set" : "call";
      if (!n.IsMap() || !n["target"] || !n[what]) {
        Problem(n,
                "expected {target: \"Path\", call: \"Type.Operation\", arg: ...} or "
                "{target: \"Path\", set: \"Type.field\", arg: ...}");
        return false;
      }
      s.path = n["target"].IsScalar() ? n["target"].Scalar() : "";
      s.text = n[what].IsScalar() ? n[what].Scalar() : "";
      s.call = ToValue(n);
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

double Script::lastTime(double dt) const {
  double last = 0;
  for (const Step& s : steps) last = std::max(last, s.frame >= 0 ? double(s.frame) * dt : s.at);
  return last;
}

bool ReadScriptText(const std::string& text, const std::string& fileName, Script& out,
                    std::vector<std::string>& problems) {
  const size_t before = problems.size();
  Reader r{fileName, problems};
  YAML::Node root;
  try {
    root = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    problems.push_back(
        fmt::format("{}:{}:{}: {}", fileName, e.mark.line + 1, e.mark.column + 1, e.msg));
    return false;
  }
  if (root.IsNull()) return true;
  if (!root.IsSequence()) {
    r.Problem(root, "a script is a list of steps");
    return false;
  }
  static const char* kActions[] = {"click", "tap",   "drag",  "axis",    "button", "key",   "type",
                                   "call",  "print", "pause", "network", "quit",   "dialog"};
  for (const YAML::Node& item : root) {
    if (!item.IsMap()) {
      r.Problem(item, "a step is a map such as {at: 1.0, click: \"Canvas/Button\"}");
      continue;
    }
    Step s;
    s.line = item.Mark().line + 1;
    int actions = 0;
    bool ok = true;
    for (const auto& kv : item) {
      const std::string key = kv.first.Scalar();
      if (key == "at") {
        if (!r.Number(kv.second, s.at) || s.at < 0) {
          r.Problem(kv.second, "`at` is a time in seconds");
          ok = false;
        }
      } else if (key == "frame") {
        double f;
        if (!r.Number(kv.second, f) || f < 0 || f != std::floor(f)) {
          r.Problem(kv.second, "`frame` is a frame number");
          ok = false;
        }
        s.frame = long(f);
      } else if (std::find(std::begin(kActions), std::end(kActions), key) != std::end(kActions)) {
        ++actions;
        ok = r.Action(key, kv.second, s) && ok;
      } else {
        r.Problem(kv.first, "unknown step '" + key + "'");
        ok = false;
      }
    }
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
    if (ok) out.steps.push_back(std::move(s));
  }
  return problems.size() == before;
}

bool ReadScript(const std::filesystem::path& file, Script& out,
                std::vector<std::string>& problems) {
  std::error_code ec;
  std::ifstream in(file, std::ios::binary);
  if (!std::filesystem::is_regular_file(file, ec) || !in) {
    problems.push_back(file.string() + ": cannot read the script");
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (text.str().size() > 8u << 20) {
    problems.push_back(file.string() + ": a script may be at most 8 MiB");
    return false;
  }
  return ReadScriptText(text.str(), file.string(), out, problems);
}

}  // namespace sd::app

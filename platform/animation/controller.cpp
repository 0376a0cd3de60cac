// Reading animator controller assets (format: content/assets/animators/README.md).

#include <cstdlib>
#include <filesystem>
#include <type_traits>

#include "platform/animation/animation.h"
#include "platform/reflect/yaml.h"

namespace sd {

namespace {

using PT = AnimatorControllerParameterType;
using Node = reflect::Value;

// Lets Reader::Get tell a std::vector target from a plain one at compile time: vectors go through
// ListAs, the rest through ScalarAs.
template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

// Carries one load's outcome. Once Problem clears ok nothing sets it again, so reading can go on
// after a mistake and report later ones in the same pass; ReadController looks at ok at the end.
// The path is held by reference, so the string must outlive the Reader.
struct Reader {
  const std::string& path;
  bool ok = true;
  void Problem(reflect::Mark at, const std::string& message) {
    Assets::ReportProblem(path, at.line, at.column, message);
    ok = false;
  }
  void Problem(const Node& at, const std::string& message) { Problem(at.mark, message); }
  // Reads n into out and, on failure, reports "expected ..." at the node's own mark. Callers need
  // to add a message only for rules beyond the type, such as a length that must be positive.
  template <class T>
  bool Get(const Node& n, T& out, const char* what) {
    bool read;
    if constexpr (IsList<T>::value)
      read = reflect::ListAs(n, out);
    else
      read = reflect::ScalarAs(n, out);
    if (!read) Problem(n, std::string("expected ") + what);
    return read;
  }
};

// Strips spaces and tabs from both ends; line breaks stay. For " Speed " b is 1 and e is 5, so 5
// characters are copied. Blank text returns early, since find_last_not_of would find nothing
// either.
std::string Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// "Name", "!Name", "Name > 0.5", "Name < 0.5", "Name == 3", "Name != 3".
bool ParseCondition(Reader& r, const Node& n, const AnimatorController& c, AnimatorCondition& out) {
  // Turns the text into a parameter index, a mode and, for comparisons, a threshold. The index
  // points into c.parameters, so the parameters must be read before any condition.
  std::string text;
  if (!r.Get(n, text, "a condition text")) return false;
  using M = AnimatorCondition::Mode;
  struct Op {
    const char* token;
    M mode;
  };
  // Tried in this order, not by position in the text. An operator such as ">=" is not in the
  // table: "Speed >= 1" splits at ">" and leaves "= 1" to be read as the number.
  static const Op ops[] = {
      {"==", M::Equals}, {"!=", M::NotEqual}, {">", M::Greater}, {"<", M::Less}};
  std::string name = Trim(text);
  std::string value;
  bool compare = false;
  out.mode = M::If;
  // "Count != 3" finds "!=" at 6, so the name is cut from the first 6 characters and the value
  // from character 8 on, giving "Count" and "3" once trimmed.
  for (const Op& op : ops) {
    const size_t at = text.find(op.token);
    if (at == std::string::npos) continue;
    name = Trim(text.substr(0, at));
    value = Trim(text.substr(at + std::char_traits<char>::length(op.token)));
    out.mode = op.mode;
    compare = true;
    break;
  }
  // Looked at only when no operator matched, so the '!' of "!=" is not taken for a negation. The
  // second Trim lets "! Grounded" name the same parameter as "!Grounded".
  if (!compare && !name.empty() && name[0] == '!') {
    out.mode = M::IfNot;
    name = Trim(name.substr(1));
  }
  out.parameter = c.FindParameter(name);
  if (out.parameter < 0) {
    r.Problem(n, "unknown parameter '" + name + "'");
    return false;
  }
  const PT type = c.parameters[size_t(out.parameter)].type;
  // The form has to suit the parameter's type: numbers need a comparison, while bools and triggers
  // take just the name. Without this check a condition could be stored with a mode its parameter
  // has no meaning for.
  if (compare) {
    if (type == PT::Bool || type == PT::Trigger) {
      r.Problem(n,
                "'" + name + "' is a bool or trigger: write \"" + name + "\" or \"!" + name + "\"");
      return false;
    }
    // The threshold is a number as the asset's own numbers are: finite and within a float.
    reflect::Value number;
    number.type = reflect::Value::Type::Scalar;
    number.scalar = value;
    if (!reflect::ScalarAs(number, out.threshold)) {
      r.Problem(n, "expected a number after the comparison in '" + text + "'");
      return false;
    }
    // A float that moves in steps can pass a value without ever equalling it, so equality is left
    // to int parameters.
    if (type == PT::Float && (out.mode == M::Equals || out.mode == M::NotEqual)) {
      r.Problem(n, "a float parameter compares with > or < only");
      return false;
    }
  } else {
    if (type == PT::Float || type == PT::Int) {
      r.Problem(n, "'" + name + "' is a number: compare it with >, <, == or !=");
      return false;
    }
    if (type == PT::Trigger && out.mode == M::IfNot) {
      r.Problem(n, "a trigger cannot be tested for being unset");
      return false;
    }
  }
  return true;
}

// Fills c.parameters in the order of the map. That order matters later, because states and
// conditions refer to parameters by index. A controller without parameters is fine.
void ReadParameters(Reader& r, const Node* n, AnimatorController& c) {
  if (!n) return;
  if (!n->isMap()) return r.Problem(*n, "parameters are a map of name to type");
  for (size_t i = 0; i < n->map.size(); ++i) {
    const auto& [name, value] = n->map[i];
    AnimatorControllerParameter p;
    p.name = name;
    // Compares with the parameters accepted so far. The repeat is skipped, so a name has one
    // index.
    if (c.FindParameter(p.name) >= 0) {
      r.Problem(n->KeyMark(i), "parameter '" + p.name + "' is declared twice");
      continue;
    }
    const bool full = value.isMap();
    // There are two forms: "Speed: float" gives the type directly, and "Speed: {type: float,
    // default: 1}" adds a starting value. In the short form the value node itself is the type.
    const Node* typeNode = full ? value.Find("type") : &value;
    const Node* defaultNode = full ? value.Find("default") : nullptr;
    if (full)
      for (size_t k = 0; k < value.map.size(); ++k)
        if (value.map[k].first != "type" && value.map[k].first != "default")
          r.Problem(value.KeyMark(k), "unknown key '" + value.map[k].first + "'");
    // A missing type, or one that is a map or list, matches none of the four names and so ends in
    // the last branch with the other bad types.
    const std::string type = typeNode && typeNode->isScalar() ? typeNode->scalar : "";
    if (type == "float") {
      p.type = PT::Float;
      if (defaultNode) r.Get(*defaultNode, p.defaultFloat, "a number");
    } else if (type == "int") {
      p.type = PT::Int;
      if (defaultNode) r.Get(*defaultNode, p.defaultInt, "an integer");
    } else if (type == "bool") {
      p.type = PT::Bool;
      if (defaultNode) r.Get(*defaultNode, p.defaultBool, "true or false");
    } else if (type == "trigger") {
      p.type = PT::Trigger;
      if (defaultNode) r.Problem(*defaultNode, "a trigger has no default");
    } else {
      r.Problem(typeNode ? typeNode->mark : n->KeyMark(i),
                "parameter type is one of float, int, bool, trigger");
      continue;
    }
    // A parameter whose default was bad is still added. The load fails anyway through r.ok, but
    // conditions naming it do not raise a second, misleading "unknown parameter".
    c.parameters.push_back(std::move(p));
  }
}

// Accepts one name or a list and returns indexes into c.parameters. Names that are unknown or not
// floats are reported and left out, so the result can be shorter than the input.
std::vector<int> ReadFloatParams(Reader& r, const Node& n, const AnimatorController& c) {
  std::vector<int> out;
  std::vector<std::string> names;
  if (n.isScalar())
    names.push_back(n.scalar);
  else if (!r.Get(n, names, "a parameter name or a list of them"))
    return out;
  for (const std::string& name : names) {
    const int i = c.FindParameter(name);
    if (i < 0 || c.parameters[size_t(i)].type != PT::Float)
      r.Problem(n, "'" + name + "' is not a float parameter");
    else
      out.push_back(i);
  }
  return out;
}

// A state's place in c.states is its index for transitions and the default. Parameters and the
// skeleton must already be in c: the scale keys look up parameters, and clips are checked against
// the skeleton.
void ReadStates(Reader& r, const Node& n, AnimatorController& c) {
  if (!n.isList() || n.list.empty()) return r.Problem(n, "a controller needs a list of states");
  for (const Node& s : n.list) {
    AnimatorState st;
    const Node* name = s.isMap() ? s.Find("name") : nullptr;
    if (!name) {
      r.Problem(s, "a state is a map with at least a name");
      continue;
    }
    r.Get(*name, st.name, "a state name");
    if (c.FindState(st.name) >= 0) r.Problem(*name, "state '" + st.name + "' is declared twice");
    // Tracks whether the key was present, not what its value was, so "length" and "clip" may come
    // in either order.
    bool lengthGiven = false;
    for (size_t i = 0; i < s.map.size(); ++i) {
      const auto& [key, v] = s.map[i];
      // The name was read before the loop. This empty branch keeps it from being reported as an
      // unknown key.
      if (key == "name") {
      } else if (key == "length") {
        if (r.Get(v, st.length, "seconds") && st.length <= 0) r.Problem(v, "length must be > 0");
        lengthGiven = true;
      } else if (key == "clip") {
        // "models/humanoid_clips.glb#Walk" (a model's clip) or "clips/open.yaml" (curves).
        std::string path;
        if (r.Get(v, path, "a clip asset path")) {
          // The clip is loaded now so that an unreadable path is a problem at this line of the
          // asset. Its bones are compared only when the controller names a skeleton.
          st.clip = Assets::Load<AnimationClip>(path);
          if (!st.clip) {
            r.Problem(v, "clip '" + path + "' could not be read");
          } else if (c.skeleton) {
            const std::string missing = st.clip->MissingBones(*c.skeleton);
            if (!missing.empty())
              r.Problem(v, "clip '" + path + "' animates bones the skeleton '" +
                               c.skeleton->assetPath + "' lacks: " + missing);
          }
        }
      } else if (key == "loop") {
        r.Get(v, st.loop, "true or false");
      } else if (key == "speed") {
        r.Get(v, st.speed, "a number");
      } else if (key == "speedParameter") {
        auto p = ReadFloatParams(r, v, c);
        if (p.size() == 1) st.speedParameter = p[0];
      } else if (key == "velocity") {
        std::vector<float> xyz;
        if (r.Get(v, xyz, "[x, y, z]") && xyz.size() == 3)
          st.velocity = {xyz[0], xyz[1], xyz[2]};
        else if (xyz.size() != 3)
          r.Problem(v, "expected [x, y, z]");
      } else if (key == "velocityScale") {
        st.velocityScale = ReadFloatParams(r, v, c);
      } else if (key == "turnSpeed") {
        r.Get(v, st.turnSpeed, "degrees per second");
      } else if (key == "turnScale") {
        st.turnScale = ReadFloatParams(r, v, c);
      } else {
        r.Problem(s.KeyMark(i), "unknown state key '" + key + "'");
      }
    }
    // Runs after the loop because the clip may come before or after other keys. A 1.2 second clip
    // without a "length" key makes the state 1.2 seconds long.
    if (st.clip && !lengthGiven) st.length = st.clip->length;
    c.states.push_back(std::move(st));
  }
}

// Resolves state names and conditions to indexes, so parameters and states must be complete.
// Transitions with an unresolved state or a bad condition are reported and dropped.
void ReadTransitions(Reader& r, const Node* n, AnimatorController& c) {
  if (!n) return;
  if (!n->isList()) return r.Problem(*n, "transitions are a list");
  std::vector<AnimatorTransition> any, own;
  for (const Node& t : n->list) {
    AnimatorTransition tr;
    if (!t.isMap()) {
      r.Problem(t, "a transition is a map");
      continue;
    }
    bool good = true;
    // Resolves one end of the transition. A missing key, an unreadable name or an unknown state
    // clears good, but reading goes on so the other keys are still checked.
    auto state = [&](const char* key, int& out, bool allowAny) {
      std::string name;
      const Node* v = t.Find(key);
      if (!v) {
        r.Problem(t, std::string("a transition needs '") + key + "'");
        good = false;
        return;
      }
      if (!r.Get(*v, name, "a state name")) {
        good = false;
        return;
      }
      // "any" is stored as -1 and is accepted for "from" only. The test comes before the lookup,
      // so a state that is itself named "any" cannot be given as a source.
      if (allowAny && name == "any") {
        out = -1;
        return;
      }
      out = c.FindState(name);
      if (out < 0) {
        r.Problem(*v, "unknown state '" + name + "'");
        good = false;
      }
    };
    state("from", tr.from, true);
    state("to", tr.to, false);
    for (size_t i = 0; i < t.map.size(); ++i) {
      const auto& [key, v] = t.map[i];
      if (key == "from" || key == "to") {
      } else if (key == "when") {
        // "when" may be a single condition or a list. The pointers refer to nodes inside t, so
        // nothing is copied and they stay valid through this loop.
        std::vector<const Node*> items;
        if (v.isList())
          for (const Node& item : v.list) items.push_back(&item);
        else
          items.push_back(&v);
        for (const Node* item : items) {
          AnimatorCondition cond;
          if (ParseCondition(r, *item, c, cond))
            tr.conditions.push_back(cond);
          else
            good = false;
        }
      } else if (key == "exitTime") {
        tr.hasExitTime = r.Get(v, tr.exitTime, "a normalised time");
      } else if (key == "duration") {
        if (r.Get(v, tr.duration, "seconds") && tr.duration < 0) r.Problem(v, "duration >= 0");
      } else if (key == "canTransitionToSelf") {
        r.Get(v, tr.canTransitionToSelf, "true or false");
      } else {
        r.Problem(t.KeyMark(i), "unknown transition key '" + key + "'");
      }
    }
    // Without conditions or an exit time nothing says when the transition should happen. It is
    // checked only while good holds, so a transition whose conditions failed to parse is not also
    // blamed for having none.
    if (good && tr.conditions.empty() && !tr.hasExitTime) {
      r.Problem(t, "a transition needs conditions ('when') or an exit time");
      good = false;
    }
    if (good) (tr.from < 0 ? any : own).push_back(std::move(tr));
  }
  // Transitions from any state go first, and each group keeps its file order. Idle to Walk, any to
  // Hit, Walk to Idle becomes any to Hit, Idle to Walk, Walk to Idle. Index keeps this order in
  // its lists.
  c.transitions = std::move(any);
  for (auto& t : own) c.transitions.push_back(std::move(t));
}

}  // namespace

// Returns the index of the first exact match, or -1. The scan is linear, so callers that need a
// parameter often should keep the index, as conditions do.
int AnimatorController::FindParameter(std::string_view n) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == n) return int(i);
  return -1;
}

int AnimatorController::FindState(std::string_view n) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return int(i);
  return -1;
}

// Builds, for each state, the indexes of the transitions that can leave it. It starts afresh each
// time and must run again after states or transitions change, since the lists hold indexes.
void AnimatorController::Index() {
  byState_.assign(states.size(), {});
  for (size_t s = 0; s < states.size(); ++s)
    for (size_t t = 0; t < transitions.size(); ++t) {
      const AnimatorTransition& tr = transitions[t];
      // With three states, a transition from any state to state 1 is listed under 0 and 2, and
      // under 1 only if canTransitionToSelf is set. A transition whose own "from" and "to" are the
      // same state is always listed.
      if (tr.from == int(s) || (tr.from < 0 && (tr.to != int(s) || tr.canTransitionToSelf)))
        byState_[s].push_back(int(t));
    }
}

static std::shared_ptr<AnimatorController> ReadController(const Node& root,
                                                          const std::string& assetPath) {
  // The Reader borrows assetPath, which the caller keeps alive for the whole read.
  Reader r{assetPath};
  if (!root.isMap()) {
    r.Problem(root, "a controller is a map with parameters, states and transitions");
    return nullptr;
  }
  auto c = std::make_shared<AnimatorController>();
  c->assetPath = assetPath;
  c->name = std::filesystem::path(assetPath).stem().string();
  for (size_t i = 0; i < root.map.size(); ++i) {
    const std::string& key = root.map[i].first;
    if (key != "parameters" && key != "states" && key != "transitions" && key != "default" &&
        key != "skeleton")
      r.Problem(root.KeyMark(i), "unknown key '" + key + "'");
  }
  // The skeleton every clip must fit, so a clip naming a bone the characters lack is a
  // problem of the controller rather than a limb that silently stays still.
  if (const Node* sk = root.Find("skeleton")) {
    std::string path;
    if (r.Get(*sk, path, "a model asset path")) {
      c->skeleton = Assets::Load<Model>(path);
      if (!c->skeleton) r.Problem(*sk, "model '" + path + "' could not be read");
    }
  }
  // The order from here on is fixed: states look up parameters, the default looks up states, and
  // transitions look up both.
  ReadParameters(r, root.Find("parameters"), *c);
  const Node* states = root.Find("states");
  // Stops here because without states each transition would add an "unknown state" problem of its
  // own.
  if (!states) {
    r.Problem(root, "a controller needs a list of states");
    return nullptr;
  }
  ReadStates(r, *states, *c);
  if (const Node* d = root.Find("default")) {
    std::string name;
    if (r.Get(*d, name, "a state name")) {
      c->defaultState = c->FindState(name);
      if (c->defaultState < 0) {
        r.Problem(*d, "unknown state '" + name + "'");
        // The load has already failed by now; 0 just avoids leaving -1 as an index.
        c->defaultState = 0;
      }
    }
  }
  ReadTransitions(r, root.Find("transitions"), *c);
  // Checked once at the end, so the author of an asset sees its problems together, and a
  // controller with even one problem is not returned.
  if (!r.ok) return nullptr;
  c->Index();
  return c;
}

std::shared_ptr<AnimatorController> AnimatorController::LoadAsset(const std::string& assetPath) {
  Node root;
  if (!Assets::LoadYaml(assetPath, root)) return nullptr;
  return ReadController(root, assetPath);
}

// For text the caller already holds. The path becomes the controller's assetPath, the source of
// its name, and the place its problems are reported under.
std::shared_ptr<AnimatorController> AnimatorController::FromYaml(std::string_view yaml,
                                                                 const std::string& assetPath) {
  Node root;
  if (!Assets::ParseYaml(yaml, assetPath, root)) return nullptr;
  return ReadController(root, assetPath);
}

}  // namespace sd

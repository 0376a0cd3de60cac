// libFuzzer target: any text read as a scene must give problems or a description, never a
// crash, a hang or a leak; a description without problems must instantiate. Every problem of
// the text itself must point into the text (at most just past its end), and nesting past the
// limit must be reported where the depth scan finds it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/reflect/internal/yaml_text.h"
#include "platform/reflect/reflect.h"

namespace {

using namespace sd;

struct Gauge : Component {
  int value = 0;
  float level = 0;
  std::string label;
  Vec3 offset{0, 0, 0};
  Color tint{0, 0, 0, 0};
  std::vector<int> steps;
  Ref<SceneObject> other;
  Ref<Gauge> peer;
  EventList<> OnFull;
  EventList<float> OnLevel;
  void Set(float v) { level = v; }
  void Reset() { value = 0; }
};

struct World {
  reflect::Registry registry;
  reflect::Content content{registry};
  Engine engine;
  World() {
    reflect::RegisterCoreTypes(registry);
    registry.Component<Gauge>("Gauge")
        .field("value", &Gauge::value)
        .field("level", &Gauge::level)
        .field("label", &Gauge::label)
        .field("offset", &Gauge::offset)
        .field("tint", &Gauge::tint)
        .field("steps", &Gauge::steps)
        .field("other", &Gauge::other)
        .field("peer", &Gauge::peer)
        .field("OnFull", &Gauge::OnFull)
        .field("OnLevel", &Gauge::OnLevel)
        .operation("Set", &Gauge::Set)
        .operation("Reset", &Gauge::Reset);
    content.AddTemplate("Desk",
                        "name: Desk\ncomponents: [{type: Gauge, peer: {ref: \"\"}}]\n"
                        "children: [{name: Chair, components: [{type: Gauge}]}]\n");
    content.AddAsset("a.png");
  }
};

class Silent final : public LogSink {
 public:
  void Write(LogLevel, double, std::string_view) override {}
};

// Where the text ends, counting lines as the parser does (CR LF, CR, LF, NEL, LS, PS) and
// columns in characters.
reflect::Mark EndOf(std::string_view text) {
  reflect::Mark m{1, 1};
  for (size_t i = 0; i < text.size();) {
    const auto at = [&](size_t k) { return i + k < text.size() ? uint8_t(text[i + k]) : 0; };
    size_t width = at(0) == '\r' ? (at(1) == '\n' ? 2 : 1) : at(0) == '\n' ? 1 : 0;
    if (at(0) == 0xC2 && at(1) == 0x85) width = 2;
    if (at(0) == 0xE2 && at(1) == 0x80 && (at(2) == 0xA8 || at(2) == 0xA9)) width = 3;
    if (width) {
      ++m.line;
      m.column = 1;
      i += width;
      continue;
    }
    if ((at(0) & 0xC0) != 0x80) ++m.column;
    ++i;
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World;  // one engine for the whole run
  static Silent* silent = [] {
    auto* s = new Silent;
    Log::AddSink(s);
    return s;
  }();
  (void)silent;
  const std::string text(reinterpret_cast<const char*>(data), size);

  reflect::Value tree;
  std::vector<reflect::internal::TextProblem> problems;
  reflect::internal::ParseYaml(text, tree, problems);
  const reflect::Mark deep = reflect::internal::ScanDepth(text);
  const reflect::Mark end = EndOf(text);
  for (auto& p : problems) {
    const reflect::Mark m = p.mark;
    if (m.line < 0 || (m.line && m.column < 1)) __builtin_trap();
    if (m.line > end.line || (m.line == end.line && m.column > end.column)) __builtin_trap();
    if (p.message.starts_with("nesting deeper") && (m.line != deep.line || m.column != deep.column))
      __builtin_trap();
  }

  world->content.AddScene("Fuzz", text);  // drops the cached descriptions
  auto description = world->content.ReadScene("Fuzz");
  if (description->ok()) {
    Scene staged("Fuzz");
    reflect::Instantiator instantiator(world->registry, description, staged);
    instantiator.Finish();
  }
  return 0;
}

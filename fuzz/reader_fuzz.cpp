// libFuzzer target: any text read as a scene must give problems or a description, never a
// crash, a hang or a leak; a description without problems must instantiate. Nesting past the
// limit must be caught by the depth scan, before the YAML library sees the text.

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

  // Text that passes the depth scan must not be found deeper by the tree builder.
  reflect::Value tree;
  std::vector<reflect::internal::TextProblem> problems;
  if (reflect::internal::ScanDepth(text).line == 0 &&
      reflect::internal::ParseYaml(text, tree, problems))
    for (auto& p : problems)
      if (p.message.starts_with("nesting deeper")) __builtin_trap();

  world->content.AddScene("Fuzz", text);  // drops the cached descriptions
  auto description = world->content.ReadScene("Fuzz");
  if (description->ok()) {
    Scene staged("Fuzz");
    reflect::Instantiator instantiator(world->registry, description, staged);
    instantiator.Finish();
  }
  return 0;
}

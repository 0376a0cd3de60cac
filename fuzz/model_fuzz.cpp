// libFuzzer target: any bytes read as a binary glTF model must give a model or a logged
// problem, never a crash, a hang or a read outside the file; a model that reads must hold
// together (indices inside their vertex lists, joints inside their skins, bones after their
// parents, clip channels on bones that exist).

#include <cstddef>
#include <cstdint>

#include "platform/render/model.h"

namespace {

using namespace sd;

class Silent final : public LogSink {
 public:
  void Write(LogLevel, double, std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Silent* silent = [] {
    auto* s = new Silent;
    Log::AddSink(s);
    return s;
  }();
  (void)silent;
  auto model = Model::FromGlb(data, size, "models/fuzz.glb");
  if (!model) return 0;
  for (size_t i = 0; i < model->bones.size(); ++i)
    if (model->bones[i].parent >= int(i)) __builtin_trap();
  for (const ModelMesh& m : model->meshes) {
    for (uint32_t i : m.indices)
      if (i >= m.positions.size()) __builtin_trap();
    for (const auto& j : m.joints)
      for (uint16_t k : j)
        if (k >= m.jointBones.size()) __builtin_trap();
    for (int b : m.jointBones)
      if (b >= int(model->bones.size())) __builtin_trap();
    for (const ModelMorph& morph : m.morphs)
      if (morph.positions.size() != m.positions.size()) __builtin_trap();
  }
  for (const ModelAnimation& a : model->animations)
    for (const ModelChannel& c : a.channels)
      if (c.bone < 0 || c.bone >= int(model->bones.size()) || c.times.size() != c.values.size())
        __builtin_trap();
  return 0;
}

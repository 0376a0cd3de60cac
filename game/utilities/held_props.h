#pragma once
// HeldProps: the things a character holds while she does something (a toothbrush, a broom, a
// spoon). Each entry pairs a bool parameter of the character's animator with a prop object,
// usually placed under a hand bone; the prop is on exactly while the bool is. An entry may name
// where the prop rests otherwise (the toothbrush by the sink, the broom against the wall): that
// object goes off as the prop comes into her hand and on again as it leaves. Whoever drives
// the bool (a chore, a cutscene) need not know about the prop, and a chore that ends any way at
// all (finished, replaced, switched off) puts it away. Runs in LateUpdate, after the frame's
// game code has set its parameters, so the prop appears in the frame the pose changes.

#include <string>
#include <vector>

#include "platform/core/core.h"

namespace sd {
class Animator;
}  // namespace sd

namespace sd::game {

struct HeldProp {
  static constexpr bool kReflectRecord = true;
  std::string Parameter;  // a bool of the animator
  Ref<SceneObject> Prop;
  Ref<SceneObject> Stowed;  // optional: the prop where it rests, off while she holds it
};

class HeldProps final : public Component {
 public:
  Ref<Animator> Actor;  // the character's animator
  std::vector<HeldProp> Props;

  void Start();
  void LateUpdate();

 private:
  std::vector<bool> known_;  // per entry: the animator has the parameter (checked at Start)
};

}  // namespace sd::game

#pragma once
// GameManager: the hub of the gameplay scene. On the scene's first frame it starts the other
// managers in a fixed order; the rest are small operations for the scene's event lists and
// buttons, plus the single doors through which the game reports screen names and asks for
// adverts.

#include <cstdint>
#include <string>

#include "platform/core/core.h"

namespace sd {
class Animator;
}

namespace sd::game {

class GameManager final : public Component {
 public:
  static Ref<GameManager> Instance;
  // OffObject calls since the app started; never reset, not even by a new gameplay scene.
  static int32_t count;

  Ref<Animator> Player;
  Ref<SceneObject> Cycle;
  int32_t DoubleXCash = 0;

  void SetPlayerRotationAndPosition(const Ref<SceneObject>& t);
  void SetScyclePosAndRotation(const Ref<SceneObject>& t);
  void UnParent(const Ref<SceneObject>& t);
  void pickObject();
  void SetTimeScale(float t);
  // Logs Msg and reports it to both analytics back ends; a failing back end is logged as
  // "Analytic Error" and never reaches the caller.
  void GoogleAnalytic(const std::string& Msg);
  void PauseAdds();
  void LevelCompletedAds();
  void RewardedAds();
  void skip();
  void OffObject(const Ref<SceneObject>& obj);
  void onObject(const Ref<SceneObject>& obj);
  void DoubleCash();
  void ActiveObject(const Ref<SceneObject>& trail);

  void Awake();
  void Start();

 private:
  void GameInit();
  Routine PickUp(Ref<SceneObject> obj);
  Routine PutBack(Ref<SceneObject> obj);
};

}  // namespace sd::game

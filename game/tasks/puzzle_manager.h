#pragma once
// The picture puzzle: PuzzleManager (on the puzzle panel) picks one of its prepared puzzles,
// shows its preview and counts the pieces placed; Dragger (on each piece) follows the pointer
// through the UI event system's drag events; Droper (on each piece's drop zone) lights its glow
// while a piece hovers over it and takes its own piece when dropped. The scene starts a puzzle
// from an event list (StartPuzzle); everything after that is pointer events in the UI pass of
// the frame's input.

#include <cstdint>
#include <vector>

#include "platform/core/core.h"
#include "platform/reflect/registry.h"

namespace sd {
class Image;
class CanvasGroup;
}  // namespace sd

namespace sd::game {

class Droper;

class PuzzleManager final : public Component {
 public:
  static Ref<PuzzleManager> Instance;

  Ref<SceneObject> PuzzleContainer;
  Ref<Image> ViewImage;
  std::vector<reflect::AssetPath> PreviewSprite;
  int32_t TotalPuzzlePieces = 9;
  bool Draging = false;
  EventList<> OnComplete;
  int32_t solvedCount = 0;

  void StartPuzzle();
  void Result();
  void Complete();

  // Pieces to place in the running puzzle: TotalPuzzlePieces, or every piece the puzzle has
  // when it has fewer.
  int32_t required() const { return required_; }
  bool completed() const { return completed_; }

  void Awake();

 private:
  int32_t required_ = -1;  // -1: no puzzle started, TotalPuzzlePieces applies
  bool completed_ = false;
};

// The manager of the panel the piece or zone sits in; the registered one when it sits in none.
PuzzleManager* FindPuzzleManager(const SceneObject& object);

class Dragger final : public Component {
 public:
  Ref<PuzzleManager> manager;
  Vec2 OriginalPosition{0, 0};
  Ref<CanvasGroup> canvasGroup;
  Ref<Droper> DropeZone;
  Vec3 originalPos{0, 0, 0};
  Vec3 defualtSize{0, 0, 0};
  Ref<SceneObject> originalParent;

  void init();

  void OnEnable();
  void Start();
  void OnBeginDrag(PointerEventData& data);
  void OnDrag(PointerEventData& data);
  void OnEndDrag(PointerEventData& data);
};

class Droper final : public Component {
 public:
  Ref<PuzzleManager> manager;
  Ref<SceneObject> target;
  Ref<Image> glow;

  void SetTarget(const Ref<SceneObject>& piece) { target = piece; }

  void Start();
  void OnPointerEnter(PointerEventData& data);
  void OnPointerExit(PointerEventData& data);
  void OnDrop(PointerEventData& data);

 private:
  void Place(SceneObject& piece);
};

}  // namespace sd::game

/*
 * Runs a drag-and-drop picture puzzle from a random pick to its completion event. StartPuzzle
 * shows one puzzle and resets its pieces; a piece makes itself the target of its drop zone when
 * enabled. During a drag the piece stops blocking raycasts so the zone under the pointer can
 * receive events, and the manager's Draging flag lets zones light up. A matching drop settles the
 * piece, disables its Dragger and reports to Result, which completes the puzzle once enough pieces
 * are in.
 */
#include "game/tasks/puzzle_manager.h"

#include "platform/core/random.h"
#include "platform/ui/ui.h"

namespace sd::game {

Ref<PuzzleManager> PuzzleManager::Instance;

namespace {

const Color kRightZone{1, 1, 1, 1};
const Color kWrongZone{1, 0, 0, 1};

}  // namespace

PuzzleManager* FindPuzzleManager(const SceneObject& object) {
  // A scene may hold several panels; the static instance is only the first of them.
  if (PuzzleManager* own = object.FindComponentInParent<PuzzleManager>(true)) return own;
  return PuzzleManager::Instance.get();
}

void PuzzleManager::Awake() {
  if (!Instance) Instance = this;
}

void PuzzleManager::StartPuzzle() {
  gameObject().SetActive(true);
  solvedCount = 0;
  completed_ = false;
  if (!PuzzleContainer || PuzzleContainer->childCount() == 0) {
    Log::Error("{}: PuzzleManager has no puzzles in PuzzleContainer", gameObject().path());
    return;
  }
  const size_t puzzles = PuzzleContainer->childCount();
  // PreviewSprite is indexed by child position, so previews must follow the order of the puzzles
  // in the container. Extra previews are accepted; 4 previews for 5 puzzles stops here, before any
  // child is switched.
  if (PreviewSprite.size() < puzzles) {
    Log::Error("{}: PuzzleManager has {} previews for {} puzzles", gameObject().path(),
               PreviewSprite.size(), puzzles);
    return;
  }
  const size_t k = size_t(Random::Range(0, int(puzzles)));
  for (size_t i = 0; i < puzzles; ++i) PuzzleContainer->child(i).SetActive(false);
  SceneObject& puzzle = PuzzleContainer->child(k);
  puzzle.SetActive(true);
  if (ViewImage) ViewImage->sprite = PreviewSprite[k];
  int32_t pieces = 0;
  for (size_t i = 0; i < puzzle.childCount(); ++i) {
    SceneObject& piece = puzzle.child(i);
    Dragger* dragger = piece.FindComponent<Dragger>();
    if (!dragger) {
      Log::Error("{}: puzzle piece has no Dragger", piece.path());
      continue;
    }
    ++pieces;
    // OnDrop disabled the Dragger of each placed piece, so a replay has to enable it again.
    dragger->SetEnabled(true);
    dragger->init();
  }
  // With TotalPuzzlePieces at 9, a puzzle of 6 draggable pieces needs 6 and one of 12 needs 9.
  // Children without a Dragger are not counted, as they cannot be dragged into place.
  required_ = std::min(TotalPuzzlePieces, pieces);
}

void PuzzleManager::Result() {
  ++solvedCount;
  const int32_t needed = required_ < 0 ? TotalPuzzlePieces : required_;
  if (solvedCount == needed && !completed_) Complete();
}

void PuzzleManager::Complete() {
  completed_ = true;
  Log::Info("puzzle Complete");
  OnComplete.Invoke();
}

// ---- pieces ----

void Dragger::OnEnable() {
  if (DropeZone) DropeZone->SetTarget(&gameObject());
}

void Dragger::Start() {
  // Kept as the way home for init, unlike OriginalPosition, which each drag overwrites.
  originalPos = transform().position();
  OriginalPosition = {originalPos.x, originalPos.y};
  defualtSize = transform().localScale();
  originalParent = gameObject().parent();
  canvasGroup = gameObject().FindComponent<CanvasGroup>();
  manager = FindPuzzleManager(gameObject());
  if (!canvasGroup)
    Log::Error("{}: puzzle piece has no CanvasGroup: the zones below it cannot see the pointer",
               gameObject().path());
}

void Dragger::init() {
  // Before its first frame a piece has recorded nothing to go back to.
  if (originalPos == Vec3(0, 0, 0) && defualtSize == Vec3(0, 0, 0)) return;
  transform().SetPosition(originalPos);
  transform().SetLocalScale(defualtSize);
  if (canvasGroup) canvasGroup->blocksRaycasts = true;
}

void Dragger::OnBeginDrag(PointerEventData&) {
  const Vec3 p = transform().position();
  OriginalPosition = {p.x, p.y};
  if (canvasGroup) canvasGroup->blocksRaycasts = false;
  if (manager) manager->Draging = true;
}

void Dragger::OnDrag(PointerEventData& data) {
  transform().SetPosition({data.position.x, data.position.y, 0});
  transform().SetAsLastSibling();
}

void Dragger::OnEndDrag(PointerEventData&) {
  transform().SetPosition({OriginalPosition.x, OriginalPosition.y, 0});
  if (manager) manager->Draging = false;
  if (canvasGroup) canvasGroup->blocksRaycasts = true;
}

// ---- drop zones ----

void Droper::Start() {
  manager = FindPuzzleManager(gameObject());
  if (gameObject().childCount() > 0) glow = gameObject().child(0).FindComponent<Image>();
  if (glow)
    glow->SetEnabled(false);
  else
    Log::Error("{}: drop zone has no glow Image on its first child", gameObject().path());
}

void Droper::OnPointerEnter(PointerEventData& data) {
  if (!manager || !manager->Draging || !glow) return;
  if (!data.dragging && !target) return;
  if (!data.pointerDrag) return;
  glow->SetEnabled(true);
  // Once the zone has taken its piece, target is null, so another piece dragged over it shows the
  // wrong-zone colour.
  glow->color = data.pointerDrag.get() == target.get() ? kRightZone : kWrongZone;
}

void Droper::OnPointerExit(PointerEventData&) {
  // The drag ends before the pointer leaves on release, so waiting for a drag here would leave
  // a failed drop's glow lit.
  if (glow) glow->SetEnabled(false);
}

void Droper::OnDrop(PointerEventData& data) {
  if (!target || data.pointerDrag.get() != target.get()) return;
  SceneObject& piece = *target;
  Place(piece);
  if (glow) glow->SetEnabled(false);
  target = nullptr;
  if (Dragger* dragger = piece.FindComponent<Dragger>()) dragger->SetEnabled(false);
  if (manager) {
    manager->Draging = false;
    manager->Result();
  }
}

// Centres the piece by making it a child of the glow (or the zone) for a moment with neutral
// position, rotation and scale, then hands it back to its original parent with its world placement
// kept. Left under the zone, it would be missed by StartPuzzle, which looks only at the puzzle's
// direct children, and defualtSize, a local scale, would no longer fit.
void Droper::Place(SceneObject& piece) {
  Transform& t = piece.transform();
  Transform* home = t.parent();
  if (Dragger* dragger = piece.FindComponent<Dragger>(); dragger && dragger->originalParent)
    home = &dragger->originalParent->transform();
  Transform& spot = glow ? glow->transform() : transform();
  t.SetParent(&spot, false);
  if (RectTransform* rect = piece.FindComponent<RectTransform>())
    rect->SetAnchoredPosition({0, 0});
  else
    t.SetLocalPosition({0, 0, 0});
  t.SetLocalRotation(math::kIdentity);
  t.SetLocalScale({1, 1, 1});
  t.SetParent(home, true);
}

}  // namespace sd::game

#pragma once
// Shared between the UI module's files and its tests: the live canvases and the layout pass.

#include <vector>

#include "platform/core/core.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace sd {
class Canvas;
class CanvasGroup;
class Graphic;

namespace detail {

// Canvases whose object is live, in the order they were switched on.
std::vector<Canvas*>& LiveCanvases();

// The first object from `from` upward with a live component that handles `m`.
SceneObject* FindHandler(SceneObject* from, Message m);
bool HasLiveHandler(const SceneObject& o, Message m);

// Lays out every root canvas and collects its graphics in drawing order.
class UiLayout {
 public:
  struct Affine {
    Vec2 x{1, 0}, y{0, 1}, t{0, 0};  // columns; p' = x * p.x + y * p.y + t
    Vec2 Apply(Vec2 p) const { return x * p.x + y * p.y + t; }
  };
  struct Hit {
    // The inverse of the graphic's affine, for testing points in its own space.
    Vec2 ix, iy, it;
    Rect rect;
    const Graphic* graphic;
    SceneObject* object;
    int group;  // innermost CanvasGroup node, -1 for none
  };
  struct GroupNode {
    const CanvasGroup* group;
    int parent;
  };

  void Run(std::vector<UiDrawItem>& draw);
  const std::vector<Hit>& hits() const { return hits_; }
  bool Blocked(int group) const;

 private:
  struct Context {
    Affine affine;
    Rect rect;
    int group = -1;
    float alpha = 1;
    int sortingOrder = 0;
  };
  void Visit(SceneObject& o, const Context& parent, std::vector<UiDrawItem>& draw);
  void AddGraphic(const Graphic& g, SceneObject& o, const Rect& r, const Context& c,
                  std::vector<UiDrawItem>& draw);

  std::vector<Hit> hits_;
  std::vector<GroupNode> groups_;
  std::vector<Canvas*> roots_;
};

}  // namespace detail
}  // namespace sd

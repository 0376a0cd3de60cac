#pragma once
// A small UI world for tests: an engine with the input and UI event systems, and helpers that
// build canvases and widgets in code.

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace sd::test {

struct UiWorld {
  // The systems outlive the engine, which may still call them while it shuts down.
  InputSystem input;
  EventSystem events;
  Engine engine;
  CaptureSink log;

  explicit UiWorld(int width = 1920, int height = 1080) {
    Screen::Set(width, height, 400);
    engine.AddSystem(&input);
    engine.AddSystem(&events);
  }
  ~UiWorld() { Screen::Set(1920, 1080, 400); }

  SceneObject& MakeCanvas(const std::string& name, int sortingOrder = 0) {
    SceneObject& o = engine.CreateObject(name);
    o.AddComponent<RectTransform>();
    o.AddComponent<Canvas>().sortingOrder = sortingOrder;
    return o;
  }

  // A widget centred on `pos` (canvas units from the parent's centre) with an Image.
  SceneObject& MakeWidget(const std::string& name, SceneObject& parent, Vec2 pos, Vec2 size,
                          bool image = true) {
    SceneObject& o = engine.CreateObject(name, &parent);
    auto& rt = o.AddComponent<RectTransform>();
    rt.sizeDelta = size;
    rt.SetAnchoredPosition(pos);
    if (image) o.AddComponent<Image>();
    return o;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Step(1.0 / 60);
  }
};

// Writes the pointer events it receives into a shared journal.
inline std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

struct PointerRecorder : Component {
  std::string id;
  explicit PointerRecorder(std::string name = "") : id(std::move(name)) {}
  SceneObject* lastDragged = nullptr;
  void Note(const char* what) { Events().push_back(id + "." + what); }
  void OnPointerDown(PointerEventData&) { Note("Down"); }
  void OnPointerUp(PointerEventData&) { Note("Up"); }
  void OnPointerClick(PointerEventData&) { Note("Click"); }
  void OnPointerEnter(PointerEventData&) { Note("Enter"); }
  void OnPointerExit(PointerEventData&) { Note("Exit"); }
  void OnBeginDrag(PointerEventData&) { Note("BeginDrag"); }
  void OnDrag(PointerEventData&) { Note("Drag"); }
  void OnEndDrag(PointerEventData&) { Note("EndDrag"); }
  void OnDrop(PointerEventData& d) {
    Note("Drop");
    lastDragged = d.pointerDrag.get();
  }
};

}  // namespace sd::test

/*
 * Draws a live debug window over the engine's scenes with Dear ImGui, rebuilding its contents from
 * current state on each call. Draw walks the roots of the active and persistent scenes through the
 * recursive Tree, where a click sets selected_. Later in the same call it reads selected_ and
 * lists that object's components, using the registry to turn fields into text. The stored keys
 * come last and do not depend on the selection.
 */
#include "app/desktop/inspector.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "platform/reflect/registry.h"
#include "platform/store/store.h"

namespace sd::desktop {

void Inspector::Tree(SceneObject& object) {
  // The object's address is the ID, since each node shares the label "##node" and siblings may
  // have equal names.
  ImGui::PushID(&object);
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (object.childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
  if (selected_.get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
  if (!object.activeInHierarchy())
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  const bool open = ImGui::TreeNodeEx("##node", flags, "%s", object.name().c_str());
  // Popped before the children are drawn, so each child chooses its own colour. The test must
  // match the one at the push, or the style stack goes out of balance.
  if (!object.activeInHierarchy()) ImGui::PopStyleColor();
  // A click that opens or closes the node leaves the selection alone.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &object;
  if (open) {
    for (size_t i = 0; i < object.childCount(); ++i) Tree(object.child(i));
    ImGui::TreePop();
  }
  ImGui::PopID();
}

void Inspector::Draw(Engine& engine, const reflect::Registry& registry, int width, int height) {
  // 45% of the width, at most 520: a 1000 pixel window gives 450, a 1600 pixel one gives 520
  // instead of 720. FirstUseEver then leaves the window where the user puts it.
  const float w = std::min(520.f, float(width) * 0.45f);
  ImGui::SetNextWindowPos({float(width) - w - 10, 10}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({w, float(height) - 20}, ImGuiCond_FirstUseEver);
  // Begin returns false when the window is collapsed, yet End is still required.
  if (!ImGui::Begin("Inspector")) {
    ImGui::End();
    return;
  }
  if (ImGui::CollapsingHeader("Scene", ImGuiTreeNodeFlags_DefaultOpen)) {
    ImGui::BeginChild("tree", {0, ImGui::GetContentRegionAvail().y * 0.4f}, true);
    for (Scene* scene : {&engine.activeScene(), &engine.persistentScene()}) {
      if (scene->rootCount() == 0) continue;
      ImGui::TextDisabled("%s", scene->name().empty() ? "(scene)" : scene->name().c_str());
      for (size_t i = 0; i < scene->rootCount(); ++i) Tree(scene->root(i));
    }
    ImGui::EndChild();
  }
  if (SceneObject* o = selected_.get()) {
    if (ImGui::CollapsingHeader("Object", ImGuiTreeNodeFlags_DefaultOpen)) {
      ImGui::Text("%s  (%s, layer %d, tag %s)", o->path().c_str(),
                  o->activeSelf() ? "active" : "inactive", o->layer(), o->tag().c_str());
      for (size_t i = 0; i < o->componentCount(); ++i) {
        Component& c = o->component(i);
        // Null for an unregistered component, which still gets a heading from its own typeName but
        // no table.
        const reflect::TypeInfo* type = registry.TypeOf(c);
        ImGui::PushID(&c);
        const std::string header = std::string(type ? type->name : std::string(c.typeName()));
        if (ImGui::TreeNodeEx("##component", ImGuiTreeNodeFlags_DefaultOpen, "%s",
                              header.c_str())) {
          if (!type) {
            ImGui::TextDisabled("not registered");
          } else if (ImGui::BeginTable("fields", 2,
                                       ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                           ImGuiTableFlags_Resizable)) {
            // The field printers and shownValues take this untyped pointer, so it must come from
            // the cast of the same TypeInfo.
            void* self = type->cast(c);
            for (const reflect::FieldInfo& f : type->fields) {
              ImGui::TableNextRow();
              ImGui::TableNextColumn();
              ImGui::TextUnformatted(f.name.c_str());
              ImGui::TableNextColumn();
              const std::string value = f.print(self, registry);
              ImGui::TextUnformatted(value.c_str());
            }
            // Optional extra rows that the type computes from the object, shown after its fields.
            if (type->shownValues)
              for (const auto& [name, value] : type->shownValues(self)) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(name.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(value.c_str());
              }
            // EndTable belongs inside the branch: it may be called only when BeginTable returned
            // true.
            ImGui::EndTable();
          }
          ImGui::TreePop();
        }
        ImGui::PopID();
      }
    }
  }
  if (ImGui::CollapsingHeader("Stored keys")) {
    // Null while no store is installed; the section then says so instead of listing rows.
    if (Store* store = Prefs::Installed()) {
      if (ImGui::BeginTable("keys", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) {
        for (const auto& [key, value] : store->Entries()) {
          ImGui::TableNextRow();
          ImGui::TableNextColumn();
          ImGui::TextUnformatted(key.c_str());
          ImGui::TableNextColumn();
          ImGui::Text("%d", value);
        }
        ImGui::EndTable();
      }
    } else {
      ImGui::TextDisabled("no store is open");
    }
  }
  ImGui::End();
}

}  // namespace sd::desktop

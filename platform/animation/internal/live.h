#pragma once
// The live (enabled, on an active object) components of one type that a system advances each
// frame. Components add themselves in OnEnable and leave in OnDisable and their destructor.

#include <algorithm>
#include <vector>

namespace sd::detail {

template <class T>
class Live {
 public:
  static void Add(T* item) {
    auto& l = List();
    if (std::find(l.begin(), l.end(), item) == l.end()) l.push_back(item);
  }
  static void Remove(T* item) { std::erase(List(), item); }
  static const std::vector<T*>& items() { return List(); }
  // A copy to walk while callbacks add and remove items; reused, so it allocates only when
  // the list grows.
  static const std::vector<T*>& Snapshot() {
    static std::vector<T*> copy;
    copy.assign(List().begin(), List().end());
    return copy;
  }

 private:
  static std::vector<T*>& List() {
    static std::vector<T*> list;
    return list;
  }
};

}  // namespace sd::detail

#pragma once
// The components that receive one broadcast callback, bucketed by type so a pass is a tight
// loop of direct calls per type. Adds wait in `pending_` until the next Merge (they are visited
// from the next frame); removals null their entry and are compacted at the next Merge.

#include <cstdint>
#include <vector>

#include "platform/core/component.h"

namespace sd::detail {

class CallbackList {
 public:
  explicit CallbackList(Callback which) : which_(which) {}

  void Add(Component& c, int32_t& slot);
  void Remove(int32_t& slot, const Component& c);
  // Applies pending adds and compacts removed entries.
  void Merge();

  struct Bucket {
    const ComponentType* type;
    std::vector<Component*> items;
  };
  std::vector<Bucket>& buckets() { return buckets_; }

 private:
  static constexpr int32_t kNone = -1;
  // slot >= 0: index in its bucket; slot <= -2: index -(slot + 2) in pending_.
  Callback which_;
  std::vector<Bucket> buckets_;
  std::vector<int32_t> bucketOfType_;  // by ComponentType::id, -1 when none
  std::vector<Component*> pending_;
  size_t removed_ = 0;
};

}  // namespace sd::detail

/*
 * Keeps the components that receive one callback, grouped by type. Additions wait in a pending
 * list and removals leave null holes, so positions hold still while a bucket is walked. Merge
 * closes the holes, then appends the pending components.
 */
#include "platform/core/internal/callback_list.h"

#include <algorithm>

namespace sd::detail {

void CallbackList::Add(Component& c, int32_t& slot) {
  // Pending entry 0 gets slot -2 and entry 1 gets -3, while positions in a bucket start at 0.
  slot = -int32_t(pending_.size()) - 2;
  pending_.push_back(&c);
}

void CallbackList::Remove(int32_t& slot, const Component& c) {
  if (slot == kNone) return;
  if (slot <= -2) {
    pending_[size_t(-slot - 2)] = nullptr;
  } else {
    buckets_[size_t(bucketOfType_[c.type().id])].items[size_t(slot)] = nullptr;
    ++removed_;
  }
  slot = kNone;
}

void CallbackList::Merge() {
  if (removed_) {
    for (Bucket& b : buckets_) {
      size_t out = 0;
      for (Component* c : b.items) {
        if (!c) continue;
        c->slots_[size_t(which_)] = int32_t(out);
        b.items[out++] = c;
      }
      b.items.resize(out);
    }
    removed_ = 0;
  }
  for (Component* c : pending_) {
    if (!c) continue;
    const uint32_t id = c->type().id;
    if (id >= bucketOfType_.size()) bucketOfType_.resize(id + 1, -1);
    if (bucketOfType_[id] < 0) {
      bucketOfType_[id] = int32_t(buckets_.size());
      buckets_.push_back({&c->type(), {}});
    }
    auto& items = buckets_[size_t(bucketOfType_[id])].items;
    c->slots_[size_t(which_)] = int32_t(items.size());
    items.push_back(c);
  }
  pending_.clear();
}

}  // namespace sd::detail

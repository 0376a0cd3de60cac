/*
 * Lets references notice that an object has died: they share a small anchor, which the destructor
 * blanks while its holders may live on.
 */
#include <string>

#include "platform/core/ref.h"

namespace sd {

Object::~Object() {
  if (anchor_) anchor_->target = nullptr;
}

const std::shared_ptr<detail::Anchor>& Object::anchor() const {
  // Created on first request, so an object nobody refers to allocates none.
  if (!anchor_)
    anchor_ = std::make_shared<detail::Anchor>(detail::Anchor{const_cast<Object*>(this)});
  return anchor_;
}

namespace detail {
void ThrowMissingReference(const char* field, const char* typeName) {
  std::string what = "The object of type '";
  what += typeName ? typeName : "Object";
  what += "' has been destroyed or was never assigned";
  if (field) {
    what += " (field '";
    what += field;
    what += "')";
  }
  throw MissingReference(what);
}
}  // namespace detail

}  // namespace sd

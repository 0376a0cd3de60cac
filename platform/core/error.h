#pragma once
// Error policy of the engine, in two tiers:
//  1. What content or players can cause (a missing reference, a bad value, a call on a destroyed
//     object) is logged and the operation returns a safe value. Such errors may travel as
//     exceptions inside a component, but never past a callback boundary: the engine catches them
//     there, logs them naming the component and object, and goes on with the next component.
//  2. Internal invariants of the engine are checked with SD_ASSERT, which reports through a
//     handler that tests can replace (the default prints and aborts).

#include <stdexcept>
#include <string>

namespace sd {

// Dereferencing an empty Ref<T>: a reference never assigned or whose target was destroyed.
class MissingReference : public std::runtime_error {
 public:
  explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

using AssertHandler = void (*)(const char* file, int line, const char* message);
// Returns the previous handler.
AssertHandler SetAssertHandler(AssertHandler handler);
void AssertFailed(const char* file, int line, const char* message);

}  // namespace sd

#define SD_ASSERT(cond, message)                                  \
  do {                                                            \
    if (!(cond)) ::sd::AssertFailed(__FILE__, __LINE__, message); \
  } while (false)

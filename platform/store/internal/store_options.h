#pragma once
// Tuning and test seams of the store; the game uses the defaults through Store::Open.

#include <sqlite3.h>

#include <chrono>
#include <functional>

namespace sd::internal {

struct StoreOptions {
  // Delay between a commit and the background sync that follows; the contract allows 2 s.
  std::chrono::milliseconds syncDelay{1000};
  // Called with the store's writing connection each time one is opened.
  std::function<void(sqlite3*)> onConnect;
};

}  // namespace sd::internal

/*
 * Sends failed internal checks to one replaceable handler shared by the whole process.
 */
#include "platform/core/error.h"

#include <cstdio>
#include <cstdlib>

namespace sd {
namespace {

void DefaultAssertHandler(const char* file, int line, const char* message) {
  std::fprintf(stderr, "%s:%d: internal error: %s\n", file, line, message);
  std::abort();
}

AssertHandler g_handler = &DefaultAssertHandler;

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
  AssertHandler previous = g_handler;
  // Null restores the default, so AssertFailed can call g_handler without a check.
  g_handler = handler ? handler : &DefaultAssertHandler;
  return previous;
}

void AssertFailed(const char* file, int line, const char* message) {
  // If a replacement handler returns, execution continues past the failed SD_ASSERT.
  g_handler(file, line, message);
}

}  // namespace sd

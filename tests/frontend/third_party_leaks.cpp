// Leaks of the system's libraries under the desktop frontend, which the leak checker of
// sanitizer builds would otherwise report at the end of every frontend test program.

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
#define SD_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SD_LEAK_CHECKED 1
#endif
#endif

#ifdef SD_LEAK_CHECKED
namespace {

// Mesa loads its driver with the first GL context and unloads it with the last, leaving the
// driver's per-process tables unreachable (and its frames nameless) when the check runs at
// exit. Held here, the driver stays loaded and its tables stay reachable, so nothing of it
// needs leaving out.
[[maybe_unused]] void* const kDriver =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_GLOBAL);

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  // SDL's session-bus connection keeps a read buffer it never frees.
  return "leak:libdbus-1.so\n";
}
#endif

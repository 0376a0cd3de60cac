/*
 * Finds the desktop module near the running program, loads it and asks its entry function for a
 * backend. Each failing step returns at once with a message in `error`. Backend and error can both
 * be empty: when the build has no desktop support, or when the module returns nothing and gives no
 * refusal.
 */
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/backend.h"
#include "app/desktop_module.h"

namespace sd::app {
#ifdef SD_HAS_DESKTOP
namespace {

namespace fs = std::filesystem;

// Beside the program in a build tree; under lib/schoolday beside bin/ once installed.
std::vector<fs::path> ModuleCandidates() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  // With no candidates the caller still reports the module as missing, just without naming a
  // folder.
  if (ec) return {};
  const fs::path dir = program.parent_path();
  return {dir / kDesktopModuleFile, dir.parent_path() / "lib" / "schoolday" / kDesktopModuleFile};
}

}  // namespace
#endif

DesktopLoad LoadDesktopBackend() {
  DesktopLoad out;
#ifdef SD_HAS_DESKTOP
  const auto candidates = ModuleCandidates();
  fs::path module;
  std::error_code ec;
  for (const fs::path& candidate : candidates) {
    // The error_code overload treats an unreadable path as no match instead of throwing.
    if (fs::is_regular_file(candidate, ec)) {
      module = candidate;
      break;
    }
  }
  if (module.empty()) {
    out.error = "the desktop frontend " + std::string(kDesktopModuleFile) + " is missing";
    if (!candidates.empty()) out.error += " beside " + candidates[0].parent_path().string();
    return out;
  }
  // Never closed: the backend's code and the libraries it brought stay until the process ends.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW makes unresolved symbols fail here, not in the middle of a run.
  if (!handle) {
    out.error = "cannot load the desktop frontend: " + std::string(dlerror());
    return out;
  }
  auto entry = reinterpret_cast<DesktopEntry>(dlsym(handle, kDesktopEntryName));
  if (!entry) {
    out.error = module.string() + " is not a desktop frontend of this program";
    return out;
  }
  const char* refusal = nullptr;
  out.backend.reset(entry(SD_VERSION, &refusal));
  if (!out.backend && refusal) out.error = module.string() + ": " + refusal;
#endif
  return out;
}

}  // namespace sd::app

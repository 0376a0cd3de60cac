#pragma once
// The desktop frontend as a module beside the program: `schoolday` loads it with dlopen only
// for a desktop run, so a headless run maps none of the window, GL and sound libraries (and
// their dozens of dependencies) and starts that much faster. The module resolves the engine
// against the program itself, which exports it (app/exports.list).
//
// The whole interface is one C function, looked up by name:
//   app::Backend* schoolday_desktop_backend(const char* version, const char** refusal)
// It returns a new desktop backend (the caller owns it), or nullptr: with `*refusal` set when
// the module cannot serve this program (built for another version), else when no window
// system answers (logged as a warning; the run goes on headless).

namespace sd::app {

inline constexpr const char* kDesktopModuleFile = "schoolday-desktop.so";
inline constexpr const char* kDesktopEntryName = "schoolday_desktop_backend";

class Backend;
using DesktopEntry = Backend* (*)(const char* version, const char** refusal);

}  // namespace sd::app

#pragma once
// A private X server for programs that draw real frames (frontend tests, the render
// benchmark): started on first use with Mesa's software GL, stopped when the program ends.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

extern char** environ;

namespace sd::test {

// One X server for the whole test program, started on first use.
class Xvfb {
 public:
  static Xvfb& Get() {
    static Xvfb server;
    return server;
  }
  bool running() const { return pid_ > 0; }

 private:
  Xvfb() {
    std::string binary;
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
      if (std::filesystem::exists(std::string(dir) + "Xvfb")) binary = std::string(dir) + "Xvfb";
    if (binary.empty()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    // -displayfd lets the server pick a free display number, so parallel test programs never
    // collide.
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {binary.c_str(), "-displayfd", fd.c_str(), "-screen",  "0",
                          "1280x720x24",  "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr,
                               const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      pid_ = 0;
      close(fds[0]);
      return;
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
      return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // the sound path runs, silently
    unsetenv("WAYLAND_DISPLAY");
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid_ = 0;
};

}  // namespace sd::test

#pragma once
// A private X server for programs that draw real frames (frontend tests, the render
// benchmark): started on first use with Mesa's software GL, stopped when the program ends,
// also when it is killed (a test's time limit), so no server outlives its program.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls until exec. The server goes when this program goes, and
      // holds none of its output streams open (a reader of the output would wait for it).
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      close(fds[0]);
      execv(binary.c_str(), const_cast<char* const*>(argv));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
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

// Hands a checked web address to the desktop's opener: the program is
// started with an argument list (no shell ever reads the address) and reaped
// by a registered thread, which stops waiting at the program's end (the
// opener is then left to the system). It starts with SIGPIPE at its default:
// the program ignores it for its own sockets, and that would be inherited.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "pf/core/Thread.h"

extern char** environ;

namespace pf::ui {

int spawnURLOpener(const std::string& url) {
  std::string program = "xdg-open";
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return rc;
  pf::core::Thread::spawn("url opener", [pid] {
    int status = 0;
    while (!pf::core::Thread::stopRequested()) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid || (done < 0 && errno != EINTR)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  return 0;
}

}  // namespace pf::ui

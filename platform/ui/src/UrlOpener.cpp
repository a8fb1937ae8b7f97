// Hands a checked web address to the desktop's opener: the program is
// started with an argument list (no shell ever reads the address) and reaped
// by a detached thread.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include <string>
#include <thread>

extern char** environ;

namespace pf::ui {

int spawnURLOpener(const std::string& url) {
  std::string program = "xdg-open";
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) return rc;
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}

}  // namespace pf::ui

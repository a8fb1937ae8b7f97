#include "pf/core/Paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace pf::core {

namespace {

namespace fs = std::filesystem;

std::mutex gMutex;
std::optional<std::string> gHome;  // resolved home, or the override
std::atomic<std::uint64_t> gHomeGeneration{0};

std::string envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The login's home folder from the password database, or nothing.
std::optional<std::string> passwordDatabaseHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
    return std::string(found->pw_dir);
  }
}

std::optional<std::string> resolveHome() {
  if (auto v = envOrEmpty("NR_HOME"); !v.empty()) return v;
  if (auto v = envOrEmpty("XDG_DATA_HOME"); !v.empty() && v.front() == '/') return v + "/microblog-pad";
  std::optional<std::string> userHome = envOrEmpty("HOME");
  if (userHome->empty()) userHome = passwordDatabaseHome();
  if (!userHome) return std::nullopt;
  return *userHome + "/.local/share/microblog-pad";
}

std::string normalized(const std::string& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(fs::path(p), ec);
  std::string s = (ec ? fs::path(p) : abs).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Creates the folder and any missing parents, each of mode 0700.
void makeFolders(const std::string& dir) {
  struct stat st {};
  if (dir.empty() || ::stat(dir.c_str(), &st) == 0) return;
  auto slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0) makeFolders(dir.substr(0, slash));
  ::mkdir(dir.c_str(), 0700);
}

std::string ensure(const std::string& dir) {
  makeFolders(dir);
  return dir;
}

std::string homeLocked() {
  if (!gHome) {
    auto resolved = resolveHome();
    if (!resolved) {
      // Nothing names a folder of this user's own; a shared one (the
      // temporary folder) would let other users read or plant the data.
      std::fprintf(stderr, "%s\n", Paths::kNoHomeMessage);
      std::_Exit(Paths::kNoHomeExitCode);
    }
    gHome = normalized(*resolved);
  }
  return *gHome;
}

}  // namespace

std::string Paths::home() {
  std::lock_guard lock(gMutex);
  return ensure(homeLocked());
}

std::string Paths::documents() {
  std::lock_guard lock(gMutex);
  return ensure(homeLocked() + "/Documents");
}

std::string Paths::library() {
  std::lock_guard lock(gMutex);
  return ensure(homeLocked() + "/Library");
}

std::string Paths::caches() {
  std::lock_guard lock(gMutex);
  return ensure(homeLocked() + "/Library/Caches");
}

std::string Paths::tmp() {
  std::lock_guard lock(gMutex);
  return ensure(homeLocked() + "/tmp");
}

std::optional<std::string> Paths::prepareHome() {
  const std::string home = Paths::home();
  for (const std::string& dir : {home, home + "/Documents", home + "/Library", home + "/Library/Caches", home + "/tmp"}) {
    makeFolders(dir);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
      // Why it could not be made: the folder above is no folder, or is shut.
      const int made = ::mkdir(dir.c_str(), 0700);
      return dir + ": " + std::strerror(made == 0 ? EEXIST : errno);
    }
    if (!S_ISDIR(st.st_mode)) return dir + ": " + std::strerror(ENOTDIR);
    // A file made and removed: the mode bits alone do not tell (a read-only
    // file system, or a user who may write anywhere).
    std::string probe = dir + "/.write-test-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return dir + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
  }
  return std::nullopt;
}

Paths::HomeLock Paths::lockHome() {
  // The descriptor stays open for the life of the process: closing it would
  // drop the lock. Not inherited by the programs this one starts.
  static int held = -1;
  static std::string heldPath;
  const std::string path = Paths::home() + "/" + kHomeLockName;
  HomeLock result;
  if (held >= 0 && heldPath == path) {
    result.state = HomeLock::State::Taken;
    return result;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    result.problem = path + ": " + std::strerror(errno);
    return result;
  }
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      // The holder wrote its process number once it had the lock.
      char text[32] = {};
      const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
      result.state = HomeLock::State::InUse;
      result.holder = n > 0 ? std::strtol(text, nullptr, 10) : 0;
      if (result.holder < 0) result.holder = 0;
    } else {
      result.problem = path + ": " + std::strerror(error);
    }
    ::close(fd);
    return result;
  }
  const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    // The lock holds without the number; a second program names no process.
  }
  if (held >= 0) ::close(held);
  held = fd;
  heldPath = path;
  result.state = HomeLock::State::Taken;
  return result;
}

std::optional<std::string> Paths::locateHome() {
  std::lock_guard lock(gMutex);
  if (gHome) return gHome;
  auto resolved = resolveHome();
  if (!resolved) return std::nullopt;
  return normalized(*resolved);
}

void Paths::setHome(std::optional<std::string> path) {
  std::lock_guard lock(gMutex);
  if (path && !path->empty())
    gHome = normalized(*path);
  else
    gHome.reset();
  gHomeGeneration.fetch_add(1, std::memory_order_release);
}

std::uint64_t Paths::homeGeneration() { return gHomeGeneration.load(std::memory_order_acquire); }

}  // namespace pf::core

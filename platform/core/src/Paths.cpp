#include "pf/core/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace pf::core {

namespace {

namespace fs = std::filesystem;

std::mutex gMutex;
std::optional<std::string> gHome;  // resolved home, or the override

std::string envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string resolveHome() {
  if (auto v = envOrEmpty("NR_HOME"); !v.empty()) return v;
  if (auto v = envOrEmpty("XDG_DATA_HOME"); !v.empty() && v.front() == '/') return v + "/microblog-pad";
  std::string userHome = envOrEmpty("HOME");
  if (userHome.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) userHome = pw->pw_dir;
  }
  if (userHome.empty()) userHome = "/tmp";
  return userHome + "/.local/share/microblog-pad";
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
  if (!gHome) gHome = normalized(resolveHome());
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

void Paths::setHome(std::optional<std::string> path) {
  std::lock_guard lock(gMutex);
  if (path && !path->empty())
    gHome = normalized(*path);
  else
    gHome.reset();
}

}  // namespace pf::core

/*
 * Resolves the resource directory afresh on each call: an explicitly set one wins, then the main
 * bundle's, a non-empty environment variable, and a relative default.
 */
#include "pf/gfx/Resources.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "pf/core/Bundle.h"
#include "pf/gfx/ImageCache.h"

namespace pf::gfx {

namespace {
std::mutex& dirMutex() {
  static std::mutex m;
  return m;
}
std::optional<std::string>& explicitDir() {
  static std::optional<std::string> d;
  return d;
}
}  // namespace

std::string resourceDirectory() {
  std::lock_guard lock(dirMutex());
  if (explicitDir()) return *explicitDir();
  if (auto bundle = pf::core::Bundle::mainBundle()) return bundle->resourcePath();
  if (const char* env = std::getenv("NR_BUNDLE_DIR"); env && *env) return env;
  return "resources";
}

void setResourceDirectory(std::string directory) {
  {
    std::lock_guard lock(dirMutex());
    explicitDir() = directory;
  }
  // Runs after the lock is released, so the cache's work never holds dirMutex; the copy above
  // allows the move.
  NamedImageCache::shared().setDirectory(std::move(directory));
}

}  // namespace pf::gfx

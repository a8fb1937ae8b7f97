/*
 * Finds pictures by name in a folder and keeps the decoded ones. imageNamed and prefetch share
 * find(); the asked flag tells a picture someone requested from one only loaded ahead. The mutex
 * guards the folder and the map but is released while files are read and decoded, so find() looks
 * at both again before it stores anything. A failed lookup is not remembered, and the next call
 * tries the files again.
 */
#include "pf/gfx/ImageCache.h"

#include <filesystem>

#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Resources.h"

namespace pf::gfx {

namespace {

// A name must stay inside the bundle: no absolute path, no "..", no
// backslash or NUL.
bool safeName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  // Whole path parts are compared, so "a/../b" is refused while "a..b" passes. After the last part
  // start becomes size + 1, which ends the loop; a trailing slash only yields one empty part.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

NamedImageCache::NamedImageCache(std::string dir) : dir_(std::move(dir)) {}

NamedImageCache& NamedImageCache::shared() {
  static NamedImageCache cache(resourceDirectory());
  return cache;
}

std::string NamedImageCache::directory() const {
  std::lock_guard lock(mutex_);
  return dir_;
}

void NamedImageCache::setDirectory(std::string directory) {
  std::lock_guard lock(mutex_);
  dir_ = std::move(directory);
  // Cleared under the same lock that changes the folder, so no picture from the old folder is
  // found under the new one.
  images_.clear();
}

void NamedImageCache::removeAll() {
  std::lock_guard lock(mutex_);
  images_.clear();
}

std::shared_ptr<Image> NamedImageCache::imageNamed(std::string_view name) { return find(name, true); }

bool NamedImageCache::prefetch(std::string_view name) { return find(name, false) != nullptr; }

std::vector<std::string> NamedImageCache::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [name, entry] : images_)
    if (entry.asked) out.push_back(name);
  return out;
}

void NamedImageCache::forgetPrefetched() {
  std::lock_guard lock(mutex_);
  std::erase_if(images_, [](const auto& item) { return !item.second.asked; });
}

std::shared_ptr<Image> NamedImageCache::find(std::string_view name, bool ask) {
  if (!safeName(name)) return nullptr;
  std::string dir;
  {
    std::lock_guard lock(mutex_);
    if (auto it = images_.find(std::string(name)); it != images_.end()) {
      // Once set, asked stays set: a later prefetch does not make the entry droppable by
      // forgetPrefetched.
      it->second.asked = it->second.asked || ask;
      return it->second.image;
    }
    dir = dir_;
  }
  namespace fs = std::filesystem;
  std::string file(name);
  std::vector<std::string> candidates;
  bool hasExtension = fs::path(file).has_extension();
  for (const char* sub : {"", "images/"}) {
    // For "icon" the order is icon, icon.png, images/icon, images/icon.png; a name with an
    // extension gets just two candidates.
    candidates.push_back(dir + "/" + sub + file);
    if (!hasExtension) candidates.push_back(dir + "/" + sub + file + ".png");
  }
  std::shared_ptr<Image> image;
  for (const auto& path : candidates) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) continue;
    // A file that exists but does not decode does not end the search; the next candidate is tried.
    if ((image = decodeImageFile(path, localPictureLimits()))) break;
  }
  if (!image) return nullptr;
  std::lock_guard lock(mutex_);
  if (dir != dir_) return image;  // the folder changed meanwhile: do not keep it
  // Decoded meanwhile by another thread: the kept picture stays the one.
  Entry& entry = images_.try_emplace(std::string(name), Entry{image, false}).first->second;
  entry.asked = entry.asked || ask;
  return entry.image;
}

std::shared_ptr<Image> imageNamed(std::string_view name) { return NamedImageCache::shared().imageNamed(name); }

}  // namespace pf::gfx

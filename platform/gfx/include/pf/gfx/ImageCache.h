#pragma once
// Named pictures of the application bundle, decoded once and kept.
// A name is a file name in the bundle's root or its "images" folder, with or
// without the ".png" extension. Names that would leave the bundle (absolute,
// with "..", a backslash or a NUL) find nothing. Safe from any thread.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pf::gfx {

class Image;

class NamedImageCache {
 public:
  explicit NamedImageCache(std::string bundleDirectory);

  // The cache over the application bundle (resourceDirectory(), Resources.h);
  // it follows later changes of that folder.
  static NamedImageCache& shared();

  // The picture, or nullptr when there is none of that name.
  std::shared_ptr<Image> imageNamed(std::string_view name);
  // Decodes and keeps the picture ahead of its first use (false when there
  // is none of that name). A picture only prefetched is not among names().
  bool prefetch(std::string_view name);
  // The names imageNamed has been asked for and found, in no order.
  std::vector<std::string> names() const;
  // Lets go of the pictures that were prefetched and never asked for.
  void forgetPrefetched();
  void removeAll();
  std::string directory() const;
  // Looks in another folder from now on (and forgets what it had).
  void setDirectory(std::string directory);

 private:
  std::string dir_;
  mutable std::mutex mutex_;
  struct Entry {
    std::shared_ptr<Image> image;
    bool asked = false;  // by imageNamed, not only by prefetch
  };
  std::shared_ptr<Image> find(std::string_view name, bool ask);
  std::unordered_map<std::string, Entry> images_;
};

// NamedImageCache::shared().imageNamed(name).
std::shared_ptr<Image> imageNamed(std::string_view name);

}  // namespace pf::gfx

#pragma once
// Decoded pictures kept in memory by key, within a budget of bytes: a picture
// costs the pixels of all its distinct buffers (an animated picture's frames
// included). A store that takes the total above the budget evicts the least
// recently used pictures until it fits again; a picture larger than the whole
// budget is not kept.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pf::gfx {
class Image;
}

namespace nr_images {

// The bytes a decoded picture holds: four a pixel of every distinct pixel
// buffer, the picture's own and its frames'.
std::size_t decodedImageBytes(const pf::gfx::Image& image);

class ImageMemoryCache {
 public:
  explicit ImageMemoryCache(std::size_t byteLimit);

  std::shared_ptr<pf::gfx::Image> objectForKey(const std::string& key);
  void setObject(const std::string& key, std::shared_ptr<pf::gfx::Image> image);
  std::size_t count() const;
  // The bytes of the pictures held.
  std::size_t totalBytes() const;
  void removeAllObjects();
  std::size_t byteLimit() const { return limit_; }

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<pf::gfx::Image> image;
    std::size_t bytes = 0;
  };
  void evictToLimit();  // under mutex_

  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::size_t total_ = 0;
};

}  // namespace nr_images

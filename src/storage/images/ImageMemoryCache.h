#pragma once
// Decoded pictures kept in memory by key, at most `countLimit` of them; a
// store beyond the limit evicts the least recently used picture.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace pf::gfx {
class Image;
}

namespace nr_images {

class ImageMemoryCache {
 public:
  explicit ImageMemoryCache(std::size_t countLimit);

  std::shared_ptr<pf::gfx::Image> objectForKey(const std::string& key);
  void setObject(const std::string& key, std::shared_ptr<pf::gfx::Image> image);
  std::size_t count() const;
  void removeAllObjects();
  std::size_t countLimit() const { return limit_; }

 private:
  using Entry = std::pair<std::string, std::shared_ptr<pf::gfx::Image>>;
  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace nr_images

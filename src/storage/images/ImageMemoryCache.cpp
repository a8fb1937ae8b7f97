/*
 * Keeps entries in a list ordered by use, with a map from key to list position, so finding,
 * reordering and evicting need no search through the list. List, map and byte total must change
 * together under the mutex. Lookups and stores move their entry to the front; eviction takes from
 * the back.
 */
#include "images/ImageMemoryCache.h"

#include <unordered_set>

#include "pf/gfx/Image.h"

namespace nr_images {

std::size_t decodedImageBytes(const pf::gfx::Image& image) {
  std::unordered_set<const void*> seen;
  std::size_t bytes = 0;
  auto count = [&](const pf::gfx::Image& picture) {
    const auto& pixels = picture.pixels();
    // Buffers are told apart by address, so a first frame sharing the picture's own pixels is
    // counted once.
    if (seen.insert(&pixels).second) bytes += pixels.size() * sizeof(pixels[0]);
  };
  count(image);
  for (const auto& frame : image.frames())
    if (frame.image) count(*frame.image);
  return bytes;
}

ImageMemoryCache::ImageMemoryCache(std::size_t byteLimit) : limit_(byteLimit) {}

std::shared_ptr<pf::gfx::Image> ImageMemoryCache::objectForKey(const std::string& key) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  // splice moves the node without invalidating iterators, so the one held in index_ stays good.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->image;
}

void ImageMemoryCache::setObject(const std::string& key, std::shared_ptr<pf::gfx::Image> image) {
  if (!image) return;
  const std::size_t bytes = decodedImageBytes(*image);
  std::lock_guard<std::mutex> g(mutex_);
  auto it = index_.find(key);
  if (it != index_.end()) {
    // The old cost comes off before the new one is added below: at a total of 1000, replacing 300
    // bytes with 500 gives 700, then 1200.
    total_ -= it->second->bytes;
    it->second->image = std::move(image);
    it->second->bytes = bytes;
    order_.splice(order_.begin(), order_, it->second);
  } else {
    order_.push_front(Entry{key, std::move(image), bytes});
    index_.emplace(key, order_.begin());
  }
  total_ += bytes;
  evictToLimit();
}

void ImageMemoryCache::evictToLimit() {
  // The newest entry is at the front and goes last, so a picture above the whole limit drives out
  // all others before itself.
  while (!order_.empty() && total_ > limit_) {
    total_ -= order_.back().bytes;
    // The key lives in the list node, so the map entry must go before pop_back destroys it.
    index_.erase(order_.back().key);
    order_.pop_back();
  }
}

std::size_t ImageMemoryCache::count() const {
  std::lock_guard<std::mutex> g(mutex_);
  return order_.size();
}

std::size_t ImageMemoryCache::totalBytes() const {
  std::lock_guard<std::mutex> g(mutex_);
  return total_;
}

void ImageMemoryCache::removeAllObjects() {
  std::lock_guard<std::mutex> g(mutex_);
  order_.clear();
  index_.clear();
  total_ = 0;
}

}  // namespace nr_images

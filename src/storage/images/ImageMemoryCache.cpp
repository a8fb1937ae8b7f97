#include "images/ImageMemoryCache.h"

#include "pf/gfx/Image.h"

namespace nr_images {

ImageMemoryCache::ImageMemoryCache(std::size_t countLimit) : limit_(countLimit) {}

std::shared_ptr<pf::gfx::Image> ImageMemoryCache::objectForKey(const std::string& key) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  order_.splice(order_.begin(), order_, it->second);
  return it->second->second;
}

void ImageMemoryCache::setObject(const std::string& key, std::shared_ptr<pf::gfx::Image> image) {
  if (!image) return;
  std::lock_guard<std::mutex> g(mutex_);
  auto it = index_.find(key);
  if (it != index_.end()) {
    it->second->second = std::move(image);
    order_.splice(order_.begin(), order_, it->second);
    return;
  }
  order_.emplace_front(key, std::move(image));
  index_.emplace(key, order_.begin());
  while (limit_ > 0 && order_.size() > limit_) {
    index_.erase(order_.back().first);
    order_.pop_back();
  }
}

std::size_t ImageMemoryCache::count() const {
  std::lock_guard<std::mutex> g(mutex_);
  return order_.size();
}

void ImageMemoryCache::removeAllObjects() {
  std::lock_guard<std::mutex> g(mutex_);
  order_.clear();
  index_.clear();
}

}  // namespace nr_images

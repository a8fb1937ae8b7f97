/*
 * Turns requests for picture paths into square thumbnails, keeping a bounded set of recent
 * results. A path goes from the waiting list to a background decode, and its result is posted to
 * the main run loop, where it enters the cache and is delivered. Bookkeeping stays with the owner;
 * the background operation carries only copies and a weak link back. Each finished decode frees a
 * slot and starts the next request.
 */
#include "ImagePickerThumbnails.h"

#include <algorithm>

#include "pf/core/OperationQueue.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace pf::ui {

namespace {
constexpr int kDecodesAtOnce = 2;
}  // namespace

// The owner as the decodes see it: cleared (on the main thread) when the
// owner goes, so that a late answer finds nobody.
struct ImagePickerThumbnails::Shared {
  ImagePickerThumbnails* owner = nullptr;
};

ImagePickerThumbnails::ImagePickerThumbnails(int side, std::size_t keep, Delivered delivered, Wanted wanted)
    : side_(std::max(1, side)),
      keep_(std::max<std::size_t>(1, keep)),
      delivered_(std::move(delivered)),
      wanted_(std::move(wanted)),
      queue_(std::make_shared<pf::core::OperationQueue>()),
      shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
  queue_->setName("picture picker thumbnails");
  queue_->setMaxConcurrentOperationCount(kDecodesAtOnce);
}

ImagePickerThumbnails::~ImagePickerThumbnails() {
  // Running decodes are not waited for, so the link is cut first: a result posted later finds a
  // null owner or an expired pointer.
  shared_->owner = nullptr;
  queue_->cancelAllOperations();
}

ImagePickerThumbnails::Image ImagePickerThumbnails::thumbnail(const std::string& path) {
  if (auto it = cache_.find(path); it != cache_.end()) {
    // Splicing moves the list node without invalidating iterators, so the one stored in cache_
    // stays right.
    recent_.splice(recent_.begin(), recent_, it->second);
    return it->second->second;
  }
  if (queued_.count(path)) return nullptr;
  queued_.insert(path);
  waiting_.push_back(path);
  startNext();
  return nullptr;
}

void ImagePickerThumbnails::startNext() {
  while (running_ < kDecodesAtOnce && !waiting_.empty()) {
    const std::string path = waiting_.front();
    waiting_.pop_front();
    if (wanted_ && !wanted_(path)) {
      queued_.erase(path);  // asked again when it shows
      continue;
    }
    ++running_;
    // The operation captures no this, since it can outlive the owner.
    std::weak_ptr<Shared> weak = shared_;
    const int side = side_;
    queue_->addOperation([weak, path, side] {
      Image thumb = decode(path, side);
      pf::core::RunLoop::main()->perform([weak, path, thumb] {
        auto shared = weak.lock();
        if (shared && shared->owner) shared->owner->finished(path, thumb);
      });
    });
  }
}

void ImagePickerThumbnails::finished(const std::string& path, const Image& thumbnail) {
  --running_;
  // A failed decode is not cached, so once its mark is gone a later request tries the file again.
  queued_.erase(path);
  if (thumbnail) remember(path, thumbnail);
  startNext();
  // Last, through a copy: the delivery may drop this object.
  if (auto deliver = delivered_) deliver(path, thumbnail);
}

void ImagePickerThumbnails::remember(const std::string& path, const Image& thumbnail) {
  recent_.emplace_front(path, thumbnail);
  cache_[path] = recent_.begin();
  // The new entry is at the front and keep_ is at least 1, so it survives. With keep_ at 2, adding
  // c to b, a drops a.
  while (recent_.size() > keep_) {
    cache_.erase(recent_.back().first);
    recent_.pop_back();
  }
}

void ImagePickerThumbnails::waitUntilDone() {
  // A delivery may destroy this object, so the local copy of shared_ lets the loop test the owner
  // before touching a member.
  auto shared = shared_;
  while (shared->owner && isLoading()) {
    queue_->waitUntilAllOperationsAreFinished();
    pf::core::RunLoop::current()->runFor(0);
  }
}

ImagePickerThumbnails::Image ImagePickerThumbnails::reduce(const pf::gfx::Image& picture, int side) {
  const pf::gfx::Size size = picture.size();
  if (size.width <= 0 || size.height <= 0 || side <= 0) return nullptr;
  auto context = pf::gfx::BitmapContext::create(side, side);
  if (!context) return nullptr;
  // The larger ratio fills the square: 400x200 at side 100 scales by 0.5 to 200x100, drawn from x
  // = -50, which cuts 50 off each side.
  const double scale = std::max(side / size.width, side / size.height);
  const double w = size.width * scale, h = size.height * scale;
  context->drawImage(picture, pf::gfx::Rect((side - w) / 2, (side - h) / 2, w, h));
  return context->snapshot();
}

ImagePickerThumbnails::Image ImagePickerThumbnails::decode(const std::string& path, int side) {
  // The user's own pictures, decoded no larger than the thumbnail needs.
  pf::gfx::ImageDecodeLimits limits = pf::gfx::localPictureLimits();
  limits.maxShortSide = side;
  auto picture = pf::gfx::decodeImageFile(path, limits);
  return picture ? reduce(*picture, side) : nullptr;
}

}  // namespace pf::ui

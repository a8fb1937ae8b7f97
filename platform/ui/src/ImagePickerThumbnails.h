#pragma once
// The picture picker's thumbnails: pictures decoded off the main thread,
// reduced to squares of one side (the middle of the picture, filled), kept
// for the pictures seen last. Asked for on the main thread; decoded in the
// order asked, at most two at a time, a request that is no longer wanted
// when its turn comes (scrolled out of sight) dropped. The answer comes on
// the main run loop: a thumbnail, or none for a file that is not a picture.

#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace pf::core {
class OperationQueue;
}
namespace pf::gfx {
class Image;
}

namespace pf::ui {

class ImagePickerThumbnails {
 public:
  using Image = std::shared_ptr<const pf::gfx::Image>;
  // Called on the main thread for each decoded path: its thumbnail, or null.
  using Delivered = std::function<void(const std::string& path, const Image& thumbnail)>;
  // Whether a path waiting for its turn is still wanted (on screen).
  using Wanted = std::function<bool(const std::string& path)>;

  ImagePickerThumbnails(int side, std::size_t keep, Delivered delivered, Wanted wanted);
  ~ImagePickerThumbnails();
  ImagePickerThumbnails(const ImagePickerThumbnails&) = delete;
  ImagePickerThumbnails& operator=(const ImagePickerThumbnails&) = delete;

  // The thumbnail when it is at hand; else null and the path is queued.
  Image thumbnail(const std::string& path);
  // Whether a decode is queued or running.
  bool isLoading() const { return !waiting_.empty() || running_ > 0; }
  // Blocks until every queued decode has been delivered (runs the main loop).
  void waitUntilDone();

  // The square thumbnail of a decoded picture (the picture's middle, filled).
  static Image reduce(const pf::gfx::Image& picture, int side);
  // Decodes the file at the thumbnail's size; null when it is not a picture.
  static Image decode(const std::string& path, int side);

 private:
  struct Shared;
  void startNext();
  void finished(const std::string& path, const Image& thumbnail);
  void remember(const std::string& path, const Image& thumbnail);

  int side_;
  std::size_t keep_;
  Delivered delivered_;
  Wanted wanted_;
  std::shared_ptr<pf::core::OperationQueue> queue_;
  std::shared_ptr<Shared> shared_;  // what a decode posts back through; cut off when this goes
  std::deque<std::string> waiting_;
  std::unordered_set<std::string> queued_;  // waiting or running
  int running_ = 0;
  std::list<std::pair<std::string, Image>> recent_;  // most recent first
  std::unordered_map<std::string, std::list<std::pair<std::string, Image>>::iterator> cache_;
};

}  // namespace pf::ui

/*
 * Shows a GIF's first picture at once and its animation when a background job has decoded the
 * rest. Jobs run one at a time: waiting holds the running job and those behind it, and
 * decodeThreadEnd moves a finished one to history and starts another. history doubles as a cache
 * looked up by URL. The shared lists have no lock; decodeThreadEnd runs on the main thread, so
 * loads belong there too.
 */
#include "pictures/JoloGifDecodeManager.h"

#include <algorithm>
#include <vector>

#include "pf/ui/ImageView.h"
#include "pictures/JoloGifDecode.h"

namespace {

struct Manager {
  std::int64_t allBufferBytes = 0;
  std::vector<std::shared_ptr<JoloGifDecode>> waiting;
  std::vector<std::shared_ptr<JoloGifDecode>> history;
};

Manager& shared() {
  static Manager manager;
  return manager;
}

std::string fileUrlOf(const std::string& url) {
  if (url.rfind("file://", 0) == 0 || url.find("://") != std::string::npos) return url;
  // A plain path becomes a file URL, so both spellings find the same history entry.
  return url.empty() ? url : "file://" + url;
}

void animate(pf::ui::ImageView& view, const std::vector<std::shared_ptr<const pf::gfx::Image>>& frames) {
  view.stopAnimating();
  view.setAnimationImages(frames);
  // Each frame gets the same time, whatever delays the file gives.
  view.setAnimationDuration(JoloGifDecodeManager::kFrameSeconds * double(frames.size()));
  view.startAnimating();
}

void decodeThreadEnd(const std::shared_ptr<JoloGifDecode>& job) {
  Manager& m = shared();
  job->cancelThread();
  m.allBufferBytes += job->totalBytes();
  // A view that was taken out of its parent meanwhile is not animated, but the job still enters
  // history.
  if (const auto& view = job->imageView(); view && view->superview() && !job->frameList().empty())
    animate(*view, job->frameList());
  auto it = std::find(m.waiting.begin(), m.waiting.end(), job);
  if (it != m.waiting.end()) m.waiting.erase(it);
  m.history.push_back(job);
  // The newest request goes first, so the running job can sit anywhere in waiting and is looked up
  // before removal.
  if (!m.waiting.empty()) m.waiting.back()->startDecodeGifThread(&decodeThreadEnd);
}

}  // namespace

bool JoloGifDecodeManager::loadAnimationGifForView(const std::shared_ptr<pf::ui::ImageView>& view,
                                                   const std::string& url) {
  if (!view) return false;
  Manager& m = shared();
  view->stopAnimating();
  view->setImage(nullptr);
  const std::string absolute = fileUrlOf(url);
  for (const auto& entry : m.history) {
    if (entry->url() != absolute) continue;
    if (entry->isDecodeEnded()) {
      if (entry->frameList().empty()) return false;
      animate(*view, entry->frameList());
    } else if (!entry->frameList().empty()) {
      view->setImage(entry->frameList().front());
    }
    return true;
  }
  // allBufferBytes is the sum over history, so a total above the limit implies an entry to remove.
  // At most one leaves per load, the one added last.
  if (m.allBufferBytes > kHistoryBytes || m.history.size() > kHistoryEntries) {
    auto evicted = m.history.back();
    if (const auto& v = evicted->imageView()) {
      v->stopAnimating();
      v->setAnimationImages({});
    }
    m.allBufferBytes -= evicted->totalBytes();
    evicted->cancelThread();
    m.history.pop_back();
  }
  auto job = std::make_shared<JoloGifDecode>();
  job->loadGifBuffer(absolute);
  // loadGifBuffer ignores URLs that are not files, so the URL is set here. The failed job can then
  // be found in history and answers false without new work.
  job->setUrl(absolute);
  job->decodeFirstFrame();
  const bool shown = !job->frameList().empty();
  if (shown) view->setImage(job->frameList().front());
  job->setImageView(view);
  m.waiting.push_back(job);
  if (m.waiting.size() == 1) job->startDecodeGifThread(&decodeThreadEnd);
  return shown;
}

void JoloGifDecodeManager::clearCache() {
  Manager& m = shared();
  m.history.clear();
  m.allBufferBytes = 0;
}

std::size_t JoloGifDecodeManager::cachedCount() { return shared().history.size(); }
std::size_t JoloGifDecodeManager::waitingCount() { return shared().waiting.size(); }
std::int64_t JoloGifDecodeManager::bufferBytes() { return shared().allBufferBytes; }

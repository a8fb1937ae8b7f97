/*
 * Splits a GIF into frames, rebuilds each as a small GIF of its own and composes the decoded
 * pictures on one canvas. The split runs first on the calling thread and fills frames_; the decode
 * thread then works through them, appends to composed_ and finally calls decodeGifThreadEnd on the
 * main thread, which starts the animation in the attached views and tells the delegate. listMutex_
 * guards composed_ and the delays the thread corrects; views_, busy_ and finished_ have no lock
 * and belong to the main thread.
 */
#include "pictures/NRNewGifDecoder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "pf/core/MainThread.h"
#include "pf/core/Thread.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ImageView.h"
#include "pictures/NRGifManager.h"

namespace {

// A file of 200 frames is decoded whole, while one of 201 stops after 30 pictures.
constexpr std::size_t kManyFrames = 200;     // above this only the first frames play
constexpr std::size_t kFramesOfLongGif = 30;
constexpr double kDefaultDelay = 10;         // hundredths of a second

}  // namespace

NRNewGifDecoder::NRNewGifDecoder() { views_.reserve(1); }
NRNewGifDecoder::~NRNewGifDecoder() = default;

void NRNewGifDecoder::prepareDecodeGif() {
  std::ifstream in(gifPath_, std::ios::binary);
  if (!in) return;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  decodeGIF(bytes);
}

// Takes all n bytes or none: on failure gifBuffer_ is empty and the position stays. Each call
// overwrites gifBuffer_, so callers copy what they need before the next one. Subtracting instead
// of adding n keeps the check free of overflow.
bool NRNewGifDecoder::getBytes(std::size_t n) {
  gifBuffer_.clear();
  if (!gifPointer_ || dataPointer_ > gifPointer_->size() || gifPointer_->size() - dataPointer_ < n) return false;
  gifBuffer_.assign(gifPointer_->begin() + std::ptrdiff_t(dataPointer_),
                    gifPointer_->begin() + std::ptrdiff_t(dataPointer_ + n));
  dataPointer_ += n;
  return true;
}

void NRNewGifDecoder::skipBytes(std::size_t n) {
  if (gifPointer_ && dataPointer_ <= gifPointer_->size() && gifPointer_->size() - dataPointer_ >= n) dataPointer_ += n;
}

void NRNewGifDecoder::decodeGIF(const std::vector<std::uint8_t>& bytes) {
  gifBuffer_.clear();
  gifScreen_.clear();
  gifGlobal_.clear();
  frames_.clear();
  gifPointer_ = &bytes;
  dataPointer_ = 0;
  // The signature is skipped, not checked. skipBytes reports nothing, so the position is compared
  // with 6 to notice a file that is too short.
  skipBytes(6);
  if (dataPointer_ == 6 && getBytes(7)) {
    gifScreen_ = gifBuffer_;
    const int flags = gifScreen_[4];
    gifColorF_ = (flags & 0x80) >> 7;
    gifSorted_ = (flags & 0x08) >> 3;
    gifColorC_ = flags & 0x07;
    // Flags of 0xF7 give a size field of 7, so 2 << 7 = 256 colours and a table of 768 bytes.
    gifColorS_ = 2 << gifColorC_;
    bool ok = true;
    if (gifColorF_ == 1) {
      ok = getBytes(std::size_t(gifColorS_) * 3);
      if (ok) gifGlobal_ = gifBuffer_;
    }
    // Bytes that start no known block are stepped over one at a time. A block cut short ends the
    // loop, and the frames found before it stay.
    while (ok && getBytes(1)) {
      const std::uint8_t b = gifBuffer_[0];
      if (b == 0x3B) break;
      if (b == 0x2C) {
        ok = readDescriptor();
      } else if (b == 0x21) {
        ok = readExtensions();
      }
    }
  }
  // The pointer refers to the caller's vector, which may be gone after this call.
  gifPointer_ = nullptr;
  gifBuffer_.clear();
  gifScreen_.clear();
  gifGlobal_.clear();
}

// Scans byte by byte for F9 04, the start of a graphic control block, and ends at a zero byte.
// Zeros left over from another extension are then stepped over by the loop in decodeGIF.
bool NRNewGifDecoder::readExtensions() {
  int previous = -1;
  while (true) {
    if (!getBytes(1)) return false;
    const int b = gifBuffer_[0];
    if (b == 0) return true;
    if (b == 0x04 && previous == 0xF9) {
      if (!getBytes(5)) return false;
      GifDataFrame frame;
      frame.disposalMethod = (gifBuffer_[0] & 0x1C) >> 2;
      // The low byte comes first: 2C 01 gives 44 + 256 = 300, or 3 seconds.
      frame.delay = gifBuffer_[1] + 256.0 * gifBuffer_[2];
      std::vector<std::uint8_t> header{0x21, 0xF9, 0x04};
      header.insert(header.end(), gifBuffer_.begin(), gifBuffer_.end());
      frame.header = std::move(header);
      // The frame has no picture yet; readDescriptor fills in the last entry of frames_.
      frames_.push_back(std::move(frame));
      return true;
    }
    previous = b;
  }
}

bool NRNewGifDecoder::readDescriptor() {
  if (!getBytes(9)) return false;
  std::vector<std::uint8_t> descriptor = gifBuffer_;
  // A first image without a graphic control block gets a frame here, with disposal 0 and delay 0.
  if (frames_.empty()) frames_.emplace_back();
  GifDataFrame& frame = frames_.back();
  auto le16 = [&](int at) { return double(descriptor[at] | (descriptor[at + 1] << 8)); };
  frame.area = pf::gfx::Rect(le16(0), le16(2), le16(4), le16(6));
  const int flags = descriptor[8];
  gifColorF_ = (flags & 0x80) ? 1 : 0;
  if (gifColorF_) {
    gifColorC_ = flags & 0x07;
    gifSorted_ = (flags & 0x20) ? 1 : 0;
  } else {
    gifColorC_ = gifScreen_[4] & 0x07;
    gifSorted_ = (gifScreen_[4] & 0x08) ? 1 : 0;
  }
  gifColorS_ = 2 << gifColorC_;

  std::vector<std::uint8_t> file{'G', 'I', 'F', '8', '9', 'a'};
  std::vector<std::uint8_t> screen = gifScreen_;
  // Keeps the colour resolution bits and describes the table this frame uses. A screen byte of
  // 0xF7 and a local table with flags 0x83 give 0xF3: 16 colours, 48 bytes.
  screen[4] = std::uint8_t((screen[4] & 0x70) | 0x80 | gifColorC_ | (gifSorted_ ? 0x08 : 0));
  file.insert(file.end(), screen.begin(), screen.end());
  if (gifColorF_) {
    if (!getBytes(std::size_t(gifColorS_) * 3)) return false;
    file.insert(file.end(), gifBuffer_.begin(), gifBuffer_.end());
  } else {
    // A frame without any colour table gets a table of black so that the
    // file stays well formed; the decode then shows what the indices say.
    std::vector<std::uint8_t> table = gifGlobal_;
    table.resize(std::size_t(gifColorS_) * 3, 0);
    file.insert(file.end(), table.begin(), table.end());
  }
  if (frame.header) file.insert(file.end(), frame.header->begin(), frame.header->end());
  file.push_back(0x2C);
  // Only the interlace bit stays. The table now stands after the screen descriptor, so a local
  // table flag would make a reader take pixel data for colours.
  descriptor[8] = std::uint8_t(descriptor[8] & 0x40);
  file.insert(file.end(), descriptor.begin(), descriptor.end());
  if (!getBytes(1)) return false;
  file.push_back(gifBuffer_[0]);
  while (true) {
    if (!getBytes(1)) return false;
    const std::size_t n = gifBuffer_[0];
    file.push_back(std::uint8_t(n));
    if (n == 0) break;
    if (!getBytes(n)) return false;
    file.insert(file.end(), gifBuffer_.begin(), gifBuffer_.end());
  }
  file.push_back(0x3B);
  // Set only once the image is complete; after an early return a new frame's data stays empty, and
  // getFrameAsImageAtIndex gives null for it.
  frame.data = std::move(file);
  return true;
}

std::shared_ptr<const pf::gfx::Image> NRNewGifDecoder::getFrameAsImageAtIndex(std::size_t index) const {
  if (index >= frames_.size() || frames_[index].data.empty()) return nullptr;
  return pf::gfx::decodeImage(frames_[index].data.data(), frames_[index].data.size());
}

std::shared_ptr<const pf::gfx::Image> NRNewGifDecoder::getFirstFrameGifImage() const {
  return getFrameAsImageAtIndex(0);
}

void NRNewGifDecoder::startDecodeGifThread() {
  if (busy_) return;
  busy_ = true;
  // Copied before the thread starts, so a later change of the setting does not affect this decode.
  byteBudget_ = NRGifManager::composeByteBudget();
  // At the program's end the decoding stops at its next frame.
  std::weak_ptr<NRNewGifDecoder> weak = shared_from_this();
  // The thread's own reference keeps the decoder alive even if its other owners let go.
  pf::core::Thread::spawn(
      "gif decode", [self = shared_from_this()] { self->decodeGifInThread(); },
      [weak] {
        if (auto self = weak.lock()) self->stop_.store(true);
      });
}

void NRNewGifDecoder::decodeGifInThread() {
  const std::size_t n = frames_.size();
  if (n > 0) {
    std::vector<std::shared_ptr<const pf::gfx::Image>> kept;
    for (std::size_t i = 0; i < n && !stop_.load(); ++i) {
      if (auto image = getFrameAsImageAtIndex(i)) kept.push_back(std::move(image));
      if (n > kManyFrames && kept.size() >= kFramesOfLongGif) break;
    }
    if (!stop_.load() && !kept.empty()) {
      const int w = kept.front()->pixelWidth();
      const int h = kept.front()->pixelHeight();
      auto context = pf::gfx::BitmapContext::create(w, h);
      const std::int64_t frameBytes = std::int64_t(w) * h * 4;
      std::int64_t used = 0;
      const pf::gfx::Rect whole(0, 0, w, h);
      for (std::size_t i = 0; context && i < kept.size() && i < n; ++i) {
        if (stop_.load()) break;
        // The first picture passes whatever the budget. With 100 x 100 frames of 40,000 bytes and
        // a budget of 100,000, two are composed, as a third would need 120,000.
        if (used > 0 && used + frameBytes > byteBudget_) break;
        GifDataFrame& frame = frames_[i];
        const pf::gfx::Rect r = frame.area;
        std::shared_ptr<pf::gfx::Image> before;
        context->saveGState();
        if (frame.disposalMethod == 1 || frame.disposalMethod == 2) {
          context->clipToRect(r);
        } else if (frame.disposalMethod == 3) {
          // Taken before drawing, since disposal 3 must bring back the canvas as it was without
          // this frame.
          before = context->snapshot();
          context->clipToRect(r);
        }
        context->drawImage(*kept[i], whole);
        context->restoreGState();
        {
          std::lock_guard<std::mutex> lock(listMutex_);
          // Changed under the lock because animationDuration may read the delays from another
          // thread meanwhile.
          if (frame.delay <= 0) frame.delay = kDefaultDelay;
          composed_.push_back(context->snapshot());
        }
        used += frameBytes;
        // Disposal follows the snapshot, so it changes only what the next frame is drawn on.
        if (frame.disposalMethod == 2) {
          context->clearRect(r);
        } else if (frame.disposalMethod == 3 && before) {
          context->saveGState();
          context->clipToRect(r);
          // Cleared first, or this frame would show through where `before` is transparent.
          context->clearRect(r);
          context->drawImage(*before, whole);
          context->restoreGState();
        }
      }
    }
  }
  // Reached after a stop or a failed decode too, so that the delegate hears of the end in each
  // case.
  auto self = shared_from_this();
  pf::core::performOnMainThreadAndWait([self] { self->decodeGifThreadEnd(); });
}

std::vector<std::shared_ptr<const pf::gfx::Image>> NRNewGifDecoder::composedFrames() const {
  std::lock_guard<std::mutex> lock(listMutex_);
  return composed_;
}

double NRNewGifDecoder::animationDuration() const {
  std::lock_guard<std::mutex> lock(listMutex_);
  if (composed_.empty() || frames_.empty()) return composed_.size() * kDefaultDelay / 100.0;
  // Frames left out by the budget or the frame limit do not count. Three composed frames with
  // delays 10, 20 and 10 last 0.4 seconds.
  const std::size_t k = std::min(composed_.size(), frames_.size());
  double sum = 0;
  for (std::size_t i = 0; i < k; ++i) sum += frames_[i].delay;
  return sum / 100.0;
}

// Must not be called with listMutex_ held: both getters lock it, and it is not recursive.
void NRNewGifDecoder::handAnimation(pf::ui::ImageView& view) const {
  view.stopAnimating();
  view.setAnimationImages(composedFrames());
  view.setAnimationDuration(animationDuration());
  view.setAnimationRepeatCount(0);
  view.startAnimating();
}

void NRNewGifDecoder::decodeGifThreadEnd() {
  finished_ = true;
  busy_ = false;
  if (!composedFrames().empty() && !stop_.load()) {
    // Loops over a copy, so a change to views_ during the calls cannot invalidate the iteration.
    auto views = views_;
    for (const auto& view : views) handAnimation(*view);
  }
  if (auto d = delegate_.lock()) d->gifDecodingFinish(gifPath_);
}

// A view outside any superview gets no picture now but stays in the list for the end of the
// decode. Adding a view twice stores it twice, and each removal takes out one entry.
void NRNewGifDecoder::addRequestDecodeView(const std::shared_ptr<pf::ui::ImageView>& view) {
  if (!view) return;
  views_.push_back(view);
  if (finished_) {
    if (view->superview()) handAnimation(*view);
    return;
  }
  if (view->superview()) {
    std::lock_guard<std::mutex> lock(listMutex_);
    if (!composed_.empty()) view->setImage(composed_.front());
  }
}

void NRNewGifDecoder::removeRequestDecodeView(const std::shared_ptr<pf::ui::ImageView>& view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it != views_.end()) views_.erase(it);
  // Nothing sets stop_ back; the thread sees it before its next frame, and decodeGifThreadEnd then
  // starts no animation.
  if (views_.empty()) stop_.store(true);
}

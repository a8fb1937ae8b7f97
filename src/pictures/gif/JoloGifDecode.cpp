/*
 * Turns a GIF file into a list of full-screen pictures, each one drawn over what the earlier ones
 * left. loadGifBuffer reads the file, decodeFirstFrame can deliver one picture at once, and
 * startDecodeGifThread does the rest on a worker. gifState_ remembers the read position, so the
 * worker continues after the first picture instead of repeating it, and backbuffer_ carries the
 * canvas across.
 */
#include "pictures/JoloGifDecode.h"

#include <fstream>
#include <iterator>

#include "JoloGifState.h"
#include "pf/core/MainThread.h"
#include "pf/core/Thread.h"
#include "pf/gfx/Image.h"
#include "pf/ui/ImageView.h"
#include "pictures/JoloGifDecodeManager.h"

JoloGifDecode::JoloGifDecode() = default;

JoloGifDecode::~JoloGifDecode() {
  cancelled_ = true;
  if (gifState_) joloGifDestroy(gifState_);
}

void JoloGifDecode::loadGifBuffer(const std::string& url, bool neededBuffer) {
  constexpr std::string_view kScheme = "file://";
  if (url.rfind(kScheme, 0) != 0) return;
  url_ = url;
  std::ifstream in(url.substr(kScheme.size()), std::ios::binary);
  buffer_.clear();
  if (in) buffer_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  backbuffer_.clear();
  totalBytes_ = 0;
  if (gifState_) joloGifDestroy(gifState_);
  // The decoder state points into buffer_, so new file data needs a new state. An unreadable file
  // leaves buffer_ empty, and both decoding methods then do nothing.
  gifState_ = joloGifCreate();
  if (neededBuffer) frameList_.clear();
}

bool JoloGifDecode::composeImage() {
  const JoloGifState& s = *gifState_;
  const int w = s.screenWidth;
  // Starts from the canvas as the previous picture left it; backbuffer_ must already have the
  // screen's size.
  std::vector<std::uint32_t> picture = backbuffer_;
  const JoloGifPicture& p = s.picture;
  for (int y = 0; y < p.height; ++y) {
    const std::size_t row = std::size_t(p.top + y) * w + p.left;
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.palette[p.pixels[row + x]];
      // Colour 0 marks transparent pixels, so the canvas shows through there. Opaque black is
      // 0xFF000000 and is drawn.
      if (c != 0) picture[row + x] = c;
    }
  }
  // Disposal 2 clears this picture's rectangle for the next one, while the picture itself is still
  // shown whole.
  if (s.disposal == 2) {
    for (int y = 0; y < p.height; ++y) {
      const std::size_t row = std::size_t(p.top + y) * w + p.left;
      std::fill(backbuffer_.begin() + std::ptrdiff_t(row), backbuffer_.begin() + std::ptrdiff_t(row + p.width), 0u);
    }
  } else {
    backbuffer_ = picture;
  }
  auto image = pf::gfx::Image::create(w, s.screenHeight, std::move(picture), true);
  if (!image) return false;
  frameList_.push_back(std::move(image));
  return true;
}

void JoloGifDecode::decodeFirstFrame() {
  totalBytes_ = 0;
  if (!gifState_ || buffer_.empty()) return;
  if (joloGifDecode(gifState_, buffer_.data(), buffer_.size()) < 0) return;
  backbuffer_.assign(std::size_t(gifState_->screenWidth) * gifState_->screenHeight, 0u);
  if (composeImage()) totalBytes_ = 4LL * gifState_->screenWidth * gifState_->screenHeight;
}

void JoloGifDecode::startDecodeGifThread(EndCallback onEnd) {
  if (threadStarted_) return;
  threadStarted_ = true;
  // The captured self keeps the job alive until onEnd has returned on the main thread.
  pf::core::Thread::spawn("gif job", [self = shared_from_this(), onEnd] {
    self->decodeGif();
    pf::core::performOnMainThreadAndWait([self, onEnd] { onEnd(self); });
  });
}

void JoloGifDecode::decodeGif() {
  ended_ = false;
  if (gifState_ && !buffer_.empty()) {
    // Each decoded image is composed and counted before the budget is looked
    // at: the picture that reaches it is kept, and a first picture that
    // alone fills it is still followed by one more.
    // At the program's end the job stops after the picture in hand.
    while (!pf::core::Thread::stopRequested() && joloGifDecode(gifState_, buffer_.data(), buffer_.size()) >= 0) {
      if (backbuffer_.empty())
        backbuffer_.assign(std::size_t(gifState_->screenWidth) * gifState_->screenHeight, 0u);
      if (!composeImage()) break;
      totalBytes_ += 4LL * gifState_->screenWidth * gifState_->screenHeight;
      if (totalBytes_ >= JoloGifDecodeManager::kJobBytes) break;
    }
  }
  // From here on only the finished pictures are needed, so canvas, file data and decoder state are
  // released.
  backbuffer_.clear();
  backbuffer_.shrink_to_fit();
  buffer_.clear();
  buffer_.shrink_to_fit();
  if (gifState_) joloGifDestroy(gifState_);
  gifState_ = nullptr;
  ended_ = true;
}

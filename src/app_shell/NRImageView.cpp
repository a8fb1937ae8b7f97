/*
 * Loads a picture by URL through the images manager and shows it in place of a default image.
 * loadImageWithUrl() drops the previous request and starts a new one; a picture handed back at
 * once goes straight to handleRealImage(), a later answer gets there through loadImageFinished().
 * When extra processing is wanted, the picture is first rounded on a worker thread and then
 * returns to handleRealImage() on the main thread.
 */
#include "app_shell/NRImageView.h"

#include <algorithm>

#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Thread.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Rect;

std::shared_ptr<NRImageView> NRImageView::initWithFrame(const Rect& frame,
                                                        std::shared_ptr<const pf::gfx::Image> defaultImage,
                                                        int imageType, std::string imageContext) {
  auto view = std::make_shared<NRImageView>(frame, imageType, std::move(imageContext));
  view->setImage(std::move(defaultImage));
  return view;
}

NRImageView::NRImageView(const Rect& frame, int imageType, std::string imageContext)
    : pf::ui::ImageView(frame), imageType_(imageType), context_(std::move(imageContext)) {
  setContentMode(pf::ui::ContentMode::ScaleAspectFill);
  setClipsToBounds(true);
}

NRImageView::~NRImageView() {
  // The manager forgets this requester (its observer dies with the view).
  if (request_) {
    // A raw pointer identifies the requester because shared_from_this() cannot be used once
    // destruction has begun.
    if (auto m = manager()) m->cancelRequestTarget(static_cast<const void*>(this), request_);
  }
}

std::shared_ptr<NRImagesManagerV2> NRImageView::manager() const {
  return manager_ ? manager_ : NRImagesManagerV2::sharedInstance();
}

void NRImageView::cancelRequest() {
  if (!request_) return;
  auto self = std::static_pointer_cast<NRImageView>(shared_from_this());
  manager()->cancelRequestTarget(self, request_);
  request_.reset();
}

void NRImageView::loadImageWithUrl(const std::optional<std::string>& url, int size) {
  // Cancelled even when url is empty, so passing no URL stops a load in progress.
  cancelRequest();
  if (!url) return;
  auto self = std::static_pointer_cast<NRImageView>(shared_from_this());
  std::weak_ptr<NRImageView> weak = self;
  // The context is copied now so that the answer can be compared with whatever context_ holds when
  // it arrives.
  const std::string requestContext = context_;
  std::shared_ptr<pf::gfx::Image> image;
  request_ = manager()->getImage(
      &image, url, size, false, imageType_, self,
      [weak, requestContext](const pf::core::Notification& n) {
        if (auto view = weak.lock()) view->loadImageFinished(n, requestContext);
      });
  if (image) handleRealImage(image);
}

void NRImageView::loadImageFinished(const pf::core::Notification& n, const std::string& requestContext) {
  cancelRequest();
  auto response = n.object.objectAs<NRGetImageResponse>();
  // A non-zero ret counts as failure and leaves the present image in place.
  if (!response || response->ret() != 0) return;
  std::shared_ptr<const pf::gfx::Image> image = response->image();
  if (response->isGif() && response->gifPath()) {
    // If decoding the GIF file fails, the still image from the response is used.
    if (auto gif = NRImagesManagerV2::decodeGifFile(*response)) image = gif;
  }
  // A view reused for another record ignores the earlier record's answer.
  if (!image || requestContext != context_) return;
  handleRealImage(image);
}

void NRImageView::handleRealImage(std::shared_ptr<const pf::gfx::Image> image) {
  if (needExtraProcess_ && image) {
    // Cleared before the work starts: the rounded picture comes back through handleRealImage() and
    // must take the setImage() path, not be rounded again.
    needExtraProcess_ = false;
    extraProcessBeforeUseImage(std::move(image));
    return;
  }
  setImage(std::move(image));
  if (imageShown_) imageShown_(*this);
}

void NRImageView::extraProcessBeforeUseImage(std::shared_ptr<const pf::gfx::Image> image) {
  std::weak_ptr<NRImageView> weak = std::static_pointer_cast<NRImageView>(shared_from_this());
  pf::core::Thread::spawn("picture rounding", [weak, image = std::move(image)] {
    const pf::gfx::Size s = image->size();
    // Half the shorter side as radius: an 80 by 60 picture gets 30, which turns a square one into
    // a circle.
    std::shared_ptr<const pf::gfx::Image> rounded = roundCornerImage(*image, std::min(s.width, s.height) / 2);
    // Without a bitmap context the unrounded picture is shown instead.
    if (!rounded) rounded = image;
    pf::core::performOnMainThread([weak, rounded] {
      if (auto view = weak.lock()) view->handleRealImage(rounded);
    });
  });
}

std::shared_ptr<pf::gfx::Image> NRImageView::roundCornerImage(const pf::gfx::Image& image, double cornerRadius) {
  const pf::gfx::Size s = image.size();
  auto context = pf::gfx::BitmapContext::create(static_cast<int>(s.width), static_cast<int>(s.height));
  if (!context) return nullptr;
  const Rect area(0, 0, s.width, s.height);
  context->beginPath();
  context->addRoundedRect(area, cornerRadius);
  context->closePath();
  // The clip must be in place before drawing, or the corners would be painted too.
  context->clip();
  context->drawImage(image, area);
  return context->snapshot();
}

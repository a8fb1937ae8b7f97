/*
 * Shows a picture preview over a half-transparent black overlay, with fixed frames for landscape
 * and portrait. The preview content comes from a replaceable maker function, kept in a
 * mutex-guarded slot shared by the whole process, or from a plain aspect-fit image view if the
 * maker is unset or returns null. build() creates the overlay and preview for the current status
 * bar orientation, and a rotation runs applyOrientation() again.
 */
#include "app_shell/NRPicPreviewView.h"

#include <mutex>

#include "pf/gfx/Image.h"
#include "pf/ui/Application.h"
#include "pf/ui/ImageView.h"

using pf::gfx::Rect;

namespace {

std::mutex& makerMutex() {
  static std::mutex m;
  return m;
}
// Read or written only with makerMutex() held, as setPreviewMaker() and build() do.
NRPicPreviewView::PreviewMaker& makerSlot() {
  static NRPicPreviewView::PreviewMaker maker;
  return maker;
}

// Stands in for the editor's preview until the editor registers its own:
// the picture scaled to fit, aspect kept.
class PlainPreview : public NRPicPreviewContent {
 public:
  explicit PlainPreview(const Rect& frame) : view_(std::make_shared<pf::ui::ImageView>(frame)) {
    view_->setContentMode(pf::ui::ContentMode::ScaleAspectFit);
  }
  std::shared_ptr<pf::ui::View> view() const override { return view_; }
  void addImage(const std::shared_ptr<const pf::gfx::Image>& image) override { view_->setImage(image); }
  void setDelegate(std::weak_ptr<NRPreviewViewDelegate> delegate) override { delegate_ = std::move(delegate); }

 private:
  std::shared_ptr<pf::ui::ImageView> view_;
  std::weak_ptr<NRPreviewViewDelegate> delegate_;
};

}  // namespace

NRPicPreviewContent::~NRPicPreviewContent() = default;

NRPicPreviewView::PreviewMaker NRPicPreviewView::setPreviewMaker(PreviewMaker maker) {
  std::lock_guard<std::mutex> guard(makerMutex());
  // After the swap, maker holds the previous function, which is returned so that a caller can
  // restore it later.
  std::swap(makerSlot(), maker);
  return maker;
}

Rect NRPicPreviewView::overlayFrameForOrientation(int orientation) {
  return pf::ui::isLandscape(orientation) ? Rect(0, 0, 1024, 748) : Rect(0, 0, 768, 1004);
}

Rect NRPicPreviewView::previewFrameForOrientation(int orientation) {
  // The preview is 638 by 713 in both orientations; just its origin changes. In portrait it is
  // centred across: 65 + 638 + 65 = 768.
  return pf::ui::isLandscape(orientation) ? Rect(194, 10, 638, 713) : Rect(65, 134, 638, 713);
}

// The frame argument is ignored, since applyOrientation() sets the frame from the orientation.
std::shared_ptr<NRPicPreviewView> NRPicPreviewView::initWithFrame(const Rect&) {
  auto view = std::make_shared<NRPicPreviewView>();
  view->build();
  return view;
}

std::shared_ptr<NRPicPreviewView> NRPicPreviewView::initWithFrame(const Rect& frame,
                                                                  std::shared_ptr<const pf::gfx::Image> picture,
                                                                  std::weak_ptr<NRPreviewViewDelegate> delegate) {
  // preview_ is created in this call, so it must come before the picture and delegate are passed
  // on.
  auto view = initWithFrame(frame);
  view->picture_ = std::move(picture);
  view->delegate_ = std::move(delegate);
  view->preview_->addImage(view->picture_);
  view->preview_->setDelegate(view->delegate_);
  return view;
}

NRPicPreviewView::NRPicPreviewView() = default;
NRPicPreviewView::~NRPicPreviewView() = default;

void NRPicPreviewView::build() {
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  background_ = std::make_shared<pf::ui::View>(Rect());
  background_->setBackgroundColor(pf::gfx::Color::black());
  background_->setAlpha(0.5);
  addSubview(background_);

  // The maker is copied under the lock and called outside it, so a maker that itself calls
  // setPreviewMaker() does not deadlock.
  PreviewMaker maker;
  {
    std::lock_guard<std::mutex> guard(makerMutex());
    maker = makerSlot();
  }
  const Rect previewFrame = previewFrameForOrientation(orientation);
  if (maker) preview_ = maker(previewFrame);
  if (!preview_) preview_ = std::make_shared<PlainPreview>(previewFrame);
  // A content object may have no view; it then simply adds nothing to the overlay.
  if (auto v = preview_->view()) addSubview(v);
  applyOrientation(orientation);
}

void NRPicPreviewView::applyOrientation(int orientation) {
  const Rect overlay = overlayFrameForOrientation(orientation);
  setFrame(overlay);
  // The overlay rectangle starts at 0, 0, so the same value serves as this view's frame and as its
  // child's.
  background_->setFrame(overlay);
  if (auto v = preview_->view()) v->setFrame(previewFrameForOrientation(orientation));
}

void NRPicPreviewView::willRotateToInterfaceOrientation(int orientation) { applyOrientation(orientation); }

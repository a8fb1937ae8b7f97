/*
 * Shows one picture for confirmation: it scales the picture to a size limit, fits it into the
 * view, turns it in quarter steps and gives back the turned bitmap. A view is made through
 * initWithFrame, and addImage must supply a picture before rotateImage or getImage has anything to
 * work on. Those three methods share shown_ and orientation_. Edit type 9 is a framed variant
 * confirmed by a tap, while the others show a delete button and a toolbar. Choices leave through
 * the delegate.
 */
#include "compose/NRPreviewView.h"

#include <algorithm>
#include <cmath>

#include "ComposeSupport.h"
#include "app_shell/NRPicPreviewView.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "protocol/NRHelper.h"

using pf::gfx::Rect;

namespace {

constexpr double kBarX = 144;
constexpr double kBarY = 673;
constexpr double kBarWidth = 352;
constexpr double kBarHeight = 40;
constexpr double kFrameInset = 16;

// The preview as the app shell's picture overlay sees it.
class PicPreviewContent : public NRPicPreviewContent {
 public:
  explicit PicPreviewContent(std::shared_ptr<NRPreviewView> v) : view_(std::move(v)) {}
  std::shared_ptr<pf::ui::View> view() const override { return view_; }
  void addImage(const std::shared_ptr<const pf::gfx::Image>& image) override { view_->addImage(image); }
  void setDelegate(std::weak_ptr<NRPreviewViewDelegate> d) override { view_->setDelegate(std::move(d)); }

 private:
  std::shared_ptr<NRPreviewView> view_;
};

pf::gfx::Point topLeft(const Rect& r) { return r.origin; }

}  // namespace

void NRPreviewView::registerWithPicPreview() {
  // The shell holds a factory and sees the result only as NRPicPreviewContent. Each call makes a
  // new preview through the overload without an edit type.
  NRPicPreviewView::setPreviewMaker([](const Rect& frame) -> std::shared_ptr<NRPicPreviewContent> {
    return std::make_shared<PicPreviewContent>(NRPreviewView::initWithFrame(frame));
  });
}

double NRPreviewView::longestSideForModel(const std::string& model) {
  // Searching backwards from position 0 can match only at the start, so "iPad3,1" gives 2048 while
  // "iPad2,1" and "iPad13,4" give 1024.
  return model.rfind("iPad3", 0) == 0 ? 2048 : 1024;
}

std::shared_ptr<NRPreviewView> NRPreviewView::initWithFrame(const Rect& frame) {
  // Construction takes two steps because build calls shared_from_this, which works only once a
  // shared_ptr owns the view.
  auto v = std::make_shared<NRPreviewView>(frame);
  v->build(false);
  return v;
}

std::shared_ptr<NRPreviewView> NRPreviewView::initWithFrame(const Rect& frame, std::int32_t editType) {
  auto v = std::make_shared<NRPreviewView>(frame);
  // Must be set before build, which reads it to choose the toolbar's initialiser.
  v->editType_ = editType;
  v->build(editType == 9);
  return v;
}

NRPreviewView::NRPreviewView(const Rect& frame) : pf::ui::View(frame) {}
NRPreviewView::~NRPreviewView() = default;

void NRPreviewView::build(bool share) {
  imageView_ = std::make_shared<pf::ui::ImageView>();
  // The handler is stored in a button this view owns, so a strong pointer there would form a cycle
  // and keep the view alive.
  std::weak_ptr<NRPreviewView> weak = std::static_pointer_cast<NRPreviewView>(shared_from_this());
  cancelButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  cancelButton_->setFrame(Rect(0, 0, 50, 50));
  cancelButton_->setImage(compose::image("delete.png"), pf::ui::kControlStateNormal);
  cancelButton_->setShowsTouchWhenHighlighted(true);
  cancelButton_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto s = weak.lock()) s->cancelButtonClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  const Rect barFrame(kBarX, kBarY, kBarWidth, kBarHeight);
  toolbar_ = editType_ != 0 || share ? NRPreviewToolBar::initWithFrame(barFrame, editType_) : NRPreviewToolBar::initWithFrame(barFrame);
  toolbar_->setDelegate(std::static_pointer_cast<NRPreviewToolBarDelegate>(std::static_pointer_cast<NRPreviewView>(shared_from_this())));
  if (share) {
    bgImageView_ = std::make_shared<pf::ui::ImageView>(compose::stretchable("pelto_write_img_vphoto_yulan.png", 50, 50));
    bgImageView_->setFrame(Rect(0, 0, bounds().size.width, bounds().size.height));
    bgImageView_->setBackgroundColor(pf::gfx::Color::clear());
    addSubview(bgImageView_);
    bgImageView_->addSubview(imageView_);
    return;  // no delete button and no bar: a tap confirms
  }
  addSubview(imageView_);
  addSubview(cancelButton_);
  addSubview(toolbar_);
}

void NRPreviewView::addImage(const std::shared_ptr<const pf::gfx::Image>& image) {
  if (!image) return;
  const double limit = longestSideForModel(NRHelper::getSystemInfo());
  double w = image->size().width;
  double h = image->size().height;
  // Only the longer side is held to the limit and the other follows in proportion: 4000 x 3000
  // with a limit of 1024 becomes 1024 x 768. Smaller pictures keep their size here.
  if (w > h && w > limit) {
    h = h * limit / w;
    w = limit;
  } else if (w <= h && h > limit) {
    w = w * limit / h;
    h = limit;
  }
  scaledSize_ = {w, h};
  // Rounding can reach zero for a very thin picture: 5000 x 1 scales to 1024 x 0.2, so each side
  // is held to at least one pixel.
  auto ctx = pf::gfx::BitmapContext::create(std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h))));
  ctx->drawImage(*image, Rect(0, 0, ctx->width(), ctx->height()));
  shown_ = ctx->snapshot();

  const double W = bounds().size.width;
  // From here on e and f are the size on screen only; the bitmap in shown_ keeps its own size. A
  // picture whose longer side is below kMinSide is enlarged until that side reaches it.
  double e = w, f = h;
  if (e > f) {
    if (e > W) {
      f = f * W / e;
      e = W;
    } else if (e < kMinSide) {
      f = f * kMinSide / e;
      e = kMinSide;
    }
  } else if (f > W) {
    if (editType_ == 9) {
      // The framed share preview keeps the picture's proportions inside the view.
      const double k = std::min((W - 2 * kFrameInset) / e, (bounds().size.height - 2 * kFrameInset) / f);
      e *= k;
      f *= k;
    } else {
      e = e * W / f;
      f = W;
    }
  } else if (f < kMinSide) {
    e = e * kMinSide / f;
    f = kMinSide;
  }
  // Without a frame the picture is centred in a square as wide as the view, at its top: a 640 x
  // 960 view puts the centre at (320, 320).
  double P = W, Q = W;
  if (bgImageView_) {
    // Centred across the view, since the kept proportions can leave it narrower.
    const double bgWidth = e + 2 * kFrameInset;
    bgImageView_->setFrame(Rect(std::max(0.0, (W - bgWidth) / 2), 0, bgWidth, f + 2 * kFrameInset));
    P = bgImageView_->frame().size.width;
    Q = bgImageView_->frame().size.height;
  }
  // orientation_ is not reset, so a new picture appears with the turn already chosen.
  imageView_->setTransform(pf::gfx::AffineTransform::rotation(orientation_ * M_PI / 2));
  imageView_->setBounds(Rect(0, 0, e, f));
  imageView_->setCenter({(P - e) / 2 + e / 2, (Q - f) / 2 + f / 2});
  imageView_->setImage(shown_);
  // Comes last because the image view's frame depends on the transform, bounds and centre set
  // above.
  cancelButton_->setCenter(topLeft(imageView_->frame()));
}

std::shared_ptr<pf::gfx::Image> NRPreviewView::getImage() const {
  if (!shown_) return nullptr;
  const int w = shown_->pixelWidth();
  const int h = shown_->pixelHeight();
  const bool quarter = orientation_ % 2 == 1;
  // An odd number of quarter turns swaps the sides: 1024 x 768 needs a 768 x 1024 canvas. Moving
  // the origin to the canvas centre before rotating, then drawing around that origin, keeps the
  // picture inside it.
  auto ctx = pf::gfx::BitmapContext::create(quarter ? h : w, quarter ? w : h);
  ctx->translate(ctx->width() / 2.0, ctx->height() / 2.0);
  ctx->rotate(orientation_ * M_PI / 2);
  ctx->drawImage(*shown_, Rect(-w / 2.0, -h / 2.0, w, h));
  return ctx->snapshot();
}

void NRPreviewView::rotateImage(int direction) {
  if (!shown_ || (direction != 0 && direction != 1)) return;
  // Adding 3 modulo 4 steps back one quarter without going negative, so 0 becomes 3. The bitmap
  // stays untouched; getImage applies the turn when asked.
  orientation_ = direction == 1 ? (orientation_ + 1) % 4 : (orientation_ + 3) % 4;
  auto image = imageView_;
  auto cancel = cancelButton_;
  const std::int32_t turns = orientation_;
  pf::ui::View::animateWithDuration(0.5, [image, cancel, turns] {
    image->setTransform(pf::gfx::AffineTransform::rotation(turns * M_PI / 2));
    cancel->setCenter(image->frame().origin);
  });
}

void NRPreviewView::okButtonClicked() {
  if (auto d = delegate()) d->previewButtonOkClicked();
}

void NRPreviewView::cancelButtonClicked() {
  if (auto d = delegate()) d->previewButtonCancelClicked();
}

void NRPreviewView::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  // With edit type 9 the end of a touch counts as OK, and the base class does not see it.
  if (editType_ == 9) {
    okButtonClicked();
    return;
  }
  pf::ui::View::touchesEnded(touches, event);
}

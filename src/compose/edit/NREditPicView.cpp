/*
 * Shows the small preview of the picture that goes with a post, with a button over it and, for
 * some types, a second one to take the picture away. build fixes frames and background by the type
 * given at creation, and setImageToImageView draws a scaled and cut copy of the picture into them.
 * Both buttons report to the delegate through weak pointers, and their handlers do nothing for
 * type 10.
 */
#include "compose/NREditPicView.h"

#include <cmath>

#include "ComposeSupport.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"

using pf::gfx::Rect;

std::shared_ptr<NREditPicView> NREditPicView::initWithFrame(const Rect& frame, std::int32_t editType) {
  auto view = std::make_shared<NREditPicView>(frame);
  view->editType_ = editType;
  view->build();
  return view;
}

NREditPicView::NREditPicView(const Rect& frame) : pf::ui::View(frame) {}
NREditPicView::~NREditPicView() = default;

void NREditPicView::build() {
  const bool share = editType_ == 9;
  const Rect image = share ? Rect(8, 8, 94, 101) : Rect(11, 13, 94, 71);
  background_ = std::make_shared<pf::ui::ImageView>(share ? Rect(0, 0, 110, 117)
                                                          : Rect(5, 5, bounds().size.width, bounds().size.height));
  background_->setImage(compose::image(share ? "pelto_timeline_img_share.png" : "previewPic_bg.png"));
  addSubview(background_);
  imageView_ = std::make_shared<pf::ui::ImageView>(image);
  addSubview(imageView_);

  // The button keeps its handler, and this view keeps the button: a strong pointer in the handler
  // would keep the view alive for good.
  std::weak_ptr<NREditPicView> weak = std::static_pointer_cast<NREditPicView>(shared_from_this());
  imageButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  imageButton_->setFrame(image);
  imageButton_->setShowsTouchWhenHighlighted(true);
  imageButton_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto s = weak.lock()) s->imageButtonClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(imageButton_);
  if (!share && editType_ != 10) {
    cancelButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
    // Centres the 44 by 44 button on the picture's top left corner: with the corner at (11, 13)
    // its frame starts at (-11, -9).
    cancelButton_->setFrame(Rect(image.origin.x - 22, image.origin.y - 22, 44, 44));
    cancelButton_->setImage(compose::image("delete.png"), pf::ui::kControlStateNormal);
    cancelButton_->setShowsTouchWhenHighlighted(true);
    cancelButton_->addTarget(
        weak,
        [weak](pf::ui::Control&, const pf::ui::Event*) {
          if (auto s = weak.lock()) s->buttonClicked();
        },
        pf::ui::kControlEventTouchUpInside);
    addSubview(cancelButton_);
  }
  relayoutViewsWithType(editType_);
}

// Returns the part of the scaled picture to show, and its scaled size through scaled if that isn't
// null. A wide picture is scaled to the box's height, others to its width. In a 94 by 71 box, 200
// by 100 becomes 142 by 71 and is cut from x 24; 100 by 200 becomes 94 by 188 and is cut from y
// 58.5. The picture's sides must not be zero, as they are divisors.
Rect NREditPicView::thumbnailCut(pf::gfx::Size view, pf::gfx::Size picture, std::int32_t editType,
                                 pf::gfx::Size* scaled) {
  const double a = view.width, b = view.height, c = picture.width, d = picture.height;
  pf::gfx::Size s = c > d ? pf::gfx::Size{c * b / d, b} : pf::gfx::Size{a, d * a / c};
  if (scaled) *scaled = s;
  if (d > c) return {0, (s.height - b) / 2, a, b};
  if (editType == 9) return {(s.width - a) / 2, 0, a, b};
  return {(s.width - a) / 2, (s.height - b) / 2, a, b};
}

void NREditPicView::setImageToImageView(const std::shared_ptr<const pf::gfx::Image>& image) {
  if (!image) return;
  const pf::gfx::Size pic = image->size();
  // Keeps zero sizes away from the divisions in thumbnailCut; the preview then stays as it was.
  if (pic.width <= 0 || pic.height <= 0) return;
  const pf::gfx::Size box = imageView_->frame().size;
  pf::gfx::Size scaled;
  const Rect cut = thumbnailCut(box, pic, editType_, &scaled);
  auto context = pf::gfx::BitmapContext::create(int(std::lround(box.width)), int(std::lround(box.height)));
  if (!context) return;
  // The cut is made by shifting the whole scaled picture left and up by the cut's origin, so that
  // what falls outside the context is lost.
  context->drawImage(*image, Rect(-cut.origin.x, -cut.origin.y, scaled.width, scaled.height));
  imageView_->setImage(context->snapshot());
}

void NREditPicView::relayoutViewsWithType(std::int32_t type) {
  editType_ = type;
  // The button exists only if build ran for a type other than 9 and 10. A later change of type can
  // hide or show it but doesn't create it, nor does it move the other parts.
  if (cancelButton_) cancelButton_->setHidden(type == 9 || type == 10);
}

void NREditPicView::imageButtonClicked() {
  if (editType_ == 10) return;
  if (auto d = delegate_.lock()) d->picViewImageButtonClicked();
}

void NREditPicView::buttonClicked() {
  if (editType_ == 10) return;
  if (auto d = delegate_.lock()) d->picViewCancelButtonClicked();
}

/*
 * Shows a quoted message as a small head picture beside a label of at most two lines, over a
 * stretched background. It only builds the empty parts; NREditView fills in the text and the
 * picture later.
 */
#include "compose/NREditOriginalTextView.h"

#include "ComposeSupport.h"
#include "pf/gfx/Font.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"

using pf::gfx::Rect;

std::shared_ptr<NREditOriginalTextView> NREditOriginalTextView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NREditOriginalTextView>(frame);
  view->build();
  return view;
}

NREditOriginalTextView::NREditOriginalTextView(const Rect& frame) : pf::ui::View(frame) {}
NREditOriginalTextView::~NREditOriginalTextView() = default;

void NREditOriginalTextView::build() {
  // The background's height comes from the picture itself, not from the frame, so only its width
  // is stretched to the view.
  const auto bg = compose::imageSize("original_background.png");
  background_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, bounds().size.width, bg.height));
  background_->setImage(compose::stretchable("original_background.png", 8, 0));
  addSubview(background_);
  head_ = std::make_shared<pf::ui::ImageView>(Rect(20, 10, 50, 50));
  head_->layer()->setCornerRadius(5);
  // The rounded corners show on the picture only because the view clips to its layer.
  head_->setClipsToBounds(true);
  addSubview(head_);
  originalText_ = std::make_shared<pf::ui::Label>(Rect(86, 3, 590, 58));
  originalText_->setTextColor(compose::rgb(0x626262));
  originalText_->setFont(pf::gfx::Font::systemFont(16));
  originalText_->setNumberOfLines(2);
  originalText_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(originalText_);
}

/*
 * Lays out the text part of the editor: a background, the text view, and a line above it with a
 * fixed label that shows for type 9 alone. NREditView creates it through initWithFrame and
 * switches it with setEditType, which stores the type that layoutSubviews then reads. Changes
 * typed by the user come in through textViewDidChange and go on to the delegate, which is held
 * weakly.
 */
#include "compose/NREditContentView.h"

#include "ComposeSupport.h"
#include "pf/gfx/Font.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

// build hands the view to the text view through shared_from_this, which works only once a
// shared_ptr owns the object, so it can't run in the constructor.
std::shared_ptr<NREditContentView> NREditContentView::initWithFrame(const Rect& frame, std::int32_t editType) {
  auto view = std::make_shared<NREditContentView>(frame);
  view->editType_ = editType;
  view->build();
  return view;
}

NREditContentView::NREditContentView(const Rect& frame) : pf::ui::View(frame) {}
NREditContentView::~NREditContentView() = default;

void NREditContentView::build() {
  background_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, bounds().size.width, bounds().size.height));
  background_->setImage(compose::stretchable("content_bg.png", 5, 0));
  addSubview(background_);
  textView_ = std::make_shared<pf::ui::TextView>(Rect(0, 0, 0, 0));
  textView_->setTextColor(compose::rgb(0x333333));
  textView_->setFont(pf::gfx::Font::systemFont(22));
  textView_->setBackgroundColor(pf::gfx::Color::clear());
  textView_->setTextDelegate(std::static_pointer_cast<NREditContentView>(shared_from_this()));
  addSubview(textView_);
  shareContentLable_ = std::make_shared<pf::ui::Label>(Rect(0, 0, bounds().size.width - 30, 22));
  shareContentLable_->setFont(pf::gfx::Font::systemFont(17));
  shareContentLable_->setTextColor(compose::rgb(0x717171));
  shareContentLable_->setBackgroundColor(pf::gfx::Color::clear());
  bgLableView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 0, 0));
  bgLableView_->setImage(compose::stretchable("pelto_write_line.png", 5, 0));
  bgLableView_->addSubview(shareContentLable_);
  addSubview(bgLableView_);
  // The text view and the label line were made with empty frames; this call gives them their first
  // real ones.
  setEditType(editType_);
}

void NREditContentView::setEditType(std::int32_t type) {
  editType_ = type;
  bgLableView_->setHidden(type != 9);
  setNeedsLayout();
  layoutSubviews();
}

void NREditContentView::textViewDidChange(pf::ui::TextView& textView) {
  if (auto d = delegate_.lock()) d->textViewDidChangeForContent(textView);
}

// For type 9 the label line takes y 5 to 35 and the text starts right below it: a height of 206
// leaves 171 for the text. Other types give the text the whole height less 5 at each end, here
// 196.
void NREditContentView::layoutSubviews() {
  const double w = bounds().size.width, h = bounds().size.height;
  background_->setFrame(Rect(0, 0, w, h));
  if (editType_ == 9) {
    bgLableView_->setFrame(Rect(15, 5, w - 30, 30));
    textView_->setFrame(Rect(15, 35, w - 30, h - 35));
  } else {
    textView_->setFrame(Rect(15, 5, w - 30, h - 10));
  }
}

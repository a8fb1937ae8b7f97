#include "app_shell/NRUnReadView.h"

#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

namespace {

// Characters, not bytes: the texts are digits, '+' or "new", but count
// UTF-8 lead bytes so that any text measures by what it shows.
std::size_t characterCount(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

std::shared_ptr<NRUnReadView> NRUnReadView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRUnReadView>(frame);
  view->build();
  return view;
}

NRUnReadView::NRUnReadView(const Rect& frame) : pf::ui::View(frame) {}
NRUnReadView::~NRUnReadView() = default;

void NRUnReadView::build() {
  const Rect area(0, 0, frame().size.width, frame().size.height);
  bubble_ = std::make_shared<pf::ui::ImageView>(area);
  bubble_->setImage(pf::gfx::imageNamed(kBubbleImageName));
  addSubview(bubble_);

  unReadNum_ = std::make_shared<pf::ui::Label>(area);
  unReadNum_->setBackgroundColor(pf::gfx::Color::clear());
  unReadNum_->setTextColor(pf::gfx::Color::white());
  unReadNum_->setFont(pf::gfx::Font::boldSystemFont(12));
  unReadNum_->setTextAlignment(pf::gfx::TextAlignment::Center);
  addSubview(unReadNum_);
  width_ = kDefaultRightEdge;
}

double NRUnReadView::bubbleWidthForText(const std::string& text) {
  switch (characterCount(text)) {
    case 0:
    case 1:
      return 25;
    case 2:
      return 32;
    default:
      return 37;
  }
}

void NRUnReadView::setUnRead(const std::string& text) {
  const double w = bubbleWidthForText(text);
  const Rect bubbleFrame(width_ - w, 0, w, frame().size.height);
  bubble_->setFrame(bubbleFrame);
  if (auto image = pf::gfx::imageNamed(kBubbleImageName)) bubble_->setImage(image->stretchableImage(12, 10));
  unReadNum_->setText(text);
  unReadNum_->setFrame(bubbleFrame.offsetBy(0, -1));
}

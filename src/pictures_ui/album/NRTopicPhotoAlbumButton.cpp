/*
 * Lays out a topic row: icon at the left, title after it, count label at the right. The two rect
 * overrides place icon and title, with the title starting from the icon's right edge. Buttons must
 * come from create, so that setUp makes the count label that setShowNumLable needs.
 */
#include "pictures_ui/NRTopicPhotoAlbumButton.h"

#include "foundation/NRUtils.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

std::shared_ptr<NRTopicPhotoAlbumButton> NRTopicPhotoAlbumButton::create() {
  auto button = std::make_shared<NRTopicPhotoAlbumButton>();
  button->setUp();
  return button;
}

NRTopicPhotoAlbumButton::NRTopicPhotoAlbumButton() : pf::ui::Button(Rect(0, 0, kWidth, kHeight)) {}

NRTopicPhotoAlbumButton::~NRTopicPhotoAlbumButton() = default;

void NRTopicPhotoAlbumButton::setUp() {
  const Rect title = titleRectForContentRect(contentRectForBounds(bounds()));
  numLable_ = std::make_shared<pf::ui::Label>(Rect(frame().width() - kNumberRoom, title.minY(), 40, 18));
  numLable_->setBackgroundColor(std::nullopt);
  numLable_->setTextColor(NRUtils::colorWithRGB(0x5b5b5b));
  numLable_->setTextAlignment(pf::gfx::TextAlignment::Right);
  numLable_->setFont(pf::gfx::Font::systemFont(15));
  addSubview(numLable_);
  setAdjustsImageWhenHighlighted(false);
  // The titles: light on the panel's dark ground, cut at the end.
  titleLabel()->setFont(pf::gfx::Font::systemFont(16));
  titleLabel()->setLineBreakMode(pf::gfx::LineBreakMode::TruncateTail);
  titleLabel()->setTextAlignment(pf::gfx::TextAlignment::Left);
  setTitleColor(NRUtils::colorWithRGB(0xd8d8d8), pf::ui::kControlStateNormal);
}

Rect NRTopicPhotoAlbumButton::imageRectForContentRect(const Rect& contentRect) const {
  auto image = imageForState(pf::ui::kControlStateNormal);
  // Without an icon the rect has no width, so the title starts at x 5.
  if (!image) return Rect(0, contentRect.midY(), 0, 0);
  const auto size = image->size();
  return Rect(0, contentRect.minY() + (contentRect.height() - size.height) / 2, size.width, size.height);
}

Rect NRTopicPhotoAlbumButton::titleRectForContentRect(const Rect& contentRect) const {
  // Just the right edge is used, and it equals the icon's width whatever rect is passed. With a 20
  // wide icon the title starts at 25 and ends kNumberRoom short of the content's width.
  const double m = imageRectForContentRect(frame()).maxX();
  return Rect(m + 5, (contentRect.height() - 17) / 2, contentRect.width() - m - 5 - kNumberRoom, 19);
}

void NRTopicPhotoAlbumButton::setShowNumLable(bool show) {
  showNumLable_ = show;
  numLable_->setHidden(!show);
}

/*
 * Lays out a message as text with an optional thumbnail to its right, and sizes itself to fit
 * them. The factory constructs the view with a zero frame and then calls setSubViews once. That
 * method adds views without removing earlier ones, so another record calls for a new view.
 */
#include "map_ui/NRMapSimpleTweetView.h"

#include <cmath>
#include <cstdio>

#include "app_shell/NRImageView.h"
#include "foundation/MessageRecords.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

std::shared_ptr<NRMapSimpleTweetView> NRMapSimpleTweetView::initWithMsgRecord(std::shared_ptr<NRDataMsgRecord> record) {
  auto view = std::make_shared<NRMapSimpleTweetView>(std::move(record));
  view->setSubViews();
  return view;
}

NRMapSimpleTweetView::NRMapSimpleTweetView(std::shared_ptr<NRDataMsgRecord> record)
    : pf::ui::View(Rect(0, 0, 0, 0)), msgRecord_(std::move(record)) {}

NRMapSimpleTweetView::~NRMapSimpleTweetView() = default;

void NRMapSimpleTweetView::setSubViews() {
  auto font = pf::gfx::Font::systemFont(kFontSize);
  const std::string text = msgRecord_ && msgRecord_->content() ? *msgRecord_->content() : std::string();
  // Stays all zero when there is no text. The thumbnail then starts at x 8, whereas text 100 wide
  // ends at 108 and pushes it to 116.
  Rect textRect(0, 0, 0, 0);
  if (!text.empty()) {
    const auto size = pf::gfx::sizeWithFont(text, *font, {kMaxTextWidth, kMaxTextHeight}, pf::gfx::LineBreakMode::CharacterWrap);
    // Fractional text sizes are rounded up, since a label even slightly narrower than its text
    // could cut it off.
    textView_ = std::make_shared<pf::ui::Label>(Rect(8, 8, std::ceil(size.width), std::ceil(size.height)));
    textView_->setFont(font);
    textView_->setText(text);
    textView_->setTextColor(pf::gfx::Color::rgb255(67, 57, 67));
    textView_->setNumberOfLines(2);
    textView_->setLineBreakMode(pf::gfx::LineBreakMode::TruncateTail);
    textView_->setBackgroundColor(std::nullopt);
    addSubview(textView_);
    textRect = textView_->frame();
  }
  Rect outer = textRect;
  if (msgRecord_ && msgRecord_->hasPicture()) {
    auto frameImage = pf::gfx::imageNamed("pelto_around_msg_thumbnail_bg");
    thumbnailBgView_ = std::make_shared<pf::ui::ImageView>(frameImage);
    const auto natural = frameImage ? frameImage->size() : pf::gfx::Size{64, 64};
    thumbnailBgView_->setFrame(Rect(textRect.maxX() + 8, 8, natural.width, natural.height));
    char context[32];
    // A 64-bit number takes at most 20 characters with its sign, so it fits the buffer with the
    // terminator.
    std::snprintf(context, sizeof context, "%lld", static_cast<long long>(msgRecord_->msgId()));
    // The picture is inset by 2 on each side of its frame image: a 64 x 64 frame leaves 60 x 60.
    thumbnailView_ = NRImageView::initWithFrame(Rect(2, 2, natural.width - 4, natural.height - 4), nullptr, 4, context);
    thumbnailBgView_->addSubview(thumbnailView_);
    addSubview(thumbnailBgView_);
    thumbnailView_->loadImageWithUrl(msgRecord_->imageUrl(), 120);
    // The thumbnail lies furthest right, so it now decides the outer size instead of the text.
    outer = thumbnailBgView_->frame();
  }
  // Without text or picture the view collapses to nothing; the padding alone would make it 8 x 8.
  // With text 100 wide and a 64 x 64 thumbnail, the result is 188 x 80.
  const bool empty = outer.size.width <= 0 && outer.size.height <= 0;
  setFrame(empty ? Rect(0, 0, 0, 0) : Rect(0, 0, outer.maxX() + 8, outer.maxY() + 8));
  setBackgroundColor(std::nullopt);
  setOpaque(false);
}

/*
 * Draws one channel button of the hall, in two kinds: client-defined ones with named icons and
 * server-defined ones whose icons are fetched by URL. A cell is made through the initWithFrame of
 * its kind, since the constructor creates no subviews, and is then filled by setChannelData. An
 * icon the images manager can hand over at once is shown directly; otherwise the request is kept
 * in imageRequest_ and imageDownLoadFinish sets the icon later. That one field also limits a cell
 * to a single request at a time.
 */
#include "discovery_ui/NRHallChannelCell.h"

#include "discovery_ui/NRChannelInfo.h"
#include "discovery_ui/NRFakeChannel.h"
#include "discovery_ui/NRHallCustomCell.h"
#include "discovery_ui/NRHallDefaultCell.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRContextNumber.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Random.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {
Color rgb(int r, int g, int b) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1); }
}  // namespace

NRHallChannelCell::NRHallChannelCell(const Rect& frame) : pf::ui::View(frame) {}

// The button is added first and lies under both image views, which therefore refuse touches so
// that taps reach it. The background stays hidden until a server-defined cell shows it.
void NRHallChannelCell::build() {
  button_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  button_->setFrame(Rect(0, 0, 64, 67));
  addSubview(button_);
  bkgImage_ = pf::gfx::imageNamed(kBackgroundImage);
  bkgImageView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 64, 67));
  bkgImageView_->setImage(bkgImage_);
  bkgImageView_->setHidden(true);
  bkgImageView_->setUserInteractionEnabled(false);
  addSubview(bkgImageView_);
  iconImageView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 64, 67));
  iconImageView_->setUserInteractionEnabled(false);
  addSubview(iconImageView_);
}

// The images manager is given this cell as a raw pointer, so a pending request has to be withdrawn
// before the cell is gone.
NRHallChannelCell::~NRHallChannelCell() { cancelImageRequest(); }

void NRHallChannelCell::setTitle(const std::string& title) {
  if (!titleLable_) {
    titleLable_ = std::make_shared<pf::ui::Label>(Rect(0, 74, frame().size.width, 16));
    titleLable_->setTextAlignment(pf::gfx::TextAlignment::Center);
    titleLable_->setFont(pf::gfx::Font::systemFont(14));
    titleLable_->setBackgroundColor(Color::clear());
    titleLable_->setTextColor(rgb(113, 114, 116));
    addSubview(titleLable_);
  }
  titleLable_->setText(title);
}

void NRHallChannelCell::setIconImage(std::shared_ptr<pf::gfx::Image> image) {
  // Copied before the parameter is moved from; in the other order image_ would end up null.
  image_ = image;
  iconImageView_->setImage(std::move(image));
}

void NRHallChannelCell::setBkgImage(std::shared_ptr<pf::gfx::Image> image) {
  bkgImage_ = image;
  bkgImageView_->setImage(std::move(image));
}

void NRHallChannelCell::setSelect(bool selected) {
  // Recorded even without a label, because NRHallDefaultCell::setChannelData chooses its icon by
  // it.
  isSelected_ = selected;
  if (!titleLable_) return;
  titleLable_->setTextColor(selected ? rgb(31, 31, 31) : rgb(113, 114, 116));
  titleLable_->setFont(selected ? pf::gfx::Font::boldSystemFont(14) : pf::gfx::Font::systemFont(14));
}

void NRHallChannelCell::setTarget(std::weak_ptr<const void> owner, pf::ui::Control::Action action) {
  button_->addTarget(std::move(owner), std::move(action), pf::ui::kControlEventTouchUpInside);
}

void NRHallChannelCell::cancelImageRequest() {
  if (!imageRequest_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), imageRequest_);
  imageRequest_.reset();
}

void NRHallChannelCell::freshImage(const std::optional<std::string>& url) {
  // While a request is pending a second URL is dropped, not queued. channelData_ must already hold
  // a server-defined channel.
  if (imageRequest_ || !channelData_ || !channelData_->customChannel() || !url || url->empty()) return;
  std::weak_ptr<NRHallChannelCell> weak = std::static_pointer_cast<NRHallChannelCell>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  auto request = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, kIconSize, false, kIconImageType, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto cell = weak.lock()) cell->imageDownLoadFinish(n);
      },
      {}, NRContextNumber::make(0));
  // A filled image means there is nothing to wait for, so the request is not stored and the cell
  // stays free for another freshImage.
  if (image) {
    setIconImage(image);
  } else {
    imageRequest_ = request;
  }
}

void NRHallChannelCell::imageDownLoadFinish(const pf::core::Notification& n) {
  // Clearing the request first, on failure too, lets a later freshImage ask again. A failed answer
  // leaves the present icon as it is.
  cancelImageRequest();
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0 || !response->image()) return;
  setIconImage(response->image());
}

// ---- Client-defined channels ------------------------------------------------------

std::shared_ptr<NRHallDefaultCell> NRHallDefaultCell::initWithFrame(const Rect& frame) {
  auto cell = std::make_shared<NRHallDefaultCell>(frame);
  cell->build();
  cell->adjustUIElement();
  return cell;
}

void NRHallDefaultCell::setChannelData(const std::shared_ptr<NRChannelInfo>& info) {
  // Data of the other kind leaves the cell unchanged, whereas null is stored and disables the
  // button while the old title and icon stay.
  if (info && info->type() != NRChannelInfo::kTypeDefault) return;
  channelData_ = info;
  const auto fake = info ? info->defaultChannel() : nullptr;
  if (fake) {
    setTitle(fake->title());
    setIconImage(pf::gfx::imageNamed(isSelected_ ? fake->selectIcon() : fake->icon()));
  }
  button_->setEnabled(fake != nullptr);
}

// ---- Server-defined channels ------------------------------------------------------

std::shared_ptr<NRHallCustomCell> NRHallCustomCell::initWithFrame(const Rect& frame) {
  auto cell = std::make_shared<NRHallCustomCell>(frame);
  cell->build();
  cell->adjustUIElement();
  cell->bkgImageView_->setHidden(false);
  // Replaces the frame adjustUIElement has just set: 7 + 50 + 7 fills the width of 64, so the icon
  // is centred across.
  cell->iconImageView_->setFrame(Rect(7, 4, 50, 50));
  return cell;
}

void NRHallCustomCell::adjustUIElement() { iconImageView_->setFrame(Rect(6, 4, 48, 48)); }

void NRHallCustomCell::setChannelData(const std::shared_ptr<NRChannelInfo>& info) {
  if (info && info->type() != NRChannelInfo::kTypeCustom) return;
  // Must be set before freshImage is called, which reads the channel from it and otherwise returns
  // at once.
  channelData_ = info;
  const auto channel = info ? info->customChannel() : nullptr;
  if (!channel) {
    button_->setEnabled(false);
    return;
  }
  setTitle(channel->channelName().value_or(""));
  const auto icons = channel->iconUrl();
  if (icons && !icons->empty()) freshImage(icons->front());
  bkgImageView_->setHidden(false);
  button_->setEnabled(true);
}

void NRHallCustomCell::randomIcon() {
  const auto channel = channelData_ ? channelData_->customChannel() : nullptr;
  const auto icons = channel ? channel->iconUrl() : nullptr;
  if (!icons || icons->empty()) return;
  // The remainder keeps the pick in range: with 3 icons, a draw of 10 gives index 1. A single icon
  // needs no draw.
  const std::size_t pick = icons->size() == 1 ? 0 : pf::core::Random::next32() % icons->size();
  freshImage((*icons)[pick]);
}

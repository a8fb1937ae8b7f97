/*
 * Shows one banner as a button with a picture and a title over it, and loads the picture through
 * the image manager. A picture at hand is set at once, while another arrives later through a
 * callback; both ways end by telling the delegate that the cell is ready. At most one request is
 * remembered, and it is cancelled before a new one starts and when the cell goes away.
 */
#include "discovery_ui/NROperationBannerCell.h"

#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRContextNumber.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Color.h"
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

NROperationBannerCellProtocol::~NROperationBannerCellProtocol() = default;

std::shared_ptr<NROperationBannerCell> NROperationBannerCell::initWithFrame(const Rect& frame) {
  auto cell = std::make_shared<NROperationBannerCell>(frame);
  cell->build();
  return cell;
}

NROperationBannerCell::NROperationBannerCell(const Rect& frame) : pf::ui::View(frame) {}

NROperationBannerCell::~NROperationBannerCell() { cancelImageRequest(); }

void NROperationBannerCell::build() {
  // The button lies at the bottom and the picture and title cover it, so both have interaction
  // turned off to let touches through to it. The title is centred on the button: 5 + 84 / 2 and 10
  // + 74 / 2 are both 47.
  button_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  button_->setFrame(Rect(10, 10, 74, 96));
  button_->setBackgroundColor(Color::clear());
  button_->setBackgroundImage(pf::gfx::imageNamed("pelto_yunying_icon_bg.png"), pf::ui::kControlStateHighlighted);
  addSubview(button_);
  iconImageView_ = std::make_shared<pf::ui::ImageView>(Rect(10, 10, 74, 96));
  iconImageView_->setBackgroundColor(Color::clear());
  iconImageView_->setUserInteractionEnabled(false);
  addSubview(iconImageView_);
  titleLable_ = std::make_shared<pf::ui::Label>(Rect(5, 78, 84, 24));
  titleLable_->setBackgroundColor(Color::clear());
  titleLable_->setTextAlignment(pf::gfx::TextAlignment::Center);
  titleLable_->setFont(pf::gfx::Font::boldSystemFont(15));
  titleLable_->setTextColor(Color::white());
  titleLable_->setShadowColor(Color::rgba(0, 0, 0, 0.5));
  titleLable_->setShadowOffset(pf::gfx::Size{0, 1});
  titleLable_->setUserInteractionEnabled(false);
  addSubview(titleLable_);
}

void NROperationBannerCell::setTitle(const std::string& title) { titleLable_->setText(title); }

// A null record only disables the button; title and picture stay as they were.
void NROperationBannerCell::setBannerInfo(const std::shared_ptr<NRDataBannerInfo>& info) {
  bannerInfo_ = info;
  if (!info) {
    button_->setEnabled(false);
    return;
  }
  // A picture at hand reports the cell ready from inside this call, so the delegate must not count
  // on the new title being set yet.
  if (info->picUrl() && !info->picUrl()->empty()) requestImageFromURL(*info->picUrl());
  setTitle(info->bannerName().value_or(""));
  button_->setEnabled(true);
}

void NROperationBannerCell::cancelImageRequest() {
  if (!loadImageHandler_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), loadImageHandler_);
  // Forgetting the handle makes a second cancel do nothing.
  loadImageHandler_.reset();
}

void NROperationBannerCell::requestImageFromURL(const std::string& url) {
  // The callback does not compare addresses, so a late answer to an older request would replace
  // the newer picture.
  cancelImageRequest();
  std::weak_ptr<NROperationBannerCell> weak = std::static_pointer_cast<NROperationBannerCell>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  // The call either fills image straight away or leaves it null and answers later; the returned
  // name is what a cancel needs.
  auto name = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, 0, false, kBannerImageType, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto cell = weak.lock()) cell->imageLoadFinish(n);
      });
  if (image) {
    iconImageView_->setImage(image);
    if (auto d = delegate_.lock()) d->stateIsReadyOfBannerCell(*this);
    return;
  }
  loadImageHandler_ = name;
}

void NROperationBannerCell::imageLoadFinish(const pf::core::Notification& n) {
  cancelImageRequest();
  auto response = n.object.objectAs<NRGetImageResponse>();
  // On any error code or a missing picture the delegate is not told, so a cell that its owner
  // keeps hidden until ready stays hidden.
  if (!response || response->iRet() != 0 || response->commomErrorType() != 0 || response->ret() != 0 ||
      !response->image())
    return;
  iconImageView_->setImage(response->image());
  if (auto d = delegate_.lock()) d->stateIsReadyOfBannerCell(*this);
}

#include "discovery_ui/NRSurroundUserViewForHall.h"

#include <cmath>

#include "discovery_ui/NRSurroundUserViewDelegate.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/NRUtils.h"
#include "pf/core/DelayedCall.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/geo/Location.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"

using pf::gfx::Rect;

namespace {
const char* const kPressedFrames[] = {"surround_user_male_pressed.png", "surround_user_female_pressed.png",
                                "surround_user_midsex_pressed.png"};
const char* const kSelectedFrames[] = {"surround_user_male_selected.png", "surround_user_female_selected.png",
                                       "surround_user_midsex_selected.png"};
const char* const kGenderIcons[] = {"surround_user_gender_male.png", "surround_user_gender_female.png",
                                    "surround_user_gender_unknow.png"};
}  // namespace

std::shared_ptr<NRSurroundUserViewForHall> NRSurroundUserViewForHall::initWithFaceType(std::int32_t faceType) {
  auto tile = std::make_shared<NRSurroundUserViewForHall>(faceType);
  tile->build();
  return tile;
}

NRSurroundUserViewForHall::~NRSurroundUserViewForHall() {
  pf::core::cancelPreviousPerformRequests(static_cast<const void*>(this));
}

void NRSurroundUserViewForHall::build() {
  contentEdgeInsets_ = pf::gfx::EdgeInsets{14, 23, 9, 23};
  setBackgroundColor(pf::gfx::Color::clear());
  Rect f = frame();
  f.size = {23 + 128 + 23, 14 + 154 + 9};
  setFrame(f);
  contentView_ = std::make_shared<pf::ui::View>(Rect(23, 14, 128, 154));
  contentView_->setUserInteractionEnabled(false);
  addSubview(contentView_);
  backgroundView_ = std::make_shared<pf::ui::ImageView>();
  backgroundView_->setImage(pf::gfx::imageNamed("surround_user_for_hall_bg.png"));
  contentView_->addSubview(backgroundView_);
  faceImgView_->layer()->setCornerRadius(3);
  faceImgView_->setClipsToBounds(true);
  contentView_->addSubview(faceImgView_);
  bottomBarBgView_ = std::make_shared<pf::ui::ImageView>();
  bottomBarBgView_->setBackgroundColor(NRUtils::colorWithRGB(14870506));
  contentView_->addSubview(bottomBarBgView_);
  genderImgView_ = std::make_shared<pf::ui::ImageView>();
  genderImgView_->setBackgroundColor(pf::gfx::Color::clear());
  contentView_->addSubview(genderImgView_);
  lbsLabel_ = std::make_shared<pf::ui::Label>();
  lbsLabel_->setFont(pf::gfx::Font::systemFont(14));
  lbsLabel_->setTextColor(pf::gfx::Color::black());
  lbsLabel_->setBackgroundColor(pf::gfx::Color::clear());
  lbsLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  lbsLabel_->setLineBreakMode(pf::gfx::LineBreakMode::TruncateMiddle);
  contentView_->addSubview(lbsLabel_);
  foregroundView_ = std::make_shared<pf::ui::ImageView>();
  foregroundView_->setBackgroundColor(pf::gfx::Color::clear());
  contentView_->addSubview(foregroundView_);
  setControlState(kNormal);
  authenLogoView_ = std::make_shared<pf::ui::ImageView>();
  authenLogoView_->setHidden(true);
  authenLogoView_->setUserInteractionEnabled(false);
  addSubview(authenLogoView_);
}

void NRSurroundUserViewForHall::setDataSimpleAccount(const std::shared_ptr<NRDataSimpleAccount>& account,
                                                     const std::shared_ptr<NRDataGpsInfo>& gpsInfo) {
  NRBaseSurroundUserView::setDataSimpleAccount(account, gpsInfo);
  auto icon = pf::gfx::imageNamed(kGenderIcons[genderIndex()]);
  genderImgView_->setImage(icon);
  genderImgView_->setFrame(Rect(0, 0, icon ? icon->size().width : 0, icon ? icon->size().height : 0));
  setSelected(false, false);
  setControlState(kNormal);
  faceImgView_->setImage(pf::gfx::imageNamed("surround_user_big_default_face.png"));
  // The distance between the user's last position and the viewer's.
  std::shared_ptr<const pf::geo::Location> userAt, viewerAt;
  if (account) {
    userAt = std::make_shared<pf::geo::Location>(account->lastLocatedLatitude() / 1000000.0,
                                                 account->lastLocatedLongitude() / 1000000.0);
  }
  if (gpsInfo) {
    viewerAt = std::make_shared<pf::geo::Location>(
        pf::geo::Coordinate{gpsInfo->latitude() / 1000000.0, gpsInfo->longitude() / 1000000.0}, gpsInfo->altitude(),
        100, 100, std::nullopt);
  }
  const float metres = NRUtils::distanceFromLocation(userAt, viewerAt);
  lbsLabel_->setText(NRUtils::toStringByDistance(static_cast<std::int32_t>(metres)));
  if (authenLogoView_) authenLogoView_->setHidden(!account || account->isVIP() == 0);
  setNeedsLayout();
}

void NRSurroundUserViewForHall::setSelected(bool selected, bool notify) {
  selected_ = selected;
  if (!notify) return;
  auto d = selectorDelegate();
  if (!d) return;
  if (selected && d->answers(NRSurroundUserViewDelegate::kSelected)) d->didSurroundingUserSelected(*this);
  if (!selected && d->answers(NRSurroundUserViewDelegate::kDeselected)) d->didSurroundingUserDeselected(*this);
}

void NRSurroundUserViewForHall::setControlState(int state) {
  controlState_ = state;
  switch (state) {
    case kNormal:
      setFrameImage("surround_user_for_hall_default.png");
      break;
    case kPressed:
      setFrameImage(kPressedFrames[genderIndex()]);
      break;
    case kSelected:
      setFrameImage(kSelectedFrames[genderIndex()]);
      break;
    default:
      break;
  }
}

void NRSurroundUserViewForHall::layoutSubviews() {
  NRBaseSurroundUserView::layoutSubviews();
  const double f = faceSize(faceType_);
  const Rect content = contentView_->bounds();
  foregroundView_->setFrame(Rect(10, 10, f + 10, f + 10));
  backgroundView_->setFrame(Rect(0, 0, content.size.width, content.size.height));
  faceImgView_->setFrame(Rect(15, 15, f, f));
  const Rect bar(4, content.size.height - 26 - 4, content.size.width - 8, 26);
  bottomBarBgView_->setFrame(bar);
  if (dataSimpleAccount_ && dataGpsInfo_) {
    const Rect icon = genderImgView_->frame();
    genderImgView_->setFrame(Rect(bar.origin.x + 8, bar.origin.y + (bar.size.height - icon.size.height) / 2,
                                  icon.size.width, icon.size.height));
    lbsLabel_->setFrame(Rect(genderImgView_->frame().origin.x + icon.size.width, bar.origin.y,
                             bar.size.width - icon.size.width - 16, bar.size.height));
  }
  if (authenLogoView_) {
    auto mark = pf::gfx::imageNamed("icon_authen.png");
    authenLogoView_->setImage(mark);
    // The face's corner in the content view, taken as a point of the tile
    // itself (the mark hangs on the tile, not in the content view).
    const Rect face = faceImgView_->frame();
    authenLogoView_->setFrame(Rect(face.origin.x + face.size.width - 2, face.origin.y + face.size.height - 10,
                                   mark ? mark->size().width : 0, mark ? mark->size().height : 0));
  }
}

void NRSurroundUserViewForHall::touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  NRBaseSurroundUserView::touchesBegan(touches, event);
  setControlState(kPressed);
}

void NRSurroundUserViewForHall::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  NRBaseSurroundUserView::touchesEnded(touches, event);
  std::weak_ptr<NRSurroundUserViewForHall> weak = std::static_pointer_cast<NRSurroundUserViewForHall>(shared_from_this());
  pf::core::performAfterDelay(
      static_cast<const void*>(this),
      [weak] {
        auto tile = weak.lock();
        if (!tile) return;
        auto d = tile->selectorDelegate();
        if (d && d->answers(NRSurroundUserViewDelegate::kClicked)) {
          tile->setControlState(kNormal);
          d->didSurroundingUserClicked(*tile);
        }
      },
      kClickDelay);
}

void NRSurroundUserViewForHall::touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  NRBaseSurroundUserView::touchesCancelled(touches, event);
  auto d = selectorDelegate();
  if (d && d->answers(NRSurroundUserViewDelegate::kCancelClicked)) {
    setControlState(kNormal);
    d->didSurroundingUserCancelClicked(*this);
  }
}

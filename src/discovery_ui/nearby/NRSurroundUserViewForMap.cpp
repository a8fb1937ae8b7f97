#include "discovery_ui/NRSurroundUserViewForMap.h"

#include "discovery_ui/NRSurroundUserViewDelegate.h"
#include "foundation/AccountRecords.h"
#include "pf/core/DelayedCall.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Layer.h"

using pf::gfx::Rect;

namespace {
const char* const kNormalFrames[] = {"surround_user_for_map_male_default.png", "surround_user_for_map_female_default.png",
                                     "surround_user_for_map_midsex_default.png"};
const char* const kMapPressedFrames[] = {"surround_user_male_pressed.png", "surround_user_female_pressed.png",
                                "surround_user_midsex_pressed.png"};
}  // namespace

std::shared_ptr<NRSurroundUserViewForMap> NRSurroundUserViewForMap::initWithFaceType(std::int32_t faceType) {
  auto tile = std::make_shared<NRSurroundUserViewForMap>(faceType);
  tile->build();
  return tile;
}

NRSurroundUserViewForMap::~NRSurroundUserViewForMap() {
  pf::core::cancelPreviousPerformRequests(static_cast<const void*>(this));
}

void NRSurroundUserViewForMap::build() {
  contentEdgeInsets_ = pf::gfx::EdgeInsets{5, 5, 5, 5};
  setBackgroundColor(pf::gfx::Color::clear());
  const double f = faceSize(faceType_);
  Rect frameNow = frame();
  frameNow.size = {f + 10, f + 10};
  setFrame(frameNow);
  contentView_ = std::make_shared<pf::ui::View>();
  contentView_->setBackgroundColor(pf::gfx::Color::clear());
  contentView_->layer()->setCornerRadius(3);
  contentView_->setClipsToBounds(true);
  contentView_->setUserInteractionEnabled(false);
  addSubview(contentView_);
  contentView_->addSubview(faceImgView_);
  foregroundView_ = std::make_shared<pf::ui::ImageView>();
  foregroundView_->setBackgroundColor(pf::gfx::Color::clear());
  foregroundView_->setUserInteractionEnabled(false);
  addSubview(foregroundView_);
  authenLogoView_ = std::make_shared<pf::ui::ImageView>();
  authenLogoView_->setHidden(true);
  authenLogoView_->setUserInteractionEnabled(false);
  addSubview(authenLogoView_);
}

void NRSurroundUserViewForMap::setDataSimpleAccount(const std::shared_ptr<NRDataSimpleAccount>& account,
                                                    const std::shared_ptr<NRDataGpsInfo>& gpsInfo) {
  NRBaseSurroundUserView::setDataSimpleAccount(account, gpsInfo);
  setControlState(kNormal);
  faceImgView_->setImage(pf::gfx::imageNamed("surround_user_small_default_face.png"));
  authenLogoView_->setHidden(!account || account->isVIP() == 0);
  setNeedsLayout();
}

void NRSurroundUserViewForMap::setControlState(int state) {
  // The map tile has no selected look.
  if (state == kNormal) {
    controlState_ = state;
    setFrameImage(kNormalFrames[genderIndex()]);
  } else if (state == kPressed) {
    controlState_ = state;
    setFrameImage(kMapPressedFrames[genderIndex()]);
  }
}

void NRSurroundUserViewForMap::layoutSubviews() {
  NRBaseSurroundUserView::layoutSubviews();
  const double f = faceSize(faceType_);
  const auto& in = contentEdgeInsets_;
  Rect now = frame();
  now.size = {in.left + f + in.right, in.top + f + in.bottom};
  setFrame(now);
  const double w = now.size.width, h = now.size.height;
  contentView_->setFrame(Rect(in.left, in.top, w - in.left - in.right, h - in.top - in.bottom));
  foregroundView_->setFrame(Rect(0, 0, w, h));
  faceImgView_->setFrame(Rect(0, 0, f, f));
  auto mark = pf::gfx::imageNamed("icon_authen_user.png");
  authenLogoView_->setImage(mark);
  authenLogoView_->setFrame(Rect(f - 4, f - 8, mark ? mark->size().width : 0, mark ? mark->size().height : 0));
}

void NRSurroundUserViewForMap::touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  NRBaseSurroundUserView::touchesBegan(touches, event);
  setControlState(kPressed);
}

void NRSurroundUserViewForMap::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  NRBaseSurroundUserView::touchesEnded(touches, event);
  std::weak_ptr<NRSurroundUserViewForMap> weak = std::static_pointer_cast<NRSurroundUserViewForMap>(shared_from_this());
  pf::core::performAfterDelay(
      static_cast<const void*>(this),
      [weak] {
        auto tile = weak.lock();
        if (!tile) return;
        tile->setControlState(kNormal);
        auto d = tile->selectorDelegate();
        if (d && d->answers(NRSurroundUserViewDelegate::kClicked)) d->didSurroundingUserClicked(*tile);
      },
      kClickDelay);
}

void NRSurroundUserViewForMap::touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  NRBaseSurroundUserView::touchesCancelled(touches, event);
  setControlState(kNormal);
}

/*
 * Shared ground for the nearby-user tiles: it keeps the account and location record on show,
 * fetches the face picture and decides whether touches go on to the view's default handling. A new
 * account first withdraws the pending fetch; loadFaceIcon then starts another and keeps the
 * notification name it gets back. That name doubles as the mark of an open request: cancelFace
 * clears it, and faceLoadFinnish ignores a result when it is gone.
 */
#include "discovery_ui/NRBaseSurroundUserView.h"

#include "discovery_ui/NRSurroundUserViewDelegate.h"
#include "foundation/AccountRecords.h"
#include "logic/NRContextNumber.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

NRSurroundUserViewDelegate::~NRSurroundUserViewDelegate() = default;

NRBaseSurroundUserView::NRBaseSurroundUserView(std::int32_t faceType)
    : pf::ui::View(pf::gfx::Rect(0, 0, 0, 0)), faceType_(faceType) {
  faceImgView_ = std::make_shared<pf::ui::ImageView>();
  faceImgView_->setBackgroundColor(pf::gfx::Color::clear());
}

// The open request is filed under this tile's raw address, so it has to be withdrawn before the
// memory goes.
NRBaseSurroundUserView::~NRBaseSurroundUserView() { cancelFace(); }

double NRBaseSurroundUserView::faceSize(std::int32_t faceType) {
  switch (faceType) {
    case 0:
      return 50;
    case 1:
      return 100;
    case 2:
      return 180;
    default:
      return 0;
  }
}

// Gives 0 for gender 1, 1 for gender 2, and 2 for any other value or a tile with no account.
int NRBaseSurroundUserView::genderIndex() const {
  const int gender = dataSimpleAccount_ ? dataSimpleAccount_->gender() : 0;
  return gender == 1 ? 0 : gender == 2 ? 1 : 2;
}

void NRBaseSurroundUserView::setFrameImage(const char* name) {
  if (!foregroundView_) return;
  auto image = pf::gfx::imageNamed(name);
  // The 9-point caps keep the frame's corners unstretched; a picture that can't be found clears
  // the frame.
  foregroundView_->setImage(image ? image->stretchableImage(9, 9) : nullptr);
}

void NRBaseSurroundUserView::setDataSimpleAccount(const std::shared_ptr<NRDataSimpleAccount>& account,
                                                  const std::shared_ptr<NRDataGpsInfo>& gpsInfo) {
  cancelFace();
  dataSimpleAccount_ = account;
  dataGpsInfo_ = gpsInfo;
}

void NRBaseSurroundUserView::cancelFace() {
  if (!faceFinishNotificationName_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceFinishNotificationName_);
  faceFinishNotificationName_.reset();
}

void NRBaseSurroundUserView::loadFaceIcon() {
  cancelFace();
  const auto url = dataSimpleAccount_ ? dataSimpleAccount_->faceUrl() : std::nullopt;
  if (!url || url->empty()) return;
  // The callback holds the tile weakly, so a slow download doesn't keep a discarded tile alive.
  // shared_from_this needs the tile to be owned by a shared_ptr already.
  std::weak_ptr<NRBaseSurroundUserView> weak = std::static_pointer_cast<NRBaseSurroundUserView>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  faceFinishNotificationName_ = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, static_cast<int>(faceSize(faceType_)), false, faceType_, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto tile = weak.lock()) tile->faceLoadFinnish(n);
      },
      {}, NRContextNumber::make(0));
  // A picture handed back during the call itself is shown at once; a later one comes through
  // faceLoadFinnish.
  if (image) faceImgView_->setImage(image);
}

void NRBaseSurroundUserView::faceLoadFinnish(const pf::core::Notification& n) {
  if (!faceFinishNotificationName_) return;
  cancelFace();
  auto response = n.object.objectAs<NRGetImageResponse>();
  // On failure the tile keeps the picture it already shows.
  if (!response || response->ret() != 0 || !response->image()) return;
  auto request = std::dynamic_pointer_cast<NRGetImageRequest>(response->request());
  // A tile given another user meanwhile drops the previous user's face.
  const auto shown = dataSimpleAccount_ ? dataSimpleAccount_->faceUrl() : std::nullopt;
  if (!request || !shown || request->urlString() != shown) return;
  faceImgView_->setImage(response->image());
}

void NRBaseSurroundUserView::touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  if (postTouchEventToSuperView_) pf::ui::View::touchesBegan(touches, event);
}

void NRBaseSurroundUserView::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  if (postTouchEventToSuperView_) pf::ui::View::touchesEnded(touches, event);
}

void NRBaseSurroundUserView::touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  if (postTouchEventToSuperView_) pf::ui::View::touchesCancelled(touches, event);
}

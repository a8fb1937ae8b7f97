/*
 * Fills a timeline row with face, nickname, message body, repeated message and footer, all placed
 * by the layout's rectangles. setViewFrame checks the layout once and then runs the steps in
 * drawing order, so later subviews lie over earlier ones. Two MsgBodyView objects carry the
 * content, one for the message and one for the repeated message. Images arrive afterwards through
 * the thumbnail setters, and taps on the face go to the delegate.
 */
#include "timeline_ui/GuestTimelineCellContentView.h"

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "timeline_ui/MsgBodyView.h"
#include "timeline_ui/MsgBodyViewProtocol.h"

using pf::gfx::Rect;

GuestTimelineCellContentView::~GuestTimelineCellContentView() = default;

void GuestTimelineCellContentView::setViewFrame() {
  // This check also covers the steps below that use cellLayout_ without testing it, so they should
  // be reached only from here.
  if (!cellLayout_) return;
  setFaceIconFrame();
  setVipIconFrame();
  setNickNameFrame();
  setMsgContentFrame();
  setRefMsgBgFrame();
  setPostTimeFrame();
  setPostOriginFrame();
  setLocationIconFrame();
  setLocationAddressFrame();
  setRefTimesFrame();
  setAudioIconFrame();
}

void GuestTimelineCellContentView::setFaceIconFrame() {
  const Rect r = cellLayout_->faceIconRect();
  faceIconView_ = std::make_shared<pf::ui::ImageView>(r);
  // The default face stays until setFaceIcon brings the real one.
  faceIconView_->setImage(pf::gfx::imageNamed(kDefaultFaceName));
  faceIconView_->setClipsToBounds(true);
  faceIconView_->layer()->setCornerRadius(4);
  faceIconView_->layer()->setBorderWidth(1);
  faceIconView_->layer()->setBorderColor(pf::gfx::Color::clear());
  addSubview(faceIconView_);
  auto button = std::make_shared<pf::ui::Button>(r);
  button->setShowsTouchWhenHighlighted(true);
  // The view owns the button and the button owns the callback, so a strong reference here would
  // form a cycle and keep the view alive.
  std::weak_ptr<GuestTimelineCellContentView> weak =
      std::static_pointer_cast<GuestTimelineCellContentView>(shared_from_this());
  button->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto view = weak.lock()) view->nickNameAction();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(button);
}

void GuestTimelineCellContentView::setVipIconFrame() {
  auto record = cellLayout_->dataMsgRecord();
  const Rect face = cellLayout_->faceIconRect();
  if (!record || !record->account() || !record->account()->isVIP() || face.isEmpty()) return;
  // The 16-point mark starts 11 points before the face's lower right corner and so hangs 5 points
  // over it: a face ending at 50 gives a mark from 39 to 55.
  auto icon = std::make_shared<pf::ui::ImageView>(Rect(face.maxX() - 11, face.maxY() - 11, 16, 16));
  icon->setImage(pf::gfx::imageNamed(kVipIconName));
  addSubview(icon);
}

void GuestTimelineCellContentView::addNickNameLabel() {
  auto record = cellLayout_->dataMsgRecord();
  auto label = std::make_shared<pf::ui::Label>(cellLayout_->nicknameRect());
  label->setFont(pf::gfx::Font::boldSystemFont(cellLayout_->nicknameFontSize()));
  label->setTextColor(NRUtils::colorWithRGB(0x000000));
  label->setBackgroundColor(pf::gfx::Color::clear());
  label->setText(record && record->account() ? record->account()->nickName().value_or("") : "");
  addSubview(label);
}

void GuestTimelineCellContentView::addKindIcon() {
  auto record = cellLayout_->dataMsgRecord();
  if (!record) return;
  // Record types other than 4, 5 and 7 get no icon.
  const char* name = record->type() == 4 || record->type() == 5 ? "img_atme_dialog.png"
                     : record->type() == 7                      ? "img_atme_comment.png"
                                                                : nullptr;
  if (!name) return;
  auto image = pf::gfx::imageNamed(name);
  if (!image) return;
  const Rect nick = cellLayout_->nicknameRect();
  const pf::gfx::Size s = image->size();
  // The icon keeps its natural size, sits 10 points after the nickname and is centred on its
  // height: for a nickname at y 10 and 20 high, a 12-point icon starts at y 14.
  auto icon = std::make_shared<pf::ui::ImageView>(
      Rect(nick.maxX() + 10, nick.origin.y + (nick.size.height - s.height) / 2, s.width, s.height));
  icon->setImage(image);
  addSubview(icon);
}

void GuestTimelineCellContentView::setNickNameFrame() { addNickNameLabel(); }

void GuestTimelineCellContentView::setMsgContentFrame() {
  auto delegate = delegate_.lock();
  msgBodyView_ = MsgBodyView::initWithFrame(cellLayout_->msgContentRect(), cellLayout_, delegate);
  msgBodyView_->setWrapSubView();
  addSubview(msgBodyView_);
  // If the layout has no repeated message, the layout passed here is null, setWrapSubView returns
  // early and the added view stays empty.
  refMsgBodyView_ =
      MsgBodyView::initWithFrame(cellLayout_->refMsgContentRect(), cellLayout_->refMsgDetailedCellLayout(), delegate);
  auto refDelegate = refMsgBtnDelegate_.lock();
  const bool tappable = isNeedRefMsgClickBtn_ && refDelegate;
  // Flag and delegate must be set before setWrapSubView, which creates the tap area only if the
  // flag is already on.
  refMsgBodyView_->setNeedMessageClickBtn(tappable);
  refMsgBodyView_->setRefMsgDelegate(tappable ? refDelegate : nullptr);
  refMsgBodyView_->setWrapSubView();
  addSubview(refMsgBodyView_);
}

void GuestTimelineCellContentView::setRefMsgBgFrame() {
  if (cellLayout_->refMsgBgRect().isEmpty()) return;
  imageBgView_ = std::make_shared<pf::ui::ImageView>(cellLayout_->refMsgBgRect());
  addSubview(imageBgView_);
  // The background is created after the bodies and would cover them if it stayed on top.
  sendSubviewToBack(imageBgView_);
  setRefMsgBgViewWithStatus(false);
}

void GuestTimelineCellContentView::setRefMsgBgViewWithStatus(bool selected) {
  // The state is recorded even when the row has no background view to repaint.
  refMsgIsSelected_ = selected;
  if (!imageBgView_) return;
  if (auto image = pf::gfx::imageNamed(selected ? kRefBgPressedName : kRefBgDefaultName)) {
    imageBgView_->setImage(image->stretchableImage(10, 10));
  }
}

void GuestTimelineCellContentView::setFaceIcon(const ImageRef& image) {
  if (!faceIconView_ || !image) return;
  faceIconView_->setImage(image);
  faceIconView_->setAlpha(0.3);
  auto face = faceIconView_;
  pf::ui::View::animateWithDuration(MsgBodyView::kThumbnailFadeDuration, [face] { face->setAlpha(1); });
}

void GuestTimelineCellContentView::setImageThumbnail(const ImageRef& image) {
  // Both bodies are offered the image; one that built no thumbnail view ignores it. That way a
  // repeated message's picture lands in the right body without a case distinction here.
  if (msgBodyView_) msgBodyView_->setImageThumbnail(image);
  if (refMsgBodyView_) refMsgBodyView_->setImageThumbnail(image);
}

void GuestTimelineCellContentView::setVideoThumbnail(const ImageRef& image) {
  if (msgBodyView_) msgBodyView_->setVideoThumbnail(image);
  if (refMsgBodyView_) refMsgBodyView_->setVideoThumbnail(image);
}

void GuestTimelineCellContentView::nickNameAction() {
  auto delegate = delegate_.lock();
  auto record = cellLayout_ ? cellLayout_->dataMsgRecord() : nullptr;
  if (!delegate || !record || !delegate->answers(NRMsgItemViewProtocol::kNickClicked)) return;
  auto account = record->account();
  // A record without an account is still reported, with both id and nickname absent.
  delegate->nickClicked(record, account ? account->accountId() : std::nullopt,
                        account ? account->nickName() : std::nullopt);
}

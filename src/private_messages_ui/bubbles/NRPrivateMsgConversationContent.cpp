/*
 * Builds what one conversation message shows: time or sending state, text body, picture, upload
 * progress and bubble. setViewFrame runs the steps in order, and each reads its rectangle from the
 * cell layout and its state from the private record. State 1 means sending, and 2 and 4 offer a
 * re-send. For a picture still held in a local file, the view also listens for upload
 * notifications until it is destroyed. Taps on the picture and the re-send controls are passed to
 * the delegate, which is held weakly.
 */
#include "private_messages_ui/NRPrivateMsgConversationContent.h"

#include <cmath>
#include <filesystem>

#include "PmUiSupport.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/ProgressView.h"
#include "private_messages/NRPrivateMessageSessionManage.h"
#include "private_messages_ui/NRPrivateMsgBodyView.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"

using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

// The picture file of a message being sent, when it is a regular file.
std::optional<std::string> localPicturePath(const NRDataMsgRecord& message) {
  // The message's address must equal the path derived from its id, so an address pointing
  // elsewhere is never opened as a file.
  const std::string path = NRPrivateMessageSessionManage::pictureFilePath(message.msgId());
  if (!message.imageUrl() || *message.imageUrl() != path) return std::nullopt;
  std::error_code ec;
  // symlink_status looks at the entry itself, so a symbolic link does not count as a regular file.
  // With the error code, a missing file gives no path instead of throwing.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return std::nullopt;
  return path;
}

}  // namespace

NRPrivateMsgConversationContent::~NRPrivateMsgConversationContent() {
  // The observer is keyed by this object's address, so it has to be removed before that address
  // can be reused.
  if (observing_) pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMsgConversationContent::privateRecord() const {
  return cellLayout_ ? cellLayout_->dataPrivateMsg() : nullptr;
}

std::shared_ptr<NRPrivateMsgBodyView> NRPrivateMsgConversationContent::bodyView() const {
  return std::dynamic_pointer_cast<NRPrivateMsgBodyView>(msgBodyView_);
}

// Compares only the address and does not look at the disk, so it can be true even when
// localPicturePath finds no file.
bool NRPrivateMsgConversationContent::isLocalPicture() const {
  auto message = cellLayout_ ? cellLayout_->dataMsgRecord() : nullptr;
  return message && message->hasPicture() && message->imageUrl() &&
         *message->imageUrl() == NRPrivateMessageSessionManage::pictureFilePath(message->msgId());
}

// The layout test here covers the steps below, which use cellLayout_ without checking it. The
// picture step must precede the progress step, whose cover copies the thumbnail's final frame. The
// bubble can come last because it is sent to the back.
void NRPrivateMsgConversationContent::setViewFrame() {
  if (!cellLayout_) return;
  setBackgroundColor(pf::gfx::Color::white());
  setTimeFrame();
  setBodyFrame();
  setImageFrame();
  setUploadProgressFrame();
  setPrivateMsgBgFrame();
}

// Chooses by state: 1 shows the sending text, 2 and 4 show the re-send text with icon and buttons,
// and anything else, including no record, shows the message's time.
void NRPrivateMsgConversationContent::setTimeFrame() {
  auto record = privateRecord();
  const int state = record ? record->msgState() : 0;
  const Rect timeRect = cellLayout_->postTimeRect();
  auto font = pf::gfx::Font::systemFont(cellLayout_->postTimeFontSize());
  auto label = [&](const std::string& text, pf::gfx::Color colour, bool sized) {
    auto l = std::make_shared<pf::ui::Label>(timeRect);
    l->setFont(font);
    l->setTextColor(colour);
    l->setBackgroundColor(pf::gfx::Color::clear());
    l->setText(text);
    if (sized) {
      // Rounds the measured text up to whole units and aligns it with the right edge: 40.3 wide
      // becomes 41, starting at maxX - 41. The re-send icon is placed from this tight frame, so it
      // follows the length of the translated text.
      const Size s = pf::gfx::sizeWithFont(text, *font, {1000, 100}, pf::gfx::LineBreakMode::Clip);
      const double w = std::ceil(s.width), h = std::ceil(s.height);
      l->setFrame(Rect(timeRect.maxX() - w, timeRect.minY(), w, h));
    }
    addSubview(l);
    return l;
  };
  if (state == 1) {
    timeLabel_ = label(pmui::localized("str_now_sending"), pmui::rgb255(177, 177, 177), true);
  } else if (state == 2 || state == 4) {
    timeLabel_ = label(pmui::localized("PrivateMessage_reSend"), pmui::rgb255(217, 68, 74), true);
    const Size icon = pmui::imageSize(kResendIcon);
    // Leaves a gap of 10 before the text: with the text starting at 200 and an icon 16 wide, the
    // icon starts at 174.
    const Rect iconRect(timeLabel_->frame().minX() - 10 - icon.width, timeLabel_->frame().minY(), icon.width,
                        icon.height);
    resendIcon_ = std::make_shared<pf::ui::ImageView>(iconRect);
    resendIcon_->setImage(pmui::image(kResendIcon));
    addSubview(resendIcon_);
    resendButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
    // The touch area is twice the icon's size around the same centre: a 20 by 20 icon centred at
    // (50, 50) gets a button from 30 to 70 each way.
    resendButton_->setFrame(Rect(iconRect.midX() - icon.width, iconRect.midY() - icon.height, 2 * icon.width,
                                 2 * icon.height));
    resendButton_->setShowsTouchWhenHighlighted(true);
    // This view owns the buttons, so a strong reference in their handlers would form a cycle and
    // keep the view alive.
    std::weak_ptr<NRPrivateMsgConversationContent> weak =
        std::static_pointer_cast<NRPrivateMsgConversationContent>(shared_from_this());
    resendButton_->addTarget(
        weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
          if (auto view = weak.lock()) view->reSendBtnClicked();
        },
        pf::ui::kControlEventTouchUpInside);
    addSubview(resendButton_);
    // The words say what a tap does: they send again as the arrow does.
    resendWordsButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
    resendWordsButton_->setFrame(timeLabel_->frame().insetBy(0, -6));
    resendWordsButton_->addTarget(
        weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
          if (auto view = weak.lock()) view->reSendBtnClicked();
        },
        pf::ui::kControlEventTouchUpInside);
    addSubview(resendWordsButton_);
    // Prepared in the icon's place but not added to the view; reSendBtnClicked shows it after a
    // tap.
    resendIndicator_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::Gray);
    resendIndicator_->setFrame(iconRect);
  } else {
    auto message = cellLayout_->dataMsgRecord();
    timeLabel_ = label(message ? message->showTime().value_or("") : "", pmui::rgb255(177, 177, 177), false);
  }
}

void NRPrivateMsgConversationContent::setBodyFrame() {
  auto body = NRPrivateMsgBodyView::initWithFrame(cellLayout_->msgContentRect(), cellLayout_, delegate_.lock());
  body->setSubView();
  body->addLongPressMenu();
  msgBodyView_ = body;
  addSubview(body);
}

void NRPrivateMsgConversationContent::setImageFrame() {
  auto message = cellLayout_->dataMsgRecord();
  // The image views stay null for a message without a picture or address, which is why later code
  // tests them.
  if (!message || !message->hasPicture() || !message->imageUrl()) return;
  imageUrl_ = message->imageUrl();
  const Rect r = cellLayout_->imageRect();
  thumbnailBg_ = std::make_shared<pf::ui::ImageView>(r);
  thumbnailBg_->setImage(pmui::image(kThumbnailBg));
  addSubview(thumbnailBg_);
  imageThumbnailView_ = std::make_shared<pf::ui::ImageView>(r);
  // The default picture stays until a local file is decoded just below or setImageThumbnail is
  // called with an image.
  imageThumbnailView_->setImage(pmui::image(kThumbnailDefault));
  imageThumbnailView_->setContentMode(pf::ui::ContentMode::ScaleAspectFill);
  imageThumbnailView_->setClipsToBounds(true);
  addSubview(imageThumbnailView_);
  if (auto path = localPicturePath(*message))
    if (auto picture = pf::gfx::decodeImageFile(*path)) setLocalImageThumbnail(picture);
  if (message->subCntType() == 1) {
    const Size s = pmui::imageSize(kGifMark);
    gifMark_ = std::make_shared<pf::ui::ImageView>(Rect(r.maxX() - 6 - s.width, r.minY() + 9, s.width, s.height));
    gifMark_->setImage(pmui::image(kGifMark));
    addSubview(gifMark_);
  }
  // A transparent button added after the picture and its mark, so that it lies on top and receives
  // the taps.
  imageThumbnailButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  imageThumbnailButton_->setFrame(r);
  imageThumbnailButton_->setShowsTouchWhenHighlighted(true);
  std::weak_ptr<NRPrivateMsgConversationContent> weak =
      std::static_pointer_cast<NRPrivateMsgConversationContent>(shared_from_this());
  imageThumbnailButton_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto view = weak.lock()) view->imageButtonAction();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(imageThumbnailButton_);
}

void NRPrivateMsgConversationContent::imageButtonAction() {
  auto d = delegate_.lock();
  if (!d || !d->answers(NRMsgItemViewProtocol::kImageClicked)) return;
  // Passes on whatever the thumbnail shows at the moment, which may still be the default picture.
  d->imageClicked(cellLayout_->dataMsgRecord(), imageUrl_, imageThumbnailView_ ? imageThumbnailView_->image() : nullptr);
}

// Sizes the view to the picture, capped at the maximum in each direction, and centres a smaller
// one within that space. A picture 20 narrower than kMaxThumbWidth moves right by 10, plus the
// fixed margin of 6. The vertical margin is 9.
void NRPrivateMsgConversationContent::setImageThumbnail(const ImageRef& image) {
  if (!imageThumbnailView_ || !image) return;
  Rect f = imageThumbnailView_->frame();
  double w = image->size().width, h = image->size().height;
  if (w < kMaxThumbWidth)
    f.origin.x += (kMaxThumbWidth - w) / 2;
  else
    w = kMaxThumbWidth;
  if (h < kMaxThumbHeight)
    f.origin.y += (kMaxThumbHeight - h) / 2;
  else
    h = kMaxThumbHeight;
  imageThumbnailView_->setFrame(Rect(f.origin.x + 6, f.origin.y + 9, w, h));
  imageThumbnailView_->setImage(image);
}

void NRPrivateMsgConversationContent::setImageThumbnailWithoutAnimation(const ImageRef& image) { setImageThumbnail(image); }

// The picture scaled to cover the thumbnail view and cut to its size.
void NRPrivateMsgConversationContent::setLocalImageThumbnail(const ImageRef& image) {
  if (!imageThumbnailView_ || !image) return;
  const double a = imageThumbnailView_->frame().size.width, b = imageThumbnailView_->frame().size.height;
  const double c = image->size().width, d = image->size().height;
  // Guards the divisions by the picture's sides below and avoids creating an empty bitmap.
  if (a <= 0 || b <= 0 || c <= 0 || d <= 0) return;
  // The shorter side is fitted and the longer one overflows: for a 100 by 100 view, a 400 by 200
  // picture scales to 200 by 100 and a 200 by 400 one to 100 by 200.
  const Size scaled = c > d ? Size{c * b / d, b} : Size{a, d * a / c};
  const double x = c > d ? (scaled.width - a) / 2 : 0;
  const double y = c > d ? 0 : (scaled.height - b) / 2;
  auto ctx = pf::gfx::BitmapContext::create(static_cast<int>(std::ceil(a)), static_cast<int>(std::ceil(b)));
  if (!ctx) return;
  // The negative offset centres the cut: the 200 by 100 result is drawn at x -50, losing 50 on
  // each side.
  ctx->drawImage(*image, Rect(-x, -y, scaled.width, scaled.height));
  setImageThumbnailWithoutAnimation(ctx->snapshot());
}

void NRPrivateMsgConversationContent::setUploadProgressFrame() {
  auto message = cellLayout_->dataMsgRecord();
  auto record = privateRecord();
  // Only pictures sent from this device's local file have an upload to show.
  if (!message || !record || !message->hasPicture() || !isLocalPicture()) return;
  if (progressView_) progressView_->removeFromSuperview();
  const Rect r = cellLayout_->imageRect();
  // The bar keeps 15 clear on both sides and starts 30 above the bottom edge of the picture.
  progressView_ = std::make_shared<pf::ui::ProgressView>(Rect(r.minX() + 15, r.maxY() - 30, r.size.width - 30, 15));
  progressView_->setProgress(0);
  // The cover and bar appear only while sending. In other states the bar exists but is not added
  // to the view.
  if (record->msgState() == 1) {
    // A total of 0 leaves the bar empty and avoids a division by zero. With 50 of 200 bytes the
    // bar starts at 0.25, so a row rebuilt during an upload does not restart from nothing.
    if (record->totalDataLen() > 0)
      progressView_->setProgress(static_cast<double>(record->recvDataLen()) / static_cast<double>(record->totalDataLen()));
    // The cover is added before the bar so that it darkens the picture but not the bar.
    progressCover_ = std::make_shared<pf::ui::View>(imageThumbnailView_ ? imageThumbnailView_->frame() : r);
    progressCover_->setBackgroundColor(pf::gfx::Color::rgba(0, 0, 0, 0.5));
    addSubview(progressCover_);
    addSubview(progressView_);
  }
  std::weak_ptr<NRPrivateMsgConversationContent> weak =
      std::static_pointer_cast<NRPrivateMsgConversationContent>(shared_from_this());
  pf::core::NotificationCenter::defaultCenter().addObserver(static_cast<const void*>(this), kUploadProgressNotification,
                                                             [weak](const pf::core::Notification& n) {
                                                               if (auto view = weak.lock()) view->uploadPicProgressNotify(n);
                                                             });
  // Tells the destructor that there is an observer to remove.
  observing_ = true;
}

void NRPrivateMsgConversationContent::uploadPicProgressNotify(const pf::core::Notification& notification) {
  auto record = privateRecord();
  if (!record || !progressView_) return;
  const auto& info = notification.userInfo;
  // The notification reaches the content of each listening row, so one whose task id is missing or
  // differs from this record's serial id is ignored.
  if (!info.dictionary() || info[kTaskIdKey].isNull() || info[kTaskIdKey].toInt64() != record->serialId()) return;
  // The notification only signals a change; the figures are read from the record, which must be
  // updated before it is posted.
  if (record->totalDataLen() > 0)
    progressView_->setProgress(static_cast<double>(record->recvDataLen()) / static_cast<double>(record->totalDataLen()));
}

void NRPrivateMsgConversationContent::setPrivateMsgBgFrame() {
  const Rect r = cellLayout_->refMsgBgRect();
  if (r.isEmpty()) return;
  auto record = privateRecord();
  const int state = record ? record->msgState() : 0;
  // The failed states win over the sender, so the error bubble is used for 2 and 4 in either box.
  // Otherwise box 1 gets the friend bubble, and everything else, including no record, the own
  // bubble.
  const char* name = state == 2 || state == 4                ? kErrorBubble
                     : record && record->msgBox() == 1        ? kFriendBubble
                                                              : kOwnBubble;
  bubbleView_ = std::make_shared<pf::ui::ImageView>(r);
  bubbleView_->setImage(pmui::stretchable(name, 25, 30));
  addSubview(bubbleView_);
  // Added last, it would otherwise cover the text and picture.
  sendSubviewToBack(bubbleView_);
  if (state == 1) {
    // Set before the animation block opens, so the bubble starts dim and only the change to full
    // opacity is animated. The pulse has a fixed repeat count and the alpha value is left at 1.
    bubbleView_->setAlpha(0.4);
    auto bubble = bubbleView_;
    pf::ui::View::beginAnimations("sending");
    pf::ui::View::setAnimationDuration(1.0);
    pf::ui::View::setAnimationRepeatAutoreverses(true);
    pf::ui::View::setAnimationRepeatCount(20);
    bubble->setAlpha(1.0);
    pf::ui::View::commitAnimations();
  }
}

// While rows are being selected a tap must not send a message again. The buttons exist only in
// states 2 and 4, hence the null tests.
void NRPrivateMsgConversationContent::setEditing(bool editing, bool) {
  if (resendButton_) resendButton_->setEnabled(!editing);
  if (resendWordsButton_) resendWordsButton_->setEnabled(!editing);
}

void NRPrivateMsgConversationContent::reSendBtnClicked() {
  auto record = privateRecord();
  if (!record) return;
  fixPrivateMsgMediaType(*record);
  // The icon and both buttons go before the delegate is called, so a second tap cannot send the
  // message twice. The indicator then takes the icon's place.
  if (resendIcon_) resendIcon_->removeFromSuperview();
  if (resendButton_) resendButton_->removeFromSuperview();
  if (resendWordsButton_) resendWordsButton_->removeFromSuperview();
  if (resendIndicator_) {
    addSubview(resendIndicator_);
    resendIndicator_->startAnimating();
  }
  auto d = delegate_.lock();
  if (d && d->answers(NRMsgItemViewProtocol::kReSendPrivateMessage)) d->reSendPrivateMessage(record);
}

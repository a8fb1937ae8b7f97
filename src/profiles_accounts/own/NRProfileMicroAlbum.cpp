/*
 * Shows a row of thumbnails from an account's broadcast list on top of one wide button whose taps
 * go to the delegate. refreshAlbum registers with the broadcast manager on first use and asks for
 * a refresh; broadcastManagerDidRefreshMsgList then reads the list and starts one thumbnail per
 * slot. A picture is either there at once or arrives through imageThumbnailFinish, and both ways
 * end in setImageThumbnail. serviceName_ ties the registration to later list reads, and
 * imageThumbnailRequestContext_ keeps each slot's pending request so that it can be cancelled.
 */
#include "profiles_accounts/NRProfileMicroAlbum.h"

#include <algorithm>

#include "../common/ProfileUiSupport.h"
#include "foundation/MessageRecords.h"
#include "logic/NRManagerConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/UiTypes.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

// The message id a slot's download was asked for.
class NRAlbumThumbnailContext : public pf::core::Object {
 public:
  explicit NRAlbumThumbnailContext(std::int64_t msgId) : msgId(msgId) {}
  std::int64_t msgId;
};

// The size check comes first because std::equal is given no end for b and would read past a
// shorter string. The casts matter because tolower is undefined for negative char values.
bool albumSameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The picture of an answer (a GIF's first frame read from its file).
std::shared_ptr<pf::gfx::Image> albumImageOf(const NRGetImageResponse& response) {
  std::shared_ptr<pf::gfx::Image> image = response.image();
  if (response.isGif() && response.gifPath()) {
    // If the file cannot be decoded, the picture from the response stays as the result.
    if (auto gif = NRImagesManagerV2::decodeGifFile(response)) image = gif->withFrames({});
  }
  return image;
}

}  // namespace

std::shared_ptr<NRProfileMicroAlbum> NRProfileMicroAlbum::initWithFrame(
    const Rect& frame, const std::optional<std::string>& accountId,
    const std::shared_ptr<NRMicroAlbumDelegate>& delegate) {
  auto album = std::make_shared<NRProfileMicroAlbum>(frame, accountId, delegate);
  // Needs an owning shared_ptr, because it registers the button target through shared_from_this().
  album->build();
  return album;
}

NRProfileMicroAlbum::NRProfileMicroAlbum(const Rect& frame, const std::optional<std::string>& accountId,
                                         const std::shared_ptr<NRMicroAlbumDelegate>& delegate)
    : pf::ui::View(frame), delegate_(delegate), accountId_(accountId) {}

// The configuration exists only after a first refreshAlbum, hence the check. Slots are cancelled
// because the image manager knows each request by the raw address of a thumbnail view that is
// about to go.
NRProfileMicroAlbum::~NRProfileMicroAlbum() {
  if (managerConfig_) NRLogicService::shareService()->broadcastManagerUnregisterService(managerConfig_);
  for (int i = 0; i < kSlots; ++i) cancelSlot(i);
}

void NRProfileMicroAlbum::build() {
  const double w = frame().size.width;
  albumButton_ = std::make_shared<pf::ui::Button>(Rect(13, 0, 453, 99));
  albumButton_->setShowsTouchWhenHighlighted(true);
  albumButton_->setBackgroundImage(pf::gfx::imageNamed("pelto_timeline_vphoto_weiqun_bg.png"),
                                   pf::ui::kControlStateNormal);
  albumButton_->setBackgroundImage(pf::gfx::imageNamed("pelto_timeline_vphoto_weiqun_bg_pressed.png"),
                                   pf::ui::kControlStateHighlighted);
  // The handler captures a weak copy of the delegate, so the button neither keeps the delegate
  // alive nor calls one that has gone.
  std::weak_ptr<NRMicroAlbumDelegate> delegate = delegate_;
  albumButton_->addTarget(
      std::weak_ptr<const void>(std::static_pointer_cast<const void>(shared_from_this())),
      [delegate](pf::ui::Control& sender, const pf::ui::Event*) {
        if (auto d = delegate.lock()) d->onStaticViewMicroAlbumClicked(sender);
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(albumButton_);

  labelAlbumEmpty_ = std::make_shared<pf::ui::Label>(Rect(13, 40, w, 20));
  labelAlbumEmpty_->setBackgroundColor(Color::clear());
  labelAlbumEmpty_->setFont(pf::gfx::Font::systemFont(18));
  labelAlbumEmpty_->setTextAlignment(pf::gfx::TextAlignment::Center);
  labelAlbumEmpty_->setTextColor(nrprofile::rgb(125, 125, 125));
  labelAlbumEmpty_->setUserInteractionEnabled(false);
  addSubview(labelAlbumEmpty_);

  for (int i = 0; i < kSlots; ++i) {
    // Slots repeat every 108 points: slot 0 starts at 27 and slot 1 at 135, with a gap of 6
    // between them. The photo is inset by 2 on each side, so 102 by 77 leaves 98 by 73.
    photoBgView_[i] = std::make_shared<pf::ui::ImageView>(Rect(27 + 108 * i, 11, 102, 77));
    photoImgView_[i] = std::make_shared<pf::ui::ImageView>(Rect(2, 2, 98, 73));
    photoBgView_[i]->addSubview(photoImgView_[i]);
    // Lets a tap on a photo fall through to the album button behind it.
    photoBgView_[i]->setUserInteractionEnabled(false);
    addSubview(photoBgView_[i]);
  }
  auto tag = pf::gfx::imageNamed("pelto_timeline_xiangqing_vphoto_tag.png");
  // A tag image that cannot be found gives a view of zero size instead of a null access.
  const pf::gfx::Size tagSize = tag ? tag->size() : pf::gfx::Size{0, 0};
  tagView_ = std::make_shared<pf::ui::ImageView>(Rect(13, 0, tagSize.width, tagSize.height));
  tagView_->setImage(tag);
  tagView_->setUserInteractionEnabled(false);
  addSubview(tagView_);
}

void NRProfileMicroAlbum::refreshAlbum() {
  if (!accountId_) return;
  auto facade = NRLogicService::shareService();
  // A set serviceName_ also marks the registration as done, so later calls skip this block and
  // just ask for a refresh.
  if (!serviceName_) {
    serviceName_ = facade->broadcastManagerSreviceName(*accountId_, 2);
    managerConfig_ = std::make_shared<NRManagerConfig>(serviceName_, pf::core::Value(std::int32_t{2}),
                                                       std::static_pointer_cast<pf::core::Object>(shared_from_this()));
    facade->broadcastManagerRegisterService(managerConfig_);
  }
  facade->broadcastManagerRefreshMsgList(accountId_, serviceName_);
}

// An item of another type becomes a null entry instead of being dropped, so list positions still
// match slot numbers. Callers must check each entry for null.
std::optional<std::vector<std::shared_ptr<NRDataMsgRecord>>> NRProfileMicroAlbum::currentList() {
  auto list = NRLogicService::shareService()->broadcastManagerGetBroadcastList(accountId_, serviceName_);
  if (!list) return std::nullopt;
  std::vector<std::shared_ptr<NRDataMsgRecord>> records;
  for (const auto& item : *list) records.push_back(std::dynamic_pointer_cast<NRDataMsgRecord>(item));
  return records;
}

// The arguments are ignored and the list is read again from the manager. A list that is missing
// and one that is empty are treated alike: the photos are cleared and the empty text appears.
void NRProfileMicroAlbum::broadcastManagerDidRefreshMsgList(bool, std::int32_t, const std::string&) {
  auto list = currentList();
  if (list && !list->empty()) {
    const int n = std::min<int>(static_cast<int>(list->size()), kSlots);
    for (int i = 0; i < n; ++i) {
      if ((*list)[i]) loadAlbumThumbnail(i, (*list)[i]);
    }
    labelAlbumEmpty_->setText("");
    return;
  }
  for (auto& view : photoImgView_) view->setImage(nullptr);
  labelAlbumEmpty_->setText(nrprofile::localized("no_album_yet"));
}

// Does nothing for a slot without a pending request, so it can be called repeatedly. The target
// pointer must be the same thumbnail view address that loadAlbumThumbnail passed to getImage.
void NRProfileMicroAlbum::cancelSlot(int slot) {
  if (!imageThumbnailRequestContext_[slot]) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(photoImgView_[slot].get()),
                                                           imageThumbnailRequestContext_[slot]);
  imageThumbnailRequestContext_[slot].reset();
}

void NRProfileMicroAlbum::loadAlbumThumbnail(int slot, const std::shared_ptr<NRDataMsgRecord>& record) {
  // Must come before the new request, which overwrites the slot's context; the old request could
  // not be cancelled after that.
  cancelSlot(slot);
  const auto url = record->imageUrl();
  if (!url || url->empty()) return;
  // A download may outlast the album, so the callback holds it weakly and does nothing once it has
  // gone.
  std::weak_ptr<NRProfileMicroAlbum> weak = std::static_pointer_cast<NRProfileMicroAlbum>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  // Each slot asks under its own thumbnail view, so that cancelling one slot
  // leaves a slot with the same address waiting.
  imageThumbnailRequestContext_[slot] = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, kThumbnailSize, false, 4, static_cast<const void*>(photoImgView_[slot].get()),
      [weak](const pf::core::Notification& n) {
        if (auto album = weak.lock()) album->imageThumbnailFinish(n);
      },
      {}, std::make_shared<NRAlbumThumbnailContext>(record->msgId()));
  // Filled when getImage has the picture at hand; otherwise the slot waits for the callback.
  if (image) setImageThumbnail(slot, image);
}

// Matches the answer to slots by address instead of by the slot that asked, and reads the list
// afresh because it may have changed meanwhile. If slots 0 and 2 show the same address, one answer
// fills both. A failed answer leaves the slots as they are.
void NRProfileMicroAlbum::imageThumbnailFinish(const pf::core::Notification& n) {
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return;
  auto request = std::dynamic_pointer_cast<NRGetImageRequest>(response->request());
  if (!request || !request->urlString()) return;
  auto list = currentList();
  if (!list || list->empty()) return;
  const int n2 = std::min<int>(static_cast<int>(list->size()), kSlots);
  for (int i = 0; i < n2; ++i) {
    const auto& record = (*list)[i];
    if (!record || !record->imageUrl() || !albumSameTextIgnoringCase(*record->imageUrl(), *request->urlString())) continue;
    // This slot is being served now, so its own request, if still pending, is dropped.
    cancelSlot(i);
    if (auto image = albumImageOf(*response)) setImageThumbnail(i, image);
  }
}

void NRProfileMicroAlbum::setImageThumbnail(int slot, const std::shared_ptr<pf::gfx::Image>& image) {
  if (slot < 0 || slot >= kSlots) return;
  // The frame picture is set here and not in build(), so a slot has no border until its first
  // thumbnail.
  photoBgView_[slot]->setImage(pf::gfx::imageNamed("pelto_timeline_xiangqing_vphoto_img_default.png"));
  photoImgView_[slot]->setContentMode(pf::ui::ContentMode::ScaleAspectFill);
  // Aspect fill lets the picture exceed the view, and clipping keeps the excess from covering the
  // frame.
  photoImgView_[slot]->setClipsToBounds(true);
  photoImgView_[slot]->setImage(image);
}

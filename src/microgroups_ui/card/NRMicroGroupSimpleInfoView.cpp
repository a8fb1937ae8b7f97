/*
 * Builds and fills the card that shows one micro-group: icon, lock mark, name, id and a button for
 * posting. build() creates the subviews once; afterwards a caller runs resetContent(), sets the
 * group and runs loadContent(), which also starts the icon request. The icon may be there at once
 * or arrive later in groupIconLoadFinish(), which checks that it still belongs to the group on
 * show. groupIconRequestContext_ is set while such a request is outstanding and is used to cancel
 * it.
 */
#include "microgroups_ui/NRMicroGroupSimpleInfoView.h"

#include <algorithm>
#include <cctype>

#include "compose/NREditViewController.h"
#include "foundation/GroupRecords.h"
#include "logic/NRContextNumber.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Rect;

namespace {

// The size test must come first, because std::equal reads as many characters from b as a has. The
// unsigned char casts are needed since std::tolower is undefined for negative values other than
// EOF.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The fallback keeps the layout usable when an image is missing: without the frame image, textX in
// build() still comes to 9 + 58 + 9 = 76.
pf::gfx::Size sizeOf(const std::shared_ptr<pf::gfx::Image>& image, double w, double h) {
  return image ? image->size() : pf::gfx::Size{w, h};
}

}  // namespace

// Building is a separate step because build() calls shared_from_this(), which does not work until
// make_shared has finished.
std::shared_ptr<NRMicroGroupSimpleInfoView> NRMicroGroupSimpleInfoView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRMicroGroupSimpleInfoView>(frame);
  view->build();
  return view;
}

NRMicroGroupSimpleInfoView::NRMicroGroupSimpleInfoView(const Rect& frame) : pf::ui::View(frame) {}

// The bare `this` is the target key given to getImage(), so the request can be cancelled here,
// where shared_from_this() no longer works.
NRMicroGroupSimpleInfoView::~NRMicroGroupSimpleInfoView() {
  if (groupIconRequestContext_)
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), groupIconRequestContext_);
}

void NRMicroGroupSimpleInfoView::build() {
  setBackgroundColor(pf::gfx::Color::clear());
  auto frameImage = pf::gfx::imageNamed(kFrameImage);
  const auto frameSize = sizeOf(frameImage, 58, 58);
  groupIconBgView_ = std::make_shared<pf::ui::ImageView>(Rect(9, 0, frameSize.width, frameSize.height));
  groupIconBgView_->setImage(frameImage);
  addSubview(groupIconBgView_);

  groupIconView_ = std::make_shared<pf::ui::ImageView>(Rect(4, 4, kHeadSize, kHeadSize));
  groupIconView_->setImage(pf::gfx::imageNamed(kDefaultHeadImage));
  groupIconView_->layer()->setCornerRadius(3);
  groupIconView_->layer()->setMasksToBounds(true);
  groupIconView_->layer()->setBorderWidth(1);
  groupIconView_->layer()->setBorderColor(pf::gfx::Color::clear());
  groupIconBgView_->addSubview(groupIconView_);

  auto lockImage = pf::gfx::imageNamed(kLockImage);
  const auto lockSize = sizeOf(lockImage, 14, 16);
  // Coordinates are relative to the icon frame. With the fallback sizes the lock ends at 61 by 58,
  // so it sticks out 3 to the right of the 58-wide frame and is flush with its bottom.
  privateIconView_ = std::make_shared<pf::ui::ImageView>(Rect(47, 42, lockSize.width, lockSize.height));
  privateIconView_->setImage(lockImage);
  groupIconBgView_->addSubview(privateIconView_);

  const double textX = groupIconBgView_->frame().origin.x + frameSize.width + 9;
  auto font = pf::gfx::Font::fontWithName("Heiti SC", 18);
  groupNameLabel_ = std::make_shared<pf::ui::Label>(Rect(textX, 6, 320, 20));
  groupNameLabel_->setFont(font);
  groupNameLabel_->setBackgroundColor(pf::gfx::Color::clear());
  groupNameLabel_->setClipsToBounds(true);
  addSubview(groupNameLabel_);
  groupIdLabel_ = std::make_shared<pf::ui::Label>(Rect(textX, 36, 320, 20));
  groupIdLabel_->setFont(font);
  groupIdLabel_->setTextColor(pf::gfx::Color::gray());
  groupIdLabel_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(groupIdLabel_);

  // The buttons belong to this view, so a strong capture in their handlers would form a cycle and
  // the view would never be freed.
  std::weak_ptr<NRMicroGroupSimpleInfoView> weak = std::static_pointer_cast<NRMicroGroupSimpleInfoView>(shared_from_this());
  // An untitled button laid over icon and labels, so a tap on either counts. With the fallback
  // frame it spans x 9 to 387 and stops just short of the post button at 391.
  groupInfoButton_ = std::make_shared<pf::ui::Button>(
      Rect(groupIconBgView_->frame().origin.x, groupIconBgView_->frame().origin.y, frameSize.width + 320, frameSize.height));
  groupInfoButton_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto v = weak.lock()) v->groupClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(groupInfoButton_);

  auto postImage = pf::gfx::imageNamed(kPostImage);
  const auto postSize = sizeOf(postImage, 78, 40);
  postButton_ = std::make_shared<pf::ui::Button>(Rect(391, 12, postSize.width, postSize.height));
  postButton_->setBackgroundImage(postImage, pf::ui::kControlStateNormal);
  postButton_->setBackgroundImage(pf::gfx::imageNamed(kPostPressedImage), pf::ui::kControlStateHighlighted);
  postButton_->setTitle(pf::core::Bundle::mainBundle()->localizedStringForKey("str_mgtimeline_discuss"),
                        pf::ui::kControlStateNormal);
  postButton_->setTitleColor(pf::gfx::Color::white(), pf::ui::kControlStateNormal);
  postButton_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto v = weak.lock()) v->postMessage();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(postButton_);
}

// Blanks the card but leaves groupInfo_ and a running icon request alone. Putting the default head
// back matters because loadContent() does not: a group without an icon URL would otherwise show
// the previous group's picture.
void NRMicroGroupSimpleInfoView::resetContent() {
  groupNameLabel_->setText(std::string());
  groupIdLabel_->setText(std::string());
  privateIconView_->setHidden(true);
  postButton_->setHidden(true);
  groupIconView_->setHidden(true);
  groupIconBgView_->setHidden(true);
  groupInfoButton_->setHidden(true);
  groupIconView_->setImage(pf::gfx::imageNamed(kDefaultHeadImage));
}

void NRMicroGroupSimpleInfoView::loadContent() {
  // Without a group the card stays as resetContent() left it, with its controls hidden.
  if (!groupInfo_) return;
  groupNameLabel_->setText(groupInfo_->wqName().value_or(std::string()));
  // Group 123 is shown as "@*123".
  groupIdLabel_->setText("@*" + std::to_string(groupInfo_->wqId()));
  postButton_->setHidden(false);
  groupIconView_->setHidden(false);
  groupIconBgView_->setHidden(false);
  groupInfoButton_->setHidden(false);
  // Only type 1 shows the lock.
  privateIconView_->setHidden(groupInfo_->wqType() != 1);
  loadGroupIcon();
}

void NRMicroGroupSimpleInfoView::loadGroupIcon() {
  // Done before the URL checks, so that switching to a group without an icon also drops the
  // previous group's request.
  cancelIconRequest();
  if (!groupInfo_) return;
  const auto url = groupInfo_->wqIconUrl();
  if (!url || url->empty()) return;
  // The path of the URL selects between two sets of arguments for the image request below.
  const bool head = url->find("/mqhead") != std::string::npos;
  std::weak_ptr<NRMicroGroupSimpleInfoView> weak = std::static_pointer_cast<NRMicroGroupSimpleInfoView>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  groupIconRequestContext_ = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, head ? 50 : 60, false, head ? 0 : 7, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto v = weak.lock()) v->groupIconLoadFinish(n);
      },
      {}, NRContextNumber::make(groupInfo_->wqId()));
  // getImage() may fill `image` during the call; if it does, the icon is shown right away without
  // waiting for the callback.
  if (image) setGroupIcon(image);
}

void NRMicroGroupSimpleInfoView::groupIconLoadFinish(const pf::core::Notification& notification) {
  // The request is over whatever its result, so the stored context is released before any of the
  // early returns.
  cancelIconRequest();
  auto response = notification.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return;
  std::shared_ptr<const pf::gfx::Image> image = response->image();
  if (response->isGif() && response->gifPath() && !response->gifPath()->empty()) {
    // When decoding fails, the still image from the response is kept.
    if (auto gif = NRImagesManagerV2::decodeGifFile(*response)) image = gif;
  }
  auto request = std::dynamic_pointer_cast<NRGetImageRequest>(response->request());
  if (!request || !request->context() || !image || !groupInfo_) return;
  // groupInfo_ may have changed since the request was sent, so the picture is used only if its URL
  // matches the present group's, ignoring case.
  const auto shown = groupInfo_->wqIconUrl();
  if (!request->urlString() || !shown || !equalsIgnoringCase(*request->urlString(), *shown)) return;
  setGroupIcon(image);
}

void NRMicroGroupSimpleInfoView::setGroupIcon(const std::shared_ptr<const pf::gfx::Image>& image) {
  groupIconView_->setImage(image);
}

void NRMicroGroupSimpleInfoView::cancelIconRequest() {
  // Makes repeated calls harmless, as the context is cleared after the first one.
  if (!groupIconRequestContext_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), groupIconRequestContext_);
  groupIconRequestContext_.reset();
}

void NRMicroGroupSimpleInfoView::postMessage() {
  if (groupInfo_) NREditViewController::shareShowNewEditViewControllerWithMicroGroupInf(groupInfo_);
}

// The delegate is called only if it says it handles this click. groupInfo_ is passed on as it is;
// after resetContent() the button stays hidden until loadContent() finds a group.
void NRMicroGroupSimpleInfoView::groupClicked() {
  auto d = delegate();
  if (d && d->answers(NRMsgItemViewProtocol::kPeltoGroupClicked)) d->peltoGroupClicked(groupInfo_);
}

/*
 * Shows the body of one message: text drawn from prepared frames, tappable overlays for links,
 * topics and users, and boxes for picture, album, video or music. A caller creates it with
 * initWithFrame, sets the tap options and then calls setWrapSubView for text with media or
 * setSubView for text alone. Layout, record and delegates are held weakly, so methods lock them
 * again and stop or pass null when they are gone. Thumbnails are filled in later, and taps are
 * passed on to the delegates.
 */
#include "timeline_ui/MsgBodyView.h"

#include <algorithm>
#include <cmath>

#include "app_shell/NRTapGestureButton.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecordTool.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "map/NRMapEventBlockButton.h"
#include "pf/core/Bundle.h"
#include "pf/core/Lock.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/TextLayouter.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Pasteboard.h"
#include "pf/ui/Transaction.h"
#include "richtext/NRElementButton.h"
#include "richtext/NRElementButtonView.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "timeline_ui/MsgBodyViewProtocol.h"

using pf::gfx::Rect;

namespace {

std::shared_ptr<pf::ui::ImageView> imageViewAt(const Rect& frame, const char* name) {
  auto view = std::make_shared<pf::ui::ImageView>(frame);
  view->setImage(pf::gfx::imageNamed(name));
  return view;
}

// An image view of the picture's natural size.
std::shared_ptr<pf::ui::ImageView> naturalImageView(const char* name) {
  auto image = pf::gfx::imageNamed(name);
  // A missing image gives a view of size 0 by 0 instead of a null pointer, so callers can place it
  // without a check.
  auto view = std::make_shared<pf::ui::ImageView>(Rect(0, 0, image ? image->size().width : 0,
                                                       image ? image->size().height : 0));
  view->setImage(image);
  return view;
}

void fadeIn(pf::ui::View& view) {
  view.setAlpha(0.3);
  auto* target = &view;
  auto keep = view.shared_from_this();
  // The block uses the raw pointer, while keep holds the view alive for as long as the block
  // exists.
  pf::ui::View::animateWithDuration(MsgBodyView::kThumbnailFadeDuration, [target, keep] { target->setAlpha(1); });
}

}  // namespace

// Takes the record from the layout's message or, failing that, from its private message. Only weak
// references are kept, so the caller must hold the layout and record for as long as the body is to
// work. The delegate is set here, before any overlay is built.
std::shared_ptr<MsgBodyView> MsgBodyView::initWithFrame(const Rect& frame,
                                                        const std::shared_ptr<NRMsgDetailedCellLayout>& layout,
                                                        const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  auto view = std::make_shared<MsgBodyView>(frame);
  view->cellLayout_ = layout;
  if (layout) {
    if (layout->dataMsgRecord()) {
      view->dataMsgRecord_ = layout->dataMsgRecord();
    } else if (layout->dataPrivateMsg()) {
      view->dataMsgRecord_ = layout->dataPrivateMsg()->messageRecord();
    }
  }
  view->setDelegate(delegate);
  return view;
}

MsgBodyView::MsgBodyView(const Rect& frame) : pf::ui::View(frame) { setBackgroundColor(pf::gfx::Color::clear()); }

MsgBodyView::~MsgBodyView() = default;

void MsgBodyView::setDelegate(const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  delegate_ = delegate;
  // The answers are cached for layoutSubviewsForLayoutFrame. Changing the delegate later does not
  // add or remove overlays that already exist.
  delegateSupportsUrlClick_ = delegate && delegate->answers(NRMsgItemViewProtocol::kUrlClicked);
  delegateSupportsTopicClick_ = delegate && delegate->answers(NRMsgItemViewProtocol::kTopicClicked);
  delegateSupportsUserClick_ = delegate && delegate->answers(NRMsgItemViewProtocol::kUserClicked);
}

// ---- Text -------------------------------------------------------------------

void MsgBodyView::layoutSubviewsForLayoutFrame(const std::shared_ptr<pf::gfx::TextFrame>& frame) {
  if (!frame) return;
  NRElementButtonKinds kinds;
  kinds.links = delegateSupportsUrlClick_;
  kinds.topics = delegateSupportsTopicClick_;
  kinds.users = delegateSupportsUserClick_;
  // If the delegate handles none of the three kinds, no overlays are built; the text itself is
  // drawn by drawRect regardless.
  if (!kinds.links && !kinds.topics && !kinds.users) return;
  pf::ui::Transaction::begin();
  // Implicit animations are off while the overlays are added, so they do not slide or fade into
  // place.
  pf::ui::Transaction::setDisableActions(true);
  {
    std::shared_ptr<const pf::gfx::AttributedString> string = frame->attributedString();
    // The string stays locked while the overlays are derived from it. The inner block releases the
    // lock before the transaction is committed, and the optional leaves it out when the frame has
    // no string.
    std::optional<pf::core::Synchronized> lock;
    if (string) lock.emplace(std::shared_ptr<const void>(string));
    auto self = std::static_pointer_cast<MsgBodyView>(shared_from_this());
    for (auto& model : NRElementButton::buttonsForLayoutFrame(*frame, kinds)) {
      // Short words get a touch area of at least 25 by 25 points.
      model->setMinimumHitSize({25, 25});
      auto overlay = NRElementButtonView::withModel(std::move(model));
      // Both branches end in overlayPressed; they differ only in whether the tap comes from a
      // gesture recognizer or from a control event.
      if (gestureRecognizerUsed_) {
        auto tap = std::make_shared<pf::ui::TapGestureRecognizer>();
        std::weak_ptr<MsgBodyView> weak = self;
        tap->addTarget(self, [weak](pf::ui::GestureRecognizer& g) {
          auto body = weak.lock();
          auto control = std::dynamic_pointer_cast<pf::ui::Control>(g.view());
          if (body && control) body->overlayPressed(*control);
        });
        overlay->addGestureRecognizer(tap);
      } else {
        overlay->addTarget(self, &MsgBodyView::overlayPressed, pf::ui::kControlEventTouchUpInside);
      }
      addSubview(overlay);
    }
  }
  pf::ui::Transaction::commit();
}

void MsgBodyView::overlayPressed(pf::ui::Control& control) {
  auto* overlay = dynamic_cast<NRElementButtonView*>(&control);
  auto delegate = delegate_.lock();
  if (!overlay || !delegate) return;
  const auto& model = *overlay->model();
  // The record may be gone by the time of the tap; the delegate then receives null.
  auto record = dataMsgRecord_.lock();
  switch (model.kind()) {
    case NRElementButtonKind::User:
      // An element without its value is ignored, so the delegate does not get an empty id, topic
      // or URL from here.
      if (model.peltoId()) delegate->userClicked(record, model.peltoId(), std::nullopt);
      break;
    case NRElementButtonKind::Topic:
      if (model.topicString()) delegate->topicClicked(record, model.topicString());
      break;
    case NRElementButtonKind::Link:
      if (model.url()) delegate->urlClicked(record, model.url());
      break;
  }
}

void MsgBodyView::fitHeight() {
  // The lowest edge of all parts sets the height: text ending at 60 and a picture ending at 159
  // give 159. The rectangles must therefore be set before this is called, and parts that are not
  // shown must leave theirs untouched.
  const double bottom = std::max({imageRect_.maxY(), videoRect_.maxY(), audioRect_.maxY(), msgRect_.maxY()});
  Rect f = frame();
  f.size.height = bottom;
  setFrame(f);
}

// Builds the text overlays first, then the optional tap area, then the media, and finally fits the
// height. A share album takes the place of the picture, and a visible music box takes the place of
// the video. Without a layout or a record, nothing is built and the frame stays as it was.
void MsgBodyView::setWrapSubView() {
  auto layout = cellLayout_.lock();
  if (!layout || !dataMsgRecord_.lock()) return;
  const Rect content = layout->msgContentRect();
  // The view's own origin stands for the content's origin, so the text starts at 0, 0 here.
  msgRect_ = Rect(0, 0, content.size.width, content.size.height);
  layoutSubviewsForLayoutFrame(layout->msgContentCompactLayoutFrame());
  layoutSubviewsForLayoutFrame(layout->msgContentWideLayoutFrame());
  if (needMessageClickBtn_) {
    // The tap area is added before the media, so that picture, video and music buttons lie above
    // it and receive their own taps.
    auto area = NRTapGestureButton::initWithFrame(bounds());
    area->setTag(kMessageClickTag);
    std::weak_ptr<MsgBodyView> weak = std::static_pointer_cast<MsgBodyView>(shared_from_this());
    area->addTapGestureTarget(weak, [weak](pf::ui::GestureRecognizer&) {
      if (auto body = weak.lock()) body->refMsgButtonAction();
    });
    addSubview(area);
  }
  auto record = dataMsgRecord_.lock();
  if (record->hasShareAlbum()) {
    setAlbumFrame();
  } else {
    setImageFrame();
  }
  // Audio that the layout does not want to show leaves the place to a video, if the message has
  // one.
  if (record->hasAudio() && layout->isShowAudioInfo()) {
    setAudioFrame();
  } else {
    setVideoFrame();
  }
  fitHeight();
  if (needMessageClickBtn_) {
    // The area was created with the height the view had before fitHeight, so it is stretched to
    // the final bounds; otherwise a tap near the bottom could miss it.
    if (auto area = viewWithTag(kMessageClickTag)) area->setFrame(bounds());
  }
}

void MsgBodyView::setSubView() {
  auto layout = cellLayout_.lock();
  if (!layout || !dataMsgRecord_.lock()) return;
  const Rect content = layout->msgContentRect();
  msgRect_ = Rect(0, 0, content.size.width, content.size.height);
  // Uses the single text frame rather than the compact and wide pair of setWrapSubView, and adds
  // neither media nor a tap area.
  layoutSubviewsForLayoutFrame(layout->msgContentLayoutFrame());
  fitHeight();
}

void MsgBodyView::drawRect(pf::gfx::BitmapContext& context, const Rect& rect) {
  pf::ui::View::drawRect(context, rect);
  auto layout = cellLayout_.lock();
  if (!layout) return;
  // The list holds addresses of what the layout returns by reference, so the locked layout must
  // live through the loop. Frames that are not set are skipped.
  for (const auto* frame : {&layout->msgContentLayoutFrame(), &layout->msgContentCompactLayoutFrame(),
                            &layout->msgContentWideLayoutFrame()}) {
    if (*frame) (*frame)->draw(context);
  }
}

// ---- Media ------------------------------------------------------------------

void MsgBodyView::addTapTarget(const Rect& rect, void (MsgBodyView::*action)()) {
  // The action is a member pointer called through a weak reference, so a button that outlives the
  // body does nothing. Call this after adding the images it should cover, because the button has
  // to lie above them.
  auto self = std::static_pointer_cast<MsgBodyView>(shared_from_this());
  std::weak_ptr<MsgBodyView> weak = self;
  if (gestureRecognizerUsed_) {
    auto button = NRMapEventBlockButton::initWithFrame(rect);
    button->setShowsTouchWhenHighlighted(true);
    button->addTapGestureTarget(weak, [weak, action](pf::ui::GestureRecognizer&) {
      if (auto body = weak.lock()) ((*body).*action)();
    });
    addSubview(button);
    return;
  }
  auto button = std::make_shared<pf::ui::Button>(rect);
  button->setShowsTouchWhenHighlighted(true);
  button->addTarget(
      weak, [weak, action](pf::ui::Control&, const pf::ui::Event*) {
        if (auto body = weak.lock()) ((*body).*action)();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(button);
}

void MsgBodyView::setImageFrame() {
  auto layout = cellLayout_.lock();
  auto record = dataMsgRecord_.lock();
  // Without a picture or URL, imageRect_ keeps its old value and so adds nothing new to the
  // height.
  if (!layout || !record || !record->hasPicture() || !record->imageUrl()) return;
  imageUrl_ = record->imageUrl();
  const Rect content = layout->msgContentRect();
  // The layout counts from the row's origin, this view from the content's origin. A picture at 60,
  // 100 in content starting at 60, 30 ends up at 0, 70.
  imageRect_ = layout->imageRect().offsetBy(-content.origin.x, -content.origin.y);
  const bool larger = layout->isShowLaragerImage();
  auto background = std::make_shared<pf::ui::ImageView>(imageRect_);
  if (auto image = pf::gfx::imageNamed("img_timeline_thumbnail_bg.png")) {
    background->setImage(larger ? image->stretchableImage(55, 45) : image);
  }
  addSubview(background);
  std::shared_ptr<pf::ui::ImageView> thumbnail;
  if (larger) {
    // The larger placeholder already has its final 360 by 270 size inside the border. The small
    // one fills the whole background until setImageThumbnail shrinks it.
    thumbnail = imageViewAt(Rect(imageRect_.origin.x + 6, imageRect_.origin.y + 9, 360, 270),
                            "img_timeline_pindao_default.png");
  } else {
    thumbnail = imageViewAt(imageRect_, "img_timeline_default_image.png");
  }
  thumbnail->setContentMode(pf::ui::ContentMode::ScaleAspectFill);
  thumbnail->setClipsToBounds(true);
  addSubview(thumbnail);
  // Only a weak reference is kept; the subview list owns the view, so it must have been added
  // before.
  imageThumbnailView_ = thumbnail;
  if (record->subCntType() == 1) {
    auto badge = naturalImageView("t_pelto_md_icon_gif.png");
    Rect f = badge->frame();
    // The mark ends 6 points before the right edge and starts 9 below the top, matching the
    // thumbnail's offset: with the edge at 110 and a width of 24, x is 80.
    f.origin = {imageRect_.maxX() - 6 - f.size.width, imageRect_.origin.y + 9};
    badge->setFrame(f);
    addSubview(badge);
  }
  addTapTarget(imageRect_, &MsgBodyView::imageButtonAction);
}

void MsgBodyView::setAlbumFrame() {
  auto layout = cellLayout_.lock();
  auto record = dataMsgRecord_.lock();
  // An album without a picture shows nothing, since setWrapSubView does not go on to setImageFrame
  // in that case.
  if (!layout || !record || !record->hasShareAlbum() || !record->hasPicture()) return;
  imageUrl_ = record->imageUrl();
  const Rect content = layout->msgContentRect();
  imageRect_ = layout->imageRect().offsetBy(-content.origin.x, -content.origin.y);
  const bool larger = layout->isShowLaragerImage();
  addSubview(imageViewAt(imageRect_, larger ? "pelto_detail_share_album_bg.png" : "pelto_timeline_share_album_bg.png"));
  const double inset = larger ? 15 : 10;
  // The cover is inset on all four sides: with 10 points, a 100 by 80 frame leaves 80 by 60.
  auto album = imageViewAt(imageRect_.insetBy(inset, inset), larger ? "pelto_detail_share_album_default.png"
                                                                      : "pelto_timeline_share_album_default.png");
  album->setContentMode(pf::ui::ContentMode::ScaleAspectFill);
  album->setClipsToBounds(true);
  addSubview(album);
  albumThumbnailView_ = album;
  auto tag = naturalImageView(larger ? "pelto_detail_share_album_tag.png" : "pelto_timeline_share_album_tag.png");
  Rect f = tag->frame();
  f.origin = {imageRect_.maxX() - f.size.width, imageRect_.origin.y};
  tag->setFrame(f);
  addSubview(tag);
  addTapTarget(imageRect_, &MsgBodyView::albumButtonAction);
}

void MsgBodyView::setVideoFrame() {
  auto layout = cellLayout_.lock();
  auto record = dataMsgRecord_.lock();
  if (!layout || !record || !record->hasVideo()) return;
  // The URL is stored before the next check, so it is known even when no still is shown.
  videoUrl_ = record->video()->shortUrl();
  // The larger layout shows no video still, and neither does a video without a preview URL;
  // videoRect_ then stays out of the height.
  if (!record->video()->miniPicUrl() || layout->isShowLaragerImage()) return;
  const Rect content = layout->msgContentRect();
  videoRect_ = layout->videoRect().offsetBy(-content.origin.x, -content.origin.y);
  addSubview(imageViewAt(videoRect_, "img_timeline_thumbnail_bg.png"));
  auto video = imageViewAt(videoRect_, "img_timeline_default_video.png");
  addSubview(video);
  videoThumbnailView_ = video;
  addTapTarget(videoRect_, &MsgBodyView::videoButtonAction);
}

void MsgBodyView::setAudioFrame() {
  auto layout = cellLayout_.lock();
  auto record = dataMsgRecord_.lock();
  if (!layout || !record) return;
  // The URL is stored here for audioButtonAction, which does nothing without it.
  if (record->hasAudio()) audioUrl_ = record->audio()->url();
  if (!layout->isShowAudioInfo()) return;
  const Rect content = layout->msgContentRect();
  audioRect_ = layout->audioRect().offsetBy(-content.origin.x, -content.origin.y);
  addSubview(imageViewAt(audioRect_, "timeline_cd_bg.png"));
  auto clip = std::make_shared<pf::ui::View>(
      Rect(audioRect_.origin.x, audioRect_.origin.y, audioRect_.size.width, audioRect_.size.height - 10));
  // The clip view is 10 points shorter than the box and cuts off the lower edge of the disc. Disc
  // coordinates are relative to the clip view, hence the origin 0, 0.
  clip->setClipsToBounds(true);
  auto disc = imageViewAt(Rect(0, 0, audioRect_.size.width, audioRect_.size.height), "timeline_cd_mid.png");
  // The tag lets audioButtonAction find the disc and hand it to the delegate.
  disc->setTag(kAudioDiscTag);
  clip->addSubview(disc);
  addSubview(clip);
  addSubview(imageViewAt(audioRect_, "timeline_cd_top.png"));
  // Truncation puts the title on whole points: x 10 gives 13.5 and so 13, and a width of 98 gives
  // 89.5 and so 89.
  auto title = std::make_shared<pf::ui::Label>(Rect(std::trunc(audioRect_.origin.x + 4 - 0.5),
                                                    std::trunc(audioRect_.origin.y + 57 - 0.5),
                                                    std::trunc(audioRect_.size.width - 8 - 0.5), 20));
  title->setBackgroundColor(pf::gfx::Color::clear());
  title->setFont(pf::gfx::Font::systemFont(14));
  title->setTextColor(pf::gfx::Color::rgba(0.243, 0.243, 0.243, 1));
  title->setTextAlignment(pf::gfx::TextAlignment::Center);
  auto name = record->audio() ? record->audio()->name() : std::nullopt;
  // Only an absent name is replaced by the localized text; an empty one is shown as it is.
  title->setText(name ? *name : pf::core::Bundle::mainBundle()->localizedStringForKey("unknown_music_name"));
  addSubview(title);
  // The music box always takes plain control events.
  auto button = std::make_shared<pf::ui::Button>(audioRect_);
  button->setShowsTouchWhenHighlighted(true);
  std::weak_ptr<MsgBodyView> weak = std::static_pointer_cast<MsgBodyView>(shared_from_this());
  button->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto body = weak.lock()) body->audioButtonAction();
      },
      pf::ui::kControlEventTouchUpInside);
  // The button has to lie above the title, or the label would cover part of the touch area.
  insertSubviewAbove(button, title);
}

// Replaces the placeholder in whichever of the two views was built, picture or album. A null image
// leaves the placeholder in place.
void MsgBodyView::setImageThumbnail(const ImageRef& image) {
  if (!image) return;
  if (auto view = imageThumbnailView_.lock()) {
    auto layout = cellLayout_.lock();
    Rect f = view->frame();
    if (layout && layout->isShowLaragerImage()) {
      f.size = {360, 270};
    } else {
      // The small picture moves inside the background's border: 6 points in, 9 down, 98 by 73. The
      // larger one keeps its origin, since setImageFrame already applied that offset.
      f = Rect(imageRect_.origin.x + 6, imageRect_.origin.y + 9, 98, 73);
    }
    view->setFrame(f);
    view->setImage(image);
    fadeIn(*view);
  }
  if (auto album = albumThumbnailView_.lock()) {
    // The album cover keeps its frame, because it was inset when it was created.
    album->setImage(image);
    fadeIn(*album);
  }
}

void MsgBodyView::setVideoThumbnail(const ImageRef& image) {
  auto view = videoThumbnailView_.lock();
  if (!image || !view) return;
  // Same place inside the border as for small pictures; until now the placeholder covered the
  // whole box.
  const Rect f(videoRect_.origin.x + 6, videoRect_.origin.y + 9, 98, 73);
  view->setFrame(f);
  view->setImage(image);
  view->setContentMode(pf::ui::ContentMode::ScaleAspectFill);
  view->setClipsToBounds(true);
  fadeIn(*view);
  // The 30-point play button is centred on the still: for a still at 6, 9 it starts at 6 + 34 = 40
  // and 9 + 21.5 = 30.5. It appears only with a loaded still and triggers the same action as the
  // button beneath it.
  auto play = std::make_shared<pf::ui::Button>(
      Rect(f.origin.x + (f.size.width - 30) / 2, f.origin.y + (f.size.height - 30) / 2, 30, 30));
  play->setImage(pf::gfx::imageNamed("videoPlayButton.png"), pf::ui::kControlStateNormal);
  std::weak_ptr<MsgBodyView> weak = std::static_pointer_cast<MsgBodyView>(shared_from_this());
  play->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto body = weak.lock()) body->videoButtonAction();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(play);
}

// ---- Taps -------------------------------------------------------------------

void MsgBodyView::imageButtonAction() {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  auto view = imageThumbnailView_.lock();
  // This is whatever the view shows at the moment, which is the placeholder if the thumbnail has
  // not arrived.
  ImageRef shown = view ? view->image() : nullptr;
  // The plain callback has priority; the variant with a rectangle is used only if the delegate
  // does not answer the plain one.
  if (delegate->answers(NRMsgItemViewProtocol::kImageClicked)) {
    delegate->imageClicked(dataMsgRecord_.lock(), imageUrl_, shown);
  } else if (delegate->answers(NRMsgItemViewProtocol::kImageClickedInWindow)) {
    // A null target view means window coordinates. If the thumbnail view is gone, an empty
    // rectangle is passed.
    const Rect inWindow = view ? view->convertRectToView(view->bounds(), nullptr) : Rect();
    delegate->imageClicked(dataMsgRecord_.lock(), imageUrl_, shown, inWindow);
  }
}

void MsgBodyView::videoButtonAction() {
  auto delegate = delegate_.lock();
  if (!delegate || !delegate->answers(NRMsgItemViewProtocol::kVideoImageClicked) || !videoUrl_) return;
  delegate->videoImageClicked(dataMsgRecord_.lock(), videoUrl_);
}

void MsgBodyView::audioButtonAction() {
  auto delegate = delegate_.lock();
  if (!delegate || !delegate->answers(NRMsgItemViewProtocol::kAudioImageClicked) || !audioUrl_) return;
  auto layout = cellLayout_.lock();
  // Name and author come from the layout's message record, or from its repeated message if only
  // that one has audio. The URL is the one this body stored itself. Without a matching audio
  // record, the tap is dropped.
  auto record = layout ? layout->dataMsgRecord() : nullptr;
  std::shared_ptr<NRDataAudio> audio;
  if (record && record->hasAudio()) {
    audio = record->audio();
  } else if (record && record->hasRefAudio()) {
    audio = record->refMsgRecord()->audio();
  } else {
    return;
  }
  delegate->audioImageClicked(dataMsgRecord_.lock(), audioUrl_, audio->name(), audio->author(),
                              viewWithTag(kAudioDiscTag));
}

void MsgBodyView::albumButtonAction() {
  auto delegate = delegate_.lock();
  auto record = dataMsgRecord_.lock();
  if (!delegate || !record || !delegate->answers(NRMsgItemViewProtocol::kShareAlbumClicked)) return;
  delegate->shareAlbumClicked(nullptr, record->shareAlbumAccountId());
}

void MsgBodyView::refMsgButtonAction() {
  // Taps on the whole message go to refMsgDelegate_, not to delegate_, and carry the tap area as
  // the sender.
  auto delegate = refMsgDelegate_.lock();
  if (!delegate || !dataMsgRecord_.lock()) return;
  delegate->refMsgButtonClicked(viewWithTag(kMessageClickTag));
}

// ---- Copy menu --------------------------------------------------------------

void MsgBodyView::addLongPressCopyGesture() {
  auto press = std::make_shared<pf::ui::LongPressGestureRecognizer>();
  press->addTarget(std::static_pointer_cast<MsgBodyView>(shared_from_this()), &MsgBodyView::showActionMenu);
  addGestureRecognizer(press);
}

void MsgBodyView::showActionMenu(pf::ui::GestureRecognizer& recognizer) {
  // A long press reports several states; reacting only to the first keeps the menu from being
  // opened again while the finger moves or lifts.
  if (recognizer.state() != pf::ui::GestureState::Began) return;
  auto menu = pf::ui::MenuController::sharedMenuController();
  menu->setMenuItems({std::make_shared<pf::ui::MenuItem>(
      pf::core::Bundle::mainBundle()->localizedStringForKey("PrivateMessage_copy"), kCopyAction)});
  // The menu sends its action to the first responder, so without this call the copy item would not
  // reach performAction.
  becomeFirstResponder();
  auto view = recognizer.view();
  const pf::gfx::Point at = recognizer.locationInView(view.get());
  // An empty rectangle at the finger makes the menu point at the touch rather than at the whole
  // view.
  menu->setTargetRect(Rect(at.x, at.y, 0, 0), view);
  menu->setMenuVisible(true, true);
}

void MsgBodyView::handleCopyContent() {
  auto layout = cellLayout_.lock();
  auto record = layout ? layout->dataMsgRecord() : nullptr;
  if (!record) return;
  // The copied text is built afresh from the record, not read from the drawn text frames.
  pf::ui::Pasteboard::generalPasteboard()->setString(MessageRecordTool::createContentShareText(*record));
}

// Accepting only the copy action keeps other standard menu entries from being enabled by this
// view.
bool MsgBodyView::canPerformAction(const std::string& action, const pf::core::Object*) { return action == kCopyAction; }

void MsgBodyView::performAction(const std::string& action, pf::core::Object*) {
  if (action == kCopyAction) handleCopyContent();
}

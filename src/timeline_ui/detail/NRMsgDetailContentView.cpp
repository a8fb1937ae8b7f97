/*
 * Builds the detail page of one message out of subviews and forwards taps on them to a delegate.
 * setViewFrame takes its rectangles and the message record from cellLayout_, puts up text,
 * placeholders, map and labels, and stores the media URLs that the tap actions later send. When a
 * real picture, GIF or video frame arrives, the thumbnail setters refit the placeholder views and
 * their buttons around it. The delegate is locked anew on each tap, and a tap does nothing once it
 * is gone. Buttons and the map need shared_from_this, so the view must already be owned by a
 * shared_ptr before it is laid out.
 */
#include "timeline_ui/NRMsgDetailContentView.h"

#include <algorithm>
#include <cmath>

#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "logic_facade/NRLogicService.h"
#include "map/POI.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/map/PinAnnotationView.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "timeline_ui/MsgBodyView.h"

using pf::gfx::Rect;
using pf::gfx::Size;
using Record = std::shared_ptr<NRDataMsgRecord>;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The map point of a coordinate on the unbounded Mercator plane (no clamping
// of the latitude, no wrapping of the longitude), so that a place beyond the
// world's edge lands outside the world rectangle.
pf::map::MapPoint unboundedMapPoint(pf::map::Coordinate c) {
  // Longitude -180 gives 0 and 0 gives half of kWorldSize; 190 gives 370/360 of it, which lies
  // past the right edge.
  const double x = (c.longitude + 180.0) / 360.0 * pf::map::kWorldSize;
  const double lat = c.latitude * kPi / 180.0;
  double y;
  // At the poles and beyond, the tangent below blows up or turns negative and its logarithm is
  // useless. Infinities stand in: y grows southwards, so north is minus infinity, and a later
  // clamp brings either one to an edge.
  if (lat >= kPi / 2) {
    y = -HUGE_VAL;
  } else if (lat <= -kPi / 2) {
    y = HUGE_VAL;
  } else {
    // At the equator the tangent is 1 and its logarithm 0, so y is exactly half of kWorldSize.
    y = (0.5 - std::log(std::tan(kPi / 4 + lat / 2)) / (2 * kPi)) * pf::map::kWorldSize;
  }
  return {x, y};
}

using pf::core::localized;

std::shared_ptr<pf::ui::Label> plainLabel(const Rect& frame, const std::string& text, double fontSize,
                                          std::uint32_t colour) {
  auto label = std::make_shared<pf::ui::Label>(frame);
  label->setBackgroundColor(pf::gfx::Color::clear());
  label->setFont(pf::gfx::Font::systemFont(fontSize));
  label->setTextColor(NRUtils::colorWithRGB(colour));
  label->setText(text);
  return label;
}

// Scales a size to a width / height, keeping its aspect.
Size toWidth(Size s, double w) { return s.width > 0 ? Size{w, s.height * w / s.width} : s; }
// A size without height comes back unchanged, which avoids a division by zero; toWidth does the
// same for a size without width.
Size toHeight(Size s, double h) { return s.height > 0 ? Size{s.width * h / s.height, h} : s; }

// Fits a picture into the rectangle: narrower first, then lower.
Size fitInto(Size s, const Rect& r) {
  // Only shrinks, so a small picture keeps its size. A 600 by 900 picture in a 300 by 300
  // rectangle first becomes 300 by 450, then 200 by 300; the height test must see the size already
  // narrowed.
  if (s.width > r.size.width) s = toWidth(s, r.size.width);
  if (s.height > r.size.height) s = toHeight(s, r.size.height);
  return s;
}

// The tap frame around a picture frame: at least 44 by 44, centred on the row
// across and on the picture down.
Rect tapFrame(Rect f, double cellWidth) {
  if (f.size.width < NRMsgDetailContentView::kMinTapSize) {
    f.size.width = NRMsgDetailContentView::kMinTapSize;
    // A frame 20 wide in a 480 cell becomes 44 wide at x = 218, whatever its x was before.
    f.origin.x = (cellWidth - NRMsgDetailContentView::kMinTapSize) / 2;
  }
  if (f.size.height < NRMsgDetailContentView::kMinTapSize) {
    // Moving up by half the missing height keeps the centre in place: a frame 30 high starts 7
    // higher and becomes 44 high.
    f.origin.y -= (NRMsgDetailContentView::kMinTapSize - f.size.height) / 2;
    f.size.height = NRMsgDetailContentView::kMinTapSize;
  }
  return f;
}

// The record holds whole millionths of a degree, so 39904200 becomes 39.9042.
pf::map::Coordinate degreesOf(const NRDataGpsInfo& gps) {
  return {static_cast<double>(gps.latitude()) / 1000000.0, static_cast<double>(gps.longitude()) / 1000000.0};
}

}  // namespace

// Moves a coordinate beyond the map's world to the nearest edge. One that is already inside is
// returned as it came, without the rounding of a trip through the projection and back. A latitude
// of 90 projects to minus infinity and is clamped to the top edge.
pf::map::Coordinate clampCoordinateToMapWorld(pf::map::Coordinate coordinate) {
  const pf::map::MapRect world = pf::map::worldRect();
  pf::map::MapPoint p = unboundedMapPoint(coordinate);
  if (pf::map::mapRectContainsPoint(world, p)) return coordinate;
  p.x = std::clamp(p.x, world.origin.x, world.origin.x + world.width);
  p.y = std::clamp(p.y, world.origin.y, world.origin.y + world.height);
  return pf::map::coordinateForMapPoint(p);
}

NRMsgDetailContentView::NRMsgDetailContentView(const Rect& frame) : BaseCellContentView(frame) {}

// The map view is shared, so dropping mapView_ need not end it; its delegate is cleared and it
// leaves its parent first.
NRMsgDetailContentView::~NRMsgDetailContentView() {
  if (mapView_) {
    mapView_->setDelegate({});
    mapView_->removeFromSuperview();
  }
  if (refreshIndicator_) refreshIndicator_->removeFromSuperview();
  if (gifImageIndicator_) gifImageIndicator_->removeFromSuperview();
}

// Makes a button that runs a member function of this view on touch up inside; the caller still has
// to add it as a subview. The handler holds the view weakly, because the view owns the button and
// a strong pointer would form a cycle that keeps both alive. shared_from_this throws when no
// shared_ptr owns the view yet, so this can't be called from the constructor.
std::shared_ptr<pf::ui::Button> NRMsgDetailContentView::tapButton(const Rect& frame,
                                                                  void (NRMsgDetailContentView::*action)()) {
  auto button = std::make_shared<pf::ui::Button>(frame);
  button->setShowsTouchWhenHighlighted(true);
  std::weak_ptr<NRMsgDetailContentView> weak = std::static_pointer_cast<NRMsgDetailContentView>(shared_from_this());
  button->addTarget(
      weak,
      [weak, action](pf::ui::Control&, const pf::ui::Event*) {
        if (auto view = weak.lock()) ((*view).*action)();
      },
      pf::ui::kControlEventTouchUpInside);
  return button;
}

// Needs cellLayout_ and builds nothing without it. The order of the calls is also the stacking
// order, since subviews added later lie above earlier ones.
void NRMsgDetailContentView::setViewFrame() {
  if (!cellLayout_) return;
  setBackgroundColor(pf::gfx::Color::clear());
  setMsgContentFrame();
  setRefMsgBgFrame();
  auto record = cellLayout_->dataMsgRecord();
  // Album and picture share imageThumbnailButton_ and imageUrl_, so just one of them is built, and
  // an album wins over a picture.
  if (record && (record->hasShareAlbum() || record->hasRefShareAlbum())) {
    setAlbumFrame();
  } else {
    setImageFrame();
  }
  setVideoFrame();
  // In a micro group no player is built, so this pass leaves audioUrl_ alone, and
  // audioButtonAction does nothing while it is unset.
  if (!cellLayout_->isInMicroGroup()) setAudioFrame();
  setMapFrame();
  setDetailedPostTimeFrame();
  setDetailedPostOriginFrame();
  // Types 3 and 4 get neither count label nor refresh button, which is why updateRefCount and the
  // refresh methods check for them.
  if (record && record->msgType() != 4 && record->msgType() != 3) setDetailedRefTimesFrame();
}

void NRMsgDetailContentView::setMsgContentFrame() {
  auto delegate = delegate_.lock();
  msgBodyView_ = MsgBodyView::initWithFrame(cellLayout_->msgContentRect(), cellLayout_, delegate);
  msgBodyView_->setSubView();
  msgBodyView_->addLongPressCopyGesture();
  addSubview(msgBodyView_);
  // The referred message's body takes its frame from the outer layout but its content from the
  // nested layout of that message.
  refMsgBodyView_ =
      MsgBodyView::initWithFrame(cellLayout_->refMsgContentRect(), cellLayout_->refMsgDetailedCellLayout(), delegate);
  refMsgBodyView_->setSubView();
  refMsgBodyView_->addLongPressCopyGesture();
  addSubview(refMsgBodyView_);
}

void NRMsgDetailContentView::setRefMsgBgFrame() {
  // An empty rectangle in the layout means there is no background to draw.
  if (!cellLayout_ || cellLayout_->refMsgBgRect().isEmpty()) return;
  auto bg = std::make_shared<pf::ui::ImageView>(cellLayout_->refMsgBgRect());
  if (auto image = pf::gfx::imageNamed(kRefBgImage)) bg->setImage(image->stretchableImage(10, 10));
  addSubview(bg);
  // The text bodies were added before this, so without the move to the back the background would
  // cover them.
  sendSubviewToBack(bg);
}

namespace {

// The record carrying a picture or an album.
Record pictureCarrier(const Record& record, bool album) {
  // The message's own picture or album comes before that of the message it refers to. The result
  // can be null even when the record reports a referred picture, if the referred record itself is
  // absent, so callers check it.
  if (!record) return nullptr;
  if (album ? record->hasShareAlbum() : record->hasPicture()) return record;
  if (album ? record->hasRefShareAlbum() : record->hasRefPicture()) return record->refMsgRecord();
  return nullptr;
}

}  // namespace

void NRMsgDetailContentView::setImageFrame() {
  auto carrier = pictureCarrier(cellLayout_->dataMsgRecord(), false);
  if (!carrier || !carrier->imageUrl()) return;
  auto placeholder = pf::gfx::imageNamed(kImagePlaceholder);
  // Without a placeholder no view, button or URL is set up, and setImageThumbnail then finds no
  // picture view to fill.
  if (!placeholder) return;
  const Rect r = cellLayout_->imageRect();
  Size size = placeholder->size();
  // In a wide or square slot the placeholder takes the slot's height: 100 by 100 in a 300 by 200
  // slot becomes 200 by 200. In a tall slot it keeps its natural size.
  if (r.size.width >= r.size.height) size = toHeight(size, r.size.height);
  const Rect frame(r.origin.x, r.origin.y, size.width, size.height);
  imageThumbnailView_ = std::make_shared<pf::ui::ImageView>(frame);
  imageThumbnailView_->setImage(placeholder);
  addSubview(imageThumbnailView_);
  // The button has the same frame as the picture and is added after it, so it lies on top and
  // receives the taps.
  imageThumbnailButton_ = tapButton(frame, &NRMsgDetailContentView::imageButtonAction);
  addSubview(imageThumbnailButton_);
  imageUrl_ = carrier->imageUrl();
}

void NRMsgDetailContentView::setAlbumFrame() {
  auto carrier = pictureCarrier(cellLayout_->dataMsgRecord(), true);
  if (!carrier || !carrier->imageUrl()) return;
  const Rect r = cellLayout_->imageRect();
  // Keeps the layout's size and y but centres the album across the cell: 200 wide in a 480 cell
  // starts at x = 140.
  const Rect a((cellLayout_->cellRect().size.width - r.size.width) / 2, r.origin.y, r.size.width, r.size.height);
  auto bg = std::make_shared<pf::ui::ImageView>(a);
  bg->setImage(pf::gfx::imageNamed(kAlbumBgImage));
  addSubview(bg);
  // The cover sits 15 inside the background on each side. A frame less than 30 wide or high would
  // give a negative size, so it stops at 0.
  albumThumbnailView_ = std::make_shared<pf::ui::ImageView>(
      Rect(a.origin.x + 15, a.origin.y + 15, std::max(0.0, a.size.width - 30), std::max(0.0, a.size.height - 30)));
  albumThumbnailView_->setImage(pf::gfx::imageNamed(kAlbumDefaultImage));
  albumThumbnailView_->setClipsToBounds(true);
  albumThumbnailView_->setContentMode(pf::ui::ContentMode::ScaleAspectFill);
  addSubview(albumThumbnailView_);
  // The tag fills the top right corner and is added after the cover so that it shows above it.
  auto tag = std::make_shared<pf::ui::ImageView>(Rect(a.maxX() - 76, a.origin.y, 76, 76));
  tag->setImage(pf::gfx::imageNamed(kAlbumTagImage));
  addSubview(tag);
  // The button spans the whole background, so the border around the cover can be tapped too.
  imageThumbnailButton_ = tapButton(a, &NRMsgDetailContentView::albumButtonAction);
  addSubview(imageThumbnailButton_);
  imageUrl_ = carrier->imageUrl();
}

void NRMsgDetailContentView::setVideoFrame() {
  auto record = cellLayout_->dataMsgRecord();
  if (!record) return;
  // The record's own video is preferred. If that one lacks a short URL, the method ends without
  // trying the referred message's video.
  Record carrier = record->hasVideo() ? record : record->hasRefVideo() ? record->refMsgRecord() : nullptr;
  if (!carrier || !carrier->video() || !carrier->video()->shortUrl()) return;
  auto placeholder = pf::gfx::imageNamed(kVideoPlaceholder);
  if (!placeholder) return;
  const Rect r = cellLayout_->videoRect();
  Size size = placeholder->size();
  if (r.size.width >= r.size.height) size = toHeight(size, r.size.height);
  // Unlike a picture, a video has no image view of its own: the button shows the thumbnail as its
  // background, and setVideoThumbnail later replaces it there.
  videoThumbnailButton_ =
      tapButton(Rect(r.origin.x, r.origin.y, size.width, size.height), &NRMsgDetailContentView::videoButtonAction);
  videoThumbnailButton_->setBackgroundImage(placeholder, pf::ui::kControlStateNormal);
  videoThumbnailButton_->setBackgroundImage(placeholder, pf::ui::kControlStateHighlighted);
  addSubview(videoThumbnailButton_);
  videoUrl_ = carrier->video()->shortUrl();
}

void NRMsgDetailContentView::setAudioFrame() {
  auto record = cellLayout_->dataMsgRecord();
  if (!record) return;
  // Decides both whose audio is shown and how far it is indented: 15 for the message's own, 30 for
  // that of a referred message.
  const bool own = record->hasAudio();
  Record carrier = own ? record : record->hasRefAudio() ? record->refMsgRecord() : nullptr;
  if (!carrier || !carrier->audio() || !carrier->audio()->url()) return;
  auto audio = carrier->audio();
  const double inset = own ? 15 : 30;
  const Rect r = cellLayout_->audioRect();
  const double cellWidth = 480;

  // For the message's own audio the logo starts at 480 - 15 - 80 = 385. Its top is 27 above the
  // bottom of the rectangle and it is 25 high, which leaves a gap of 2.
  auto logo = std::make_shared<pf::ui::ImageView>(Rect(cellWidth - inset - 80, r.origin.y + r.size.height - 27, 76, 25));
  logo->setImage(pf::gfx::imageNamed(kMusicLogoImage));
  addSubview(logo);

  // The frame starts empty because the button's place depends on the text widths measured below.
  audioThumbnailButton_ = tapButton({}, &NRMsgDetailContentView::audioButtonAction);
  audioThumbnailButton_->setBackgroundImage(pf::gfx::imageNamed(kMusicPlayImage), pf::ui::kControlStateNormal);
  audioThumbnailButton_->setBackgroundImage(pf::gfx::imageNamed(kMusicPlayPressedImage),
                                            pf::ui::kControlStateHighlighted);

  const std::string name = audio->name() ? *audio->name() : localized("unknown_music_name");
  const std::string author = audio->author() ? *audio->author() : localized("unknown_music_author");
  auto nameFont = pf::gfx::Font::systemFont(18);
  auto authorFont = pf::gfx::Font::systemFont(16);
  const double room = std::max(0.0, r.size.width - 30);
  double n = std::min(pf::gfx::sizeWithFont(name, *nameFont).width, room);
  double a = std::min(pf::gfx::sizeWithFont(author, *authorFont).width, room);
  // The button and the texts are centred as one group. With a rectangle 450 wide, inset 15, a name
  // of 200 and an author of 100, c is 348, m is 200 and left is trunc(15 + 148 * 0.5) = 89, so the
  // button starts at 99 and the texts at 151.
  const double c = r.size.width - 102;
  n = std::min(n, c);
  // The author line may take 80 less than the name line, as the logo occupies the lower right.
  a = std::min(a, c - 80);
  // In a rectangle narrower than 102, c is negative and so are the widths after the limits above;
  // raising them to 0 has to come last.
  n = std::max(0.0, n);
  a = std::max(0.0, a);
  const double m = std::max(n, a);
  const double left = std::trunc(inset + (c - m) * 0.5);

  audioThumbnailButton_->setFrame(Rect(left + 10, std::trunc(r.origin.y + 3), 42, 42));
  auto nameLabel = plainLabel(Rect(std::trunc(left + 62), std::trunc(r.origin.y), n, 24), name, 18, 0x000000);
  nameLabel->setTextColor(pf::gfx::Color::black());
  nameLabel->setLineBreakMode(pf::gfx::LineBreakMode::TruncateTail);
  auto authorLabel =
      plainLabel(Rect(std::trunc(left + 62), std::trunc(r.origin.y + 24), a, 20), author, 16, 0x000000);
  authorLabel->setTextColor(pf::gfx::Color::rgba(0.4, 0.4, 0.4, 1));
  authorLabel->setLineBreakMode(pf::gfx::LineBreakMode::TruncateTail);
  // A clear button over both text lines, as wide as the longer one, so that tapping the text acts
  // like tapping the play button. It is added last to lie above the labels.
  auto overlay = tapButton(Rect(left + 62, r.origin.y, m, r.size.height), &NRMsgDetailContentView::audioButtonAction);
  overlay->setBackgroundColor(pf::gfx::Color::clear());

  addSubview(audioThumbnailButton_);
  addSubview(nameLabel);
  addSubview(authorLabel);
  addSubview(overlay);
  audioUrl_ = audio->url();
}

// Picks the record whose position is shown, the message's own before the referred one. setMapFrame
// and mapClicked both go through here, so a tap reports the place on the map.
std::shared_ptr<NRDataMsgRecord> NRMsgDetailContentView::mapRecord() const {
  auto record = cellLayout_ ? cellLayout_->dataMsgRecord() : nullptr;
  if (!record) return nullptr;
  if (record->getisSelfHaveGps()) return record;
  auto ref = record->refMsgRecord();
  if (ref && ref->getisSelfHaveGps()) return ref;
  return nullptr;
}

void NRMsgDetailContentView::setMapFrame() {
  auto carrier = mapRecord();
  if (!carrier || !carrier->gpsInfo()) return;
  mapView_ = std::make_shared<pf::map::MapView>(cellLayout_->mapRect());
  // The map is a still preview: it neither scrolls nor zooms, and the clear button laid over it
  // below takes the taps.
  mapView_->setScrollEnabled(false);
  mapView_->setZoomEnabled(false);
  // Set before the annotation is added, so that viewForAnnotation is in place to supply its pin.
  mapView_->setDelegate(std::static_pointer_cast<NRMsgDetailContentView>(shared_from_this()));
  mapView_->setClipsToBounds(true);
  mapView_->layer()->setCornerRadius(3);
  mapView_->layer()->setBorderWidth(1);
  mapView_->layer()->setBorderColor(NRUtils::colorWithRGB(kMapBorderColor));
  const pf::map::Coordinate place = degreesOf(*carrier->gpsInfo());
  // The centre is clamped because the recorded position may lie outside the map's world; the
  // annotation keeps the position as recorded.
  mapView_->setRegion({clampCoordinateToMapWorld(place), {kMapSpan, kMapSpan}}, false);
  mapView_->removeAnnotations(mapView_->annotations());
  mapView_->addAnnotation(POI::initWithCoords(place));
  addSubview(mapView_);
  auto button = tapButton(cellLayout_->mapRect(), &NRMsgDetailContentView::mapClicked);
  button->setShowsTouchWhenHighlighted(false);
  button->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(button);
  // Reached only once a map has been built, so the address line doesn't appear without one.
  setLbsInfoFrame();
}

void NRMsgDetailContentView::setLbsInfoFrame() {
  auto record = cellLayout_ ? cellLayout_->dataMsgRecord() : nullptr;
  if (!record) return;
  auto ref = record->refMsgRecord();
  Record owner;
  std::uint32_t colour = kOwnTextColor;
  if (ref && ref->getisSelfHaveGps()) {
    owner = ref;
    colour = kRefTextColor;
  } else if (record->getisSelfHaveGps()) {
    owner = record;
  } else {
    return;
  }
  auto gps = owner->gpsInfo();
  if (!gps) return;
  setLocationIconFrame();
  // A missing or empty mchtName falls back to the address, and a missing address to an empty text.
  const auto& name = gps->mchtName();
  const std::string text = name && !name->empty() ? *name : gps->address().value_or("");
  addSubview(plainLabel(cellLayout_->addressRect(), text, cellLayout_->lbsAddressFontSize(), colour));
}

void NRMsgDetailContentView::setDetailedPostTimeFrame() {
  auto record = cellLayout_->dataMsgRecord();
  if (!record) return;
  auto ref = record->refMsgRecord();
  // The referred message's time needs both a rectangle from the layout and the record itself. The
  // message's own time label is added in either case, with empty text if there is no time.
  if (!cellLayout_->refPostTimeRect().isEmpty() && ref) {
    addSubview(plainLabel(cellLayout_->refPostTimeRect(), ref->showTimeforDetailContent().value_or(""),
                          cellLayout_->postTimeFontSize(), kRefTextColor));
  }
  addSubview(plainLabel(cellLayout_->postTimeRect(), record->showTimeforDetailContent().value_or(""),
                        cellLayout_->postTimeFontSize(), kOwnTextColor));
}

// Follows the same pattern as the post times: the referred source only with a rectangle and a
// record, the message's own source in either case.
void NRMsgDetailContentView::setDetailedPostOriginFrame() {
  auto record = cellLayout_->dataMsgRecord();
  if (!record) return;
  auto ref = record->refMsgRecord();
  if (!cellLayout_->refPostOriginRect().isEmpty() && ref) {
    addSubview(plainLabel(cellLayout_->refPostOriginRect(), ref->showSource().value_or(""),
                          cellLayout_->postOriginFontSize(), kRefTextColor));
  }
  addSubview(plainLabel(cellLayout_->postOriginRect(), record->showSource().value_or(""),
                        cellLayout_->postOriginFontSize(), kOwnTextColor));
}

std::string NRMsgDetailContentView::refCountText(const NRDataMsgRecord& record) {
  // Both conditions are needed for the group wording; they choose only the text in front of the
  // number. A count of 12 ends in "(12)".
  const bool groupMessage = record.wqId() > 0 && record.wqType() == 1;
  // A repost lists the comments of the message it passes on (comments made
  // here go there too): the count is that thread's.
  const auto thread = record.refMsgRecord();
  // The referred thread's number is used even when it is 0; the two counts are never added
  // together.
  const std::int32_t count = thread ? thread->forwardTimes() : record.forwardTimes();
  return localized(groupMessage ? "msg_detail_comment" : "msg_detail_comment_count") + "(" +
         std::to_string(count) + ")";
}

// The layout has to be recalculated before refTimesRect is read, or the label would get the
// rectangle from before the change. Does nothing until setDetailedRefTimesFrame has made the
// label.
void NRMsgDetailContentView::updateRefCount() {
  auto record = cellLayout_ ? cellLayout_->dataMsgRecord() : nullptr;
  if (!record || !refCountLabel_) return;
  cellLayout_->relayoutDetailedMsgRefCountFrame();
  refCountLabel_->setText(refCountText(*record));
  refCountLabel_->setFrame(cellLayout_->refTimesRect());
}

void NRMsgDetailContentView::setDetailedRefTimesFrame() {
  auto record = cellLayout_->dataMsgRecord();
  if (!record) return;
  refCountLabel_ =
      plainLabel(cellLayout_->refTimesRect(), refCountText(*record), cellLayout_->refTimesFontSize(), kOwnTextColor);
  addSubview(refCountLabel_);
  Rect frame = cellLayout_->refreshButtonRect();
  frame.origin.y -= 8;
  refreshBtn_ = tapButton(frame, &NRMsgDetailContentView::refreshBtnClicked);
  refreshBtn_->setShowsTouchWhenHighlighted(false);
  refreshBtn_->setImage(pf::gfx::imageNamed(kRefreshImage), pf::ui::kControlStateNormal);
  refreshBtn_->setImage(pf::gfx::imageNamed(kRefreshPressedImage), pf::ui::kControlStateHighlighted);
  addSubview(refreshBtn_);
  // The indicator is prepared here, 20 by 20 on the button's centre, but not shown;
  // startRefreshIndicator adds it. An existing one is kept.
  if (!refreshIndicator_) {
    refreshIndicator_ = std::make_shared<pf::ui::ActivityIndicatorView>(
        Rect(frame.midX() - 10, frame.midY() - 10, 20, 20), pf::ui::ActivityIndicatorViewStyle::Gray);
  }
}

void NRMsgDetailContentView::setImageThumbnail(const ImageRef& image) {
  if (!image) return;
  // The album cover keeps its frame, since its content mode fills and clips; only the plain
  // picture below is resized.
  if (albumThumbnailView_) albumThumbnailView_->setImage(image);
  if (!imageThumbnailView_) return;
  const Size s = fitInto(image->size(), cellLayout_ ? cellLayout_->imageRect() : imageThumbnailView_->frame());
  const double cellWidth = cellLayout_ ? cellLayout_->cellRect().size.width : frame().size.width;
  // The picture keeps its top edge and is centred across the cell: one 200 wide in a 480 cell
  // starts at x = 140.
  const Rect f((cellWidth - s.width) / 2, imageThumbnailView_->frame().origin.y, s.width, s.height);
  // The tap area may be larger than the picture, so a tiny thumbnail can still be hit.
  if (imageThumbnailButton_) imageThumbnailButton_->setFrame(tapFrame(f, cellWidth));
  imageThumbnailView_->setFrame(f);
  imageThumbnailView_->setImage(image);
  gifImageView_.reset();
}

void NRMsgDetailContentView::setGifImageThumbnail(const std::shared_ptr<pf::ui::ImageView>& gifView) {
  if (!gifView || !cellLayout_) return;
  const Size s = fitInto(gifView->bounds().size, cellLayout_->imageRect());
  const double cellWidth = cellLayout_->cellRect().size.width;
  const double y = imageThumbnailView_ ? imageThumbnailView_->frame().origin.y : cellLayout_->imageRect().origin.y;
  const Rect f((cellWidth - s.width) / 2, y, s.width, s.height);
  if (imageThumbnailButton_) imageThumbnailButton_->setFrame(tapFrame(f, cellWidth));
  // The still picture moves along with the GIF because imageButtonAction reports its frame, and
  // later thumbnails take their y from it.
  if (imageThumbnailView_) imageThumbnailView_->setFrame(f);
  gifView->setFrame(f);
  // This reference is weak, so it is the subview list that keeps the GIF view alive within this
  // class.
  gifImageView_ = gifView;
  // The GIF goes below the button so that taps still reach it. That works only while the button is
  // a direct child of this view; otherwise the GIF is added on top.
  if (imageThumbnailButton_ && imageThumbnailButton_->superview().get() == this) {
    insertSubviewBelow(gifView, imageThumbnailButton_);
  } else {
    addSubview(gifView);
  }
  auto button = imageThumbnailButton_;
  if (button) button->setAlpha(0.6);
  gifView->setAlpha(0.6);
  // The closure holds both views by shared pointer, so they outlast the call even if the members
  // change before it runs.
  pf::ui::View::animateWithDuration(MsgBodyView::kThumbnailFadeDuration, [button, gifView] {
    if (button) button->setAlpha(1.0);
    gifView->setAlpha(1.0);
  });
}

void NRMsgDetailContentView::setVideoThumbnail(const ImageRef& image) {
  if (!image || !videoThumbnailButton_ || !cellLayout_) return;
  // A copy taken before any new layout, so the height limit below is still the one from before
  // relayoutWithVideoThumbnail.
  const Rect r = cellLayout_->videoRect();
  Size s = image->size();
  if (s.width > r.size.width) {
    s = toWidth(s, r.size.width);
    // The layout receives the size after narrowing but before the height limit: 600 by 300 in a
    // slot 300 wide is passed on as 300 by 150. A picture that already fits across causes no new
    // layout.
    cellLayout_->relayoutWithVideoThumbnail(s);
  }
  if (s.height > r.size.height) s = toHeight(s, r.size.height);
  const Rect f((cellLayout_->cellRect().size.width - s.width) / 2, videoThumbnailButton_->frame().origin.y, s.width,
               s.height);
  videoThumbnailButton_->setFrame(f);
  videoThumbnailButton_->setBackgroundImage(image, pf::ui::kControlStateNormal);
  videoThumbnailButton_->setBackgroundImage(image, pf::ui::kControlStateHighlighted);
  gifImageView_.reset();
  // The play symbol is a button of its own, 30 by 30 on the middle of the thumbnail. It covers
  // that part of the larger button, so it carries the same action.
  auto play = tapButton(Rect(f.midX() - 15, f.midY() - 15, 30, 30), &NRMsgDetailContentView::videoButtonAction);
  play->setShowsTouchWhenHighlighted(false);
  play->setImage(pf::gfx::imageNamed(kVideoPlayImage), pf::ui::kControlStateNormal);
  addSubview(play);
}

NRMsgDetailContentView::ImageRef NRMsgDetailContentView::getImageThumbnail() const {
  return imageThumbnailView_ ? imageThumbnailView_->image() : nullptr;
}

void NRMsgDetailContentView::startLoadingGifIndicator() {
  if (!gifImageIndicator_) {
    gifImageIndicator_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::Gray);
    gifImageIndicator_->setHidesWhenStopped(true);
  } else {
    // Removing and adding again brings a reused indicator above subviews added since its last use.
    gifImageIndicator_->removeFromSuperview();
  }
  addSubview(gifImageIndicator_);
  // The side comes from the indicator's own frame, so centring moves it without resizing it.
  const double side = gifImageIndicator_->frame().size.width;
  auto centre = [&](const Rect& f) {
    gifImageIndicator_->setFrame(Rect(f.midX() - side / 2, f.midY() - side / 2, side, side));
  };
  // The picture or album button is preferred over the video button. With neither, the indicator
  // stays where its frame already is.
  if (imageThumbnailButton_) {
    centre(imageThumbnailButton_->frame());
  } else if (videoThumbnailButton_) {
    centre(videoThumbnailButton_->frame());
  }
  gifImageIndicator_->startAnimating();
}

void NRMsgDetailContentView::stopLoadingGifIndicator() {
  if (!gifImageIndicator_) return;
  gifImageIndicator_->stopAnimating();
  // The object itself is kept so that the next start can reuse it.
  gifImageIndicator_->removeFromSuperview();
}

void NRMsgDetailContentView::startRefreshIndicator() {
  if (!refreshIndicator_) {
    // Without a refresh button the rectangle is empty and the indicator is centred on the view's
    // origin.
    const Rect f = refreshBtn_ ? refreshBtn_->frame() : Rect();
    refreshIndicator_ = std::make_shared<pf::ui::ActivityIndicatorView>(
        Rect(f.midX() - 10, f.midY() - 10, 20, 20), pf::ui::ActivityIndicatorViewStyle::Gray);
  }
  refreshIndicator_->setHidesWhenStopped(true);
  addSubview(refreshIndicator_);
  refreshIndicator_->startAnimating();
  // stopRefreshIndicator acts only while this is set, so a stop without a start changes nothing.
  isRefreshing_ = true;
}

void NRMsgDetailContentView::stopRefreshIndicator() {
  if (!isRefreshing_) return;
  if (refreshIndicator_) {
    refreshIndicator_->stopAnimating();
    refreshIndicator_->removeFromSuperview();
  }
  // Puts back what refreshBtnClicked took out of the view.
  if (refreshImgView_) addSubview(refreshImgView_);
  if (refreshBtn_) addSubview(refreshBtn_);
  ResetRefCount();
  isRefreshing_ = false;
}

void NRMsgDetailContentView::imageButtonAction() {
  auto delegate = delegate_.lock();
  auto record = cellLayout_ ? cellLayout_->dataMsgRecord() : nullptr;
  if (!delegate) return;
  ImageRef shown = imageThumbnailView_ ? imageThumbnailView_->image() : nullptr;
  // The still thumbnail is handed over first; the GIF's image serves only when there is none, and
  // the result may still be null.
  if (!shown) {
    if (auto gif = gifImageView_.lock()) shown = gif->image();
  }
  // A delegate gets one call at most. The form without a rectangle is preferred, and the other
  // adds the thumbnail's frame converted out of this view's coordinates, or an empty one without a
  // thumbnail.
  if (delegate->answers(NRMsgItemViewProtocol::kImageClicked)) {
    delegate->imageClicked(record, imageUrl_, shown);
  } else if (delegate->answers(NRMsgItemViewProtocol::kImageClickedInWindow)) {
    Rect inWindow = imageThumbnailView_ ? imageThumbnailView_->frame() : Rect();
    if (imageThumbnailView_) inWindow = convertRectToView(inWindow, nullptr);
    delegate->imageClicked(record, imageUrl_, shown, inWindow);
  }
}

void NRMsgDetailContentView::albumButtonAction() {
  auto delegate = delegate_.lock();
  auto record = cellLayout_ ? cellLayout_->dataMsgRecord() : nullptr;
  if (!delegate || !record || !delegate->answers(NRMsgItemViewProtocol::kShareAlbumClicked)) return;
  delegate->shareAlbumClicked(nullptr, record->shareAlbumAccountId());
}

void NRMsgDetailContentView::videoButtonAction() {
  auto delegate = delegate_.lock();
  if (!delegate || !videoUrl_ || !delegate->answers(NRMsgItemViewProtocol::kVideoImageClicked)) return;
  delegate->videoImageClicked(cellLayout_ ? cellLayout_->dataMsgRecord() : nullptr, videoUrl_);
}

void NRMsgDetailContentView::audioButtonAction() {
  auto delegate = delegate_.lock();
  auto record = cellLayout_ ? cellLayout_->dataMsgRecord() : nullptr;
  if (!delegate || !record || !audioUrl_ || !delegate->answers(NRMsgItemViewProtocol::kAudioImageClicked)) return;
  // Looks the audio up again, own before referred as in setAudioFrame, to pass on name and author
  // as stored, without the localized texts the labels use when they are missing.
  std::shared_ptr<NRDataAudio> audio;
  if (record->hasAudio()) {
    audio = record->audio();
  } else if (record->hasRefAudio() && record->refMsgRecord()) {
    audio = record->refMsgRecord()->audio();
  }
  if (!audio) return;
  delegate->audioImageClicked(record, audioUrl_, audio->name(), audio->author(), nullptr);
}

void NRMsgDetailContentView::mapClicked() {
  auto carrier = mapRecord();
  auto delegate = delegate_.lock();
  if (!carrier || !carrier->gpsInfo() || !delegate || !delegate->answers(NRMsgItemViewProtocol::kMapClicked)) return;
  // Clamped like the region's centre, so the delegate receives a place within the map's world.
  const pf::map::Coordinate c = clampCoordinateToMapWorld(degreesOf(*carrier->gpsInfo()));
  delegate->mapClickedWithLatitude(c.latitude, c.longitude);
}

void NRMsgDetailContentView::refreshBtnClicked() {
  // This runs inside the button's own tap handler while the button leaves its parent, so local
  // pointers hold both views until the method returns.
  auto keepImg = refreshImgView_;
  auto keepBtn = refreshBtn_;
  if (keepImg) keepImg->removeFromSuperview();
  if (keepBtn) keepBtn->removeFromSuperview();
  if (refreshIndicator_) refreshIndicator_->removeFromSuperview();
  // The indicator takes the button's place until stopRefreshIndicator swaps them back.
  startRefreshIndicator();
  auto record = cellLayout_ ? cellLayout_->dataMsgRecord() : nullptr;
  if (record) NRLogicService::shareService()->msgCmtListManagerRefreshData(kRefreshPageSize, record);
}

std::shared_ptr<pf::map::AnnotationView> NRMsgDetailContentView::viewForAnnotation(
    pf::map::MapView&, const std::shared_ptr<pf::map::Annotation>& annotation) {
  // Only POI annotations, such as the one setMapFrame adds, get the green pin; null means this
  // view supplies none.
  if (!std::dynamic_pointer_cast<POI>(annotation)) return nullptr;
  auto pin = std::make_shared<pf::map::PinAnnotationView>(annotation, kPinReuseIdentifier);
  pin->setPinColor(pf::map::PinColor::Green);
  return pin;
}

void NRMsgDetailContentView::drawRect(pf::gfx::BitmapContext& context, const Rect& rect) {
  BaseCellContentView::drawRect(context, rect);
}

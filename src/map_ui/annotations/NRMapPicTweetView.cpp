/*
 * Presents a message picture on the map in a frame with a pin at its upper right. The frame,
 * picture and pin views are created on the first setSubViews call and kept, so a later record just
 * clears the picture and starts a new load. The centre offset comes from the picture's size and
 * not from the whole view. The view can also be enlarged and shrunk again in an animation that
 * changes the existing frames by a fixed step.
 */
#include "map_ui/NRMapPicTweetView.h"

#include <string>

#include "app_shell/NRImageView.h"
#include "foundation/MessageRecords.h"
#include "map/NRMapPicTweetAnnotation.h"
#include "map_ui/NRMapAnnotationProtocol.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"

using pf::gfx::Rect;

namespace {
std::shared_ptr<NRDataMsgRecord> recordOfInMapPicTweetView(const std::shared_ptr<pf::map::Annotation>& a) {
  // Another annotation type gives a null record, which leads to an empty image context and a load
  // without a URL.
  auto t = std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(a);
  return t ? t->msgRecord() : nullptr;
}
}  // namespace

std::shared_ptr<NRMapPicTweetView> NRMapPicTweetView::initWithAnnotation(std::shared_ptr<pf::map::Annotation> annotation,
                                                                         std::string reuseIdentifier,
                                                                         std::weak_ptr<NRMapAnnotationProtocol> delegate) {
  auto view = std::make_shared<NRMapPicTweetView>(annotation, std::move(reuseIdentifier), std::move(delegate));
  view->msgRecord_ = recordOfInMapPicTweetView(annotation);
  view->setSubViews();
  return view;
}

NRMapPicTweetView::~NRMapPicTweetView() = default;

void NRMapPicTweetView::setAnnotation(std::shared_ptr<pf::map::Annotation> annotation) {
  NRMapAnnotationBaseView::setAnnotation(annotation);
  // With a null annotation the earlier record and picture stay in place.
  if (annotation) setMsgRecord(recordOfInMapPicTweetView(annotation));
}

void NRMapPicTweetView::setMsgRecord(std::shared_ptr<NRDataMsgRecord> record) {
  msgRecord_ = std::move(record);
  setSubViews();
}

void NRMapPicTweetView::setSubViews() {
  // This block runs once. The picture view is created together with the background, so testing
  // bgView_ covers both.
  if (!bgView_) {
    auto frameImage = pf::gfx::imageNamed("pelto_around_pic_msg_bg");
    bgView_ = std::make_shared<pf::ui::ImageView>(frameImage ? frameImage->stretchableImage(50, 50) : nullptr);
    const auto s = frameImage ? frameImage->size() : pf::gfx::Size{112, 101};
    bgView_->setFrame(Rect(0, 0, s.width, s.height));
    addSubview(bgView_);
    // The picture ends at x 105 and y 83, which leaves a border inside the fallback frame of 112 x
    // 101.
    picView_ = NRImageView::initWithFrame(Rect(7, 12, 98, 71), nullptr, 4, std::string());
    picView_->setContentMode(pf::ui::ContentMode::ScaleAspectFill);
    picView_->setClipsToBounds(true);
    addSubview(picView_);
  }
  // The picture of the earlier message goes; answers for it are ignored from now on.
  picView_->setImage(nullptr);
  // The size comes from the current background frame, so a record that arrives while the view is
  // enlarged keeps the enlarged size.
  const auto size = bgView_->frame().size;
  setFrame(Rect(frame().origin.x, frame().origin.y, size.width, size.height));
  if (!pinView_) {
    auto pinImage = pf::gfx::imageNamed("pelto_around_pic_msg_pin");
    pinView_ = std::make_shared<pf::ui::ImageView>(pinImage);
    const auto s = pinImage ? pinImage->size() : pf::gfx::Size{22, 30};
    // Needs the frame set above, because the pin is placed from the right edge of bounds: at a
    // width of 112 it starts at x 90.
    pinView_->setFrame(Rect(bounds().maxX() - 22, bounds().origin.y, s.width, s.height));
    // The flexible left and bottom margins keep the pin in the upper right corner when resize
    // changes the view.
    pinView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin | pf::ui::kAutoresizingFlexibleBottomMargin);
    addSubview(pinView_);
  }
  bringSubviewToFront(pinView_);
  // The context is the message id, set before the load starts so that it already belongs to the
  // new record.
  picView_->setImageContext(msgRecord_ ? std::to_string(msgRecord_->msgId()) : std::string());
  picView_->loadImageWithUrl(msgRecord_ ? msgRecord_->imageUrl() : std::nullopt, 150);
  if (picView_->superview().get() == this) adjustCenterOffset();
}

void NRMapPicTweetView::adjustCenterOffset() {
  // The signs move the centre left and down. A picture of 98 x 71 gives -49 across and 35.5,
  // passed through ceilPoints, down.
  const auto s = picView_->frame().size;
  setCenterOffset({-ceilPoints(s.width / 2), ceilPoints(s.height / 2)});
}

void NRMapPicTweetView::setSelected(bool selected, bool) {
  if (!selected) return;
  if (auto d = delegate()) d->picTweetClicked(msgRecord_, annotation());
}

// Grows the view by the given amount on each side, or shrinks it when negative. With 20, a frame
// of 112 x 101 becomes 152 x 141 and its origin moves by -20 both ways, so the centre stays put.
// The picture keeps its own origin and grows from 98 x 71 to 138 x 111, which preserves its
// margins. Both image views must exist, which the factory ensures by calling setSubViews.
void NRMapPicTweetView::resize(double by) {
  auto self = std::static_pointer_cast<NRMapPicTweetView>(shared_from_this());
  // The block holds a shared pointer, so the view lives at least as long as the block.
  pf::ui::View::animateWithDuration(kShowcaseDuration, [self, by] {
    const Rect f = self->frame();
    self->setFrame(Rect(f.origin.x - by, f.origin.y - by, f.size.width + 2 * by, f.size.height + 2 * by));
    self->bgView_->setFrame(self->bounds());
    const Rect p = self->picView_->frame();
    self->picView_->setFrame(Rect(p.origin.x, p.origin.y, p.size.width + 2 * by, p.size.height + 2 * by));
  });
}

// The steps are relative to the current frames, so one hide undoes exactly one show.
void NRMapPicTweetView::showFullMsgView() { resize(20); }
void NRMapPicTweetView::hideFullMsgView() { resize(-20); }

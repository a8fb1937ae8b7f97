/*
 * Presents a message on the map as a bubble: a content view built from the record, lying over a
 * stretchable background. A new annotation or a new record ends in setSubViews, which throws away
 * both subviews and rebuilds them from msgRecord_. This view then takes the size of the
 * background, and the centre offset is derived from that size. Selection changes the highlight and
 * passes the record on to the delegate.
 */
#include "map_ui/NRMapNeighbourTweetView.h"

#include "foundation/MessageRecords.h"
#include "map/NRMapTweetAnnotation.h"
#include "map_ui/NRMapAnnotationProtocol.h"
#include "map_ui/NRMapSimpleTweetView.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"

using pf::gfx::Rect;

namespace {
std::shared_ptr<NRDataMsgRecord> recordOf(const std::shared_ptr<pf::map::Annotation>& a) {
  // An annotation of another type gives a null record, and the bubble is then built without
  // content.
  auto t = std::dynamic_pointer_cast<NRMapTweetAnnotation>(a);
  return t ? t->msgRecord() : nullptr;
}
std::shared_ptr<const pf::gfx::Image> stretched(const char* name) {
  auto image = pf::gfx::imageNamed(name);
  return image ? image->stretchableImage(35, 30) : nullptr;
}
}  // namespace

std::shared_ptr<NRMapNeighbourTweetView> NRMapNeighbourTweetView::initWithAnnotation(
    std::shared_ptr<pf::map::Annotation> annotation, std::string reuseIdentifier,
    std::weak_ptr<NRMapAnnotationProtocol> delegate) {
  auto view = std::make_shared<NRMapNeighbourTweetView>(annotation, std::move(reuseIdentifier), std::move(delegate));
  view->msgRecord_ = recordOf(annotation);
  view->setSubViews();
  return view;
}

NRMapNeighbourTweetView::~NRMapNeighbourTweetView() = default;

void NRMapNeighbourTweetView::setAnnotation(std::shared_ptr<pf::map::Annotation> annotation) {
  NRMapAnnotationBaseView::setAnnotation(annotation);
  // A null annotation leaves the old record and bubble standing, while one of another type
  // replaces the record with null.
  if (annotation) setMsgRecord(recordOf(annotation));
}

void NRMapNeighbourTweetView::setMsgRecord(std::shared_ptr<NRDataMsgRecord> record) {
  msgRecord_ = std::move(record);
  setSubViews();
}

void NRMapNeighbourTweetView::setSubViews() {
  // The old views must leave the hierarchy before the members are overwritten, because nothing
  // here could reach them afterwards.
  if (simpleTweetView_) simpleTweetView_->removeFromSuperview();
  if (tweetBgView_) tweetBgView_->removeFromSuperview();
  simpleTweetView_ = NRMapSimpleTweetView::initWithMsgRecord(msgRecord_);
  addSubview(simpleTweetView_);
  tweetBgView_ = std::make_shared<pf::ui::ImageView>(stretched("pelto_around_msg_bg"), stretched("pelto_around_msg_bg_pressed"));
  const Rect f = simpleTweetView_->frame();
  // The background is 10 points taller than the content, so content of 100 x 40 gives a bubble of
  // 100 x 50.
  tweetBgView_->setFrame(Rect(f.origin.x, f.origin.y, f.size.width, f.size.height + 10));
  addSubview(tweetBgView_);
  // The background is added after the content and would cover it if it stayed in front.
  sendSubviewToBack(tweetBgView_);
  const Rect b = tweetBgView_->frame();
  setFrame(Rect(frame().origin.x, frame().origin.y, b.size.width, b.size.height));
  adjustCenterOffset();
}

void NRMapNeighbourTweetView::adjustCenterOffset() {
  // Reads bounds, so it has to run after setFrame. A 100 x 50 bubble gives (50, -25), which moves
  // the centre right and up.
  const auto s = bounds().size;
  setCenterOffset({ceilPoints(s.width / 2), -ceilPoints(s.height / 2)});
}

void NRMapNeighbourTweetView::setSelected(bool selected, bool) {
  if (tweetBgView_) tweetBgView_->setHighlighted(selected);
  if (!selected) return;
  if (auto d = delegate()) d->msgRecordClicked(msgRecord_, annotation());
}

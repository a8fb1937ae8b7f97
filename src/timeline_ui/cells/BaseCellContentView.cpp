/*
 * Builds the parts shared by timeline rows from rectangles that a layout object has already worked
 * out: time, origin, location, audio mark, forward count and the separator line. initWithLayout
 * stores the layout and hands over to setViewFrame, which in the content views of this document
 * calls the frame helpers one after another. The helpers create new subviews rather than reuse old
 * ones, so a view is meant to be filled once per layout.
 */
#include "timeline_ui/BaseCellContentView.h"

#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "richtext/NRMsgDetailedCellLayout.h"

using pf::gfx::Rect;

BaseCellContentView::BaseCellContentView(const Rect& frame) : pf::ui::View(frame) {}

BaseCellContentView::~BaseCellContentView() = default;

void BaseCellContentView::initWithLayout(const LayoutRef& layout) {
  if (layout) setFrame(layout->cellRect());
  setBackgroundColor(pf::gfx::Color::white());
  // The layout must be stored before setViewFrame runs, because the frame helpers read cellLayout_
  // and do nothing while it is null.
  cellLayout_ = layout;
  setViewFrame();
}

namespace {

std::shared_ptr<pf::ui::Label> footerLabel(const Rect& frame, const std::optional<std::string>& text, double fontSize,
                                           std::uint32_t colour) {
  auto label = std::make_shared<pf::ui::Label>(frame);
  label->setBackgroundColor(pf::gfx::Color::clear());
  label->setFont(pf::gfx::Font::systemFont(fontSize));
  label->setTextColor(NRUtils::colorWithRGB(colour));
  // Absent text becomes an empty label, so the subview exists either way.
  label->setText(text.value_or(""));
  return label;
}

}  // namespace

void BaseCellContentView::setPostTimeFrame() {
  if (!cellLayout_) return;
  auto record = cellLayout_->dataMsgRecord();
  addSubview(footerLabel(cellLayout_->postTimeRect(), record ? record->showTime() : std::nullopt,
                         cellLayout_->postTimeFontSize(), kFooterTextColor));
}

void BaseCellContentView::setPostOriginFrame() {
  if (!cellLayout_) return;
  auto record = cellLayout_->dataMsgRecord();
  addSubview(footerLabel(cellLayout_->postOriginRect(), record ? record->showSource() : std::nullopt,
                         cellLayout_->postOriginFontSize(), kFooterTextColor));
}

void BaseCellContentView::setLocationIconFrame() {
  if (!cellLayout_) return;
  auto icon = std::make_shared<pf::ui::ImageView>(cellLayout_->locationIconRect());
  icon->setImage(pf::gfx::imageNamed(kLocationIconName));
  addSubview(icon);
}

void BaseCellContentView::setLocationAddressFrame() {
  if (!cellLayout_) return;
  auto record = cellLayout_->dataMsgRecord();
  if (!record) return;
  // A repost shows the position of the repeated message when it has one.
  auto ref = record->refMsgRecord();
  // The repeated message wins if it has a position of its own, otherwise the outer record is used,
  // otherwise nobody. The choice rests on the flag alone: if the chosen record then lacks gpsInfo,
  // no label is added and the other record is not tried.
  auto owner = ref && ref->getisSelfHaveGps() ? ref : record->getisSelfHaveGps() ? record : nullptr;
  if (!owner || !owner->gpsInfo()) return;
  auto gps = owner->gpsInfo();
  const auto& name = gps->mchtName();
  // An empty place name counts as missing and gives way to the address.
  std::optional<std::string> text = name && !name->empty() ? name : gps->address();
  addSubview(footerLabel(cellLayout_->addressRect(), text, cellLayout_->lbsAddressFontSize(), kFooterTextColor));
}

void BaseCellContentView::setAudioIconFrame() {
  if (!cellLayout_) return;
  auto icon = std::make_shared<pf::ui::ImageView>(cellLayout_->audioIconRect());
  icon->setImage(pf::gfx::imageNamed(kAudioIconName));
  addSubview(icon);
}

void BaseCellContentView::setRefTimesFrame() {
  if (!cellLayout_) return;
  const Rect r = cellLayout_->refTimesRect();
  if (r.isEmpty()) return;
  // The badge reaches 6 points past the number on both sides and is 1 point taller: a 20 by 14
  // number at x 100 gets a 32 by 15 badge at x 94.
  auto badge = std::make_shared<pf::ui::ImageView>(Rect(r.origin.x - 6, r.origin.y, r.size.width + 12, r.size.height + 1));
  if (auto image = pf::gfx::imageNamed(kRefCountBadgeName)) badge->setImage(image->stretchableImage(10, 0));
  addSubview(badge);
  auto record = cellLayout_->dataMsgRecord();
  auto label = footerLabel(r, std::to_string(record ? record->forwardTimes() : 0), cellLayout_->refTimesFontSize(),
                           0xFFFFFF);
  addSubview(label);
}

void BaseCellContentView::drawRect(pf::gfx::BitmapContext& context, const Rect& rect) {
  pf::ui::View::drawRect(context, rect);
  context.saveGState();
  context.setStrokeColor(pf::gfx::Color::black().withAlpha(0.08));
  context.setLineWidth(1);
  // Half a point up, so that the whole 1-point line lies inside the row.
  const double y = rect.origin.y + rect.size.height - 0.5;
  context.beginPath();
  // The inset moves just the left end; the right end stays at the row's edge. For a row 80 high
  // starting at 0, y is 79.5 and the stroke covers 79 to 80.
  context.moveTo(rect.origin.x + separatorInset(), y);
  context.lineTo(rect.origin.x + rect.size.width, y);
  context.strokePath();
  context.restoreGState();
}

/*
 * Draws one hot topic as its name between two # signs, an icon and the message count, side by side
 * on one line. The views are made once, and resetData then measures the texts and places each part
 * to the right of the one before. The font size comes from the configuration and also sets the
 * label height. The table adapter uses the same size for the row height, so the two have to be
 * changed together.
 */
#include "discovery_ui/NRHotTopicCell.h"

#include <algorithm>
#include <cmath>

#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Color;
using pf::gfx::Rect;

std::shared_ptr<NRHotTopicCell> NRHotTopicCell::initWithTopic(const std::shared_ptr<NRDataTopic>& topic,
                                                              const std::string& reuseIdentifier) {
  auto cell = std::make_shared<NRHotTopicCell>(reuseIdentifier);
  cell->CreatAllSbuviews();
  cell->resetData(topic);
  return cell;
}

NRHotTopicCell::NRHotTopicCell(const std::string& reuseIdentifier)
    : pf::ui::TableViewCell(pf::ui::TableViewCellStyle::Value2, reuseIdentifier) {
  // The built-in highlight is off because setSelected tints the background itself.
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
}

NRHotTopicCell::~NRHotTopicCell() = default;

double NRHotTopicCell::topicFontSize() { return NRConfig::sharedInstance()->topicTextFontSize(); }

// Makes just the views that are still missing, so resetData can call it on each reuse without
// adding them twice.
void NRHotTopicCell::CreatAllSbuviews() {
  const double size = topicFontSize();
  if (!labelTopicName_) {
    labelTopicName_ = std::make_shared<pf::ui::Label>();
    labelTopicName_->setFont(pf::gfx::Font::fontWithName("Heiti SC", size));
    labelTopicName_->setTextColor(Color::black());
    labelTopicName_->setBackgroundColor(Color::clear());
    addSubview(labelTopicName_);
  }
  if (!labelRefCount_) {
    labelRefCount_ = std::make_shared<pf::ui::Label>();
    labelRefCount_->setFont(pf::gfx::Font::systemFont(size));
    labelRefCount_->setTextColor(Color::rgba(115 / 255.0, 165 / 255.0, 195 / 255.0, 1));
    labelRefCount_->setBackgroundColor(Color::clear());
    addSubview(labelRefCount_);
  }
  if (!iconRef_) {
    iconRef_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed(kIconName));
    addSubview(iconRef_);
  }
}

void NRHotTopicCell::resetData(const std::shared_ptr<NRDataTopic>& topic) {
  // A null topic leaves the cell as it was, including the text of an earlier topic.
  if (!topic) return;
  CreatAllSbuviews();
  topicRecord_ = topic;
  const double size = topicFontSize();
  // The text size may have changed since the cell was made.
  labelTopicName_->setFont(pf::gfx::Font::fontWithName("Heiti SC", size));
  labelRefCount_->setFont(pf::gfx::Font::systemFont(size));
  // Cut to whole points: size 16 gives 46, and size 15.5 gives 45 rather than 45.5.
  const double h = std::trunc(size + 30);
  labelTopicName_->setText(std::string("#").append(topic->text().value_or("")).append("#"));
  // The width is measured after the font and text are set, and within 250 points, so that a long
  // name is cut and leaves room for the icon and count.
  const double w = pf::gfx::sizeWithFont(labelTopicName_->text(), *labelTopicName_->font(), {250, h},
                                         pf::gfx::LineBreakMode::TruncateTail)
                       .width;
  labelTopicName_->setFrame(Rect(15, 0, w, h));
  const auto icon = iconRef_->image();
  // A missing picture counts as 0 by 0, and the count then moves left into its place.
  const double iw = icon ? icon->size().width : 0, ih = icon ? icon->size().height : 0;
  // The 35 is the name's left margin of 15 plus a gap of 20. With a name 100 wide, the icon starts
  // at 135. An icon 13 high in a height of 46 sits at y 16, cut down from 16.5.
  iconRef_->setFrame(Rect(w + 35, std::trunc((h - ih) / 2), iw, ih));
  labelRefCount_->setText(std::to_string(topic->totalMessage()));
  const double m = pf::gfx::sizeWithFont(labelRefCount_->text(), *labelRefCount_->font(), {250, h},
                                         pf::gfx::LineBreakMode::TruncateTail)
                       .width;
  // Starts 2 points after the icon: with w 100 and an icon 12 wide, at 149.
  labelRefCount_->setFrame(Rect(w + 35 + iw + 2, 0, m, h));
  setNeedsDisplay();
}

void NRHotTopicCell::setSelected(bool selected, bool animated) {
  pf::ui::TableViewCell::setSelected(selected, animated);
  setBackgroundColor(selected ? Color::rgba(0, 0, 0, 0.06) : Color::clear());
}

void NRHotTopicCell::drawRect(pf::gfx::BitmapContext& context, const Rect& rect) {
  pf::ui::TableViewCell::drawRect(context, rect);
  const Rect b = bounds();
  context.saveGState();
  context.setStrokeColor(Color::rgba(0, 0, 0, 0.08));
  context.setLineWidth(1);
  context.beginPath();
  // A stroke is centred on its path, so the half point puts the 1-point line wholly inside the
  // cell: at height 48 it runs at 47.5 and covers 47 to 48.
  context.moveTo(0, b.size.height - 0.5);
  context.lineTo(b.size.width, b.size.height - 0.5);
  context.strokePath();
  context.restoreGState();
}

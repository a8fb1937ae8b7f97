/*
 * Lays out text and image units in lines stacked from top to bottom, then measures, hit-tests and
 * draws them. Units go to the default line, which is the last one added, or to a line the caller
 * names. Positions aren't stored: each query walks the lines and adds up heights and widths again.
 * Running x positions are cut to whole numbers after each unit, and measuring, hit-testing and
 * drawing must keep doing this alike or they drift apart.
 */
#include "richtext/NRUnitTable.h"

#include <algorithm>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/Text.h"
#include "richtext/NRElement.h"

NRUnit::~NRUnit() = default;

NRUnitLine::~NRUnitLine() = default;

// The height only grows, to the tallest unit. The width loses its fraction at every step: two
// units 10.6 wide give 10, then 20, not 21. A null unit is ignored.
void NRUnitLine::addUnit(NRUnitRef unit) {
  if (!unit) return;
  const pf::gfx::Size size = unit->size();
  height_ = std::max(height_, static_cast<std::int32_t>(size.height));
  width_ = static_cast<std::int32_t>(width_ + size.width);
  units_.push_back(std::move(unit));
}

NRUnitTable::~NRUnitTable() = default;

NRUnitLineRef NRUnitTable::addNewLine() {
  auto line = std::make_shared<NRUnitLine>(lineHeight_);
  lines_.push_back(line);
  defaultLine_ = line;
  return line;
}

void NRUnitTable::addUnitToDefaultLine(NRUnitRef unit) {
  // The first unit creates its line, so callers needn't start one.
  if (!defaultLine_) addNewLine();
  defaultLine_->addUnit(std::move(unit));
}

// Without a line the unit is dropped, and the default line stays as it was.
void NRUnitTable::addUnit(NRUnitRef unit, const NRUnitLineRef& line) {
  if (line) line->addUnit(std::move(unit));
}

void NRUnitTable::removeLastLine() {
  if (lines_.empty()) return;
  lines_.pop_back();
  defaultLine_ = lines_.empty() ? nullptr : lines_.back();
}

pf::gfx::Size NRUnitTable::getSize() {
  // A nonzero width means the size is already known, so the lines aren't measured again.
  if (viewSize_.width != 0) return viewSize_;
  double width = 0;
  double height = 0;
  for (const auto& line : lines_) {
    width = std::max(width, static_cast<double>(line->width()));
    height += line->height();
  }
  viewSize_ = {width, height};
  return viewSize_;
}

// The rectangle is relative to the table's top left corner, and an index out of range gives the
// null rectangle.
pf::gfx::Rect NRUnitTable::unitRect(std::size_t lineIndex, std::size_t unitIndex) const {
  if (lineIndex >= lines_.size()) return pf::gfx::Rect::null();
  std::int32_t y = 0;
  for (std::size_t i = 0; i < lineIndex; ++i) y += lines_[i]->height();
  const NRUnitLine& line = *lines_[lineIndex];
  const auto& units = line.unitArray();
  if (unitIndex >= units.size()) return pf::gfx::Rect::null();
  std::int32_t x = 0;
  for (std::size_t i = 0; i < unitIndex; ++i) x = static_cast<std::int32_t>(x + units[i]->size().width);
  const pf::gfx::Size size = units[unitIndex]->size();
  // Centres the unit in its line: height 15 in a line of 20 gives 2, cut from 2.5.
  const auto top = static_cast<std::int32_t>((line.height() - size.height) / 2);
  return {double(x), double(y + top), size.width, size.height};
}

NRUnitRef NRUnitTable::unitAtPoint(pf::gfx::Point point) const {
  if (point.x < 0 || point.y < 0) return nullptr;
  std::int32_t y = 0;
  for (const auto& line : lines_) {
    const std::int32_t bottom = y + line->height();
    // The first line whose bottom lies below the point decides, and a point past its last unit
    // hits nothing. Within a line only x is compared, so the space above and below a low unit
    // counts as that unit.
    if (point.y < bottom) {
      std::int32_t x = 0;
      for (const auto& unit : line->unitArray()) {
        const auto right = static_cast<std::int32_t>(x + unit->size().width);
        if (point.x >= x && point.x < right) return unit;
        x = right;
      }
      return nullptr;
    }
    y = bottom;
  }
  return nullptr;
}

std::shared_ptr<NRElement> NRUnitTable::elementAtPoint(pf::gfx::Point point) const {
  NRUnitRef unit = unitAtPoint(point);
  return unit ? unit->parentElement() : nullptr;
}

void NRUnitTable::drawInContext(pf::gfx::BitmapContext& context, pf::gfx::Point origin,
                                pf::gfx::Color textColor) const {
  double y = origin.y;
  for (const auto& line : lines_) {
    double x = origin.x;
    for (const auto& unit : line->unitArray()) {
      const pf::gfx::Size size = unit->size();
      const double top = y + static_cast<std::int32_t>((line->height() - size.height) / 2);
      if (unit->isImageUnit()) {
        // An image unit with no image yet draws nothing but still takes up its width.
        if (unit->image() && size.width > 0 && size.height > 0) {
          context.drawImage(*unit->image(), pf::gfx::Rect(x, top, size.width, size.height));
        }
      } else if (font_ && !unit->text().empty()) {
        pf::gfx::drawText(context, unit->text(), pf::gfx::Point{x, top}, *font_, textColor);
      }
      // The origin is taken out before cutting so that its own fraction survives: from origin 0.5,
      // a width of 10.6 moves x to 10.5.
      x = static_cast<std::int32_t>(x - origin.x + size.width) + origin.x;
    }
    y += line->height();
  }
}

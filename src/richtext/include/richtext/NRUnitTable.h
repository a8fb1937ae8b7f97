#pragma once
// Lexed message text broken into lines for a width: every line holds text
// units (pieces of text elements) and image units (emoticons and images),
// left to right. The table is built by NRLayOut in one call and not changed
// afterwards; it is measured, hit-tested and drawn.
//
// Geometry: lines are stacked from y = 0 with their heights; a unit starts at
// the running sum of the widths before it on its line and is centred
// vertically in its line. All sizes are whole points.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pf/core/Object.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Geometry.h"

namespace pf::gfx {
class BitmapContext;
class Font;
class Image;
}  // namespace pf::gfx

class NRElement;

// One laid-out piece of one element on one line.
class NRUnit : public pf::core::Object {
 public:
  NRUnit() = default;
  ~NRUnit() override;

  // The characters of this piece (text unit) or the element's text (image unit).
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }

  // The picture of an emoticon or image unit; null for text units and for an
  // image unit whose picture is missing.
  const std::shared_ptr<pf::gfx::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<pf::gfx::Image> image) { image_ = std::move(image); }

  // Whole points.
  pf::gfx::Size size() const { return size_; }
  void setSize(pf::gfx::Size size) { size_ = size; }

  // The element the unit was made from (not retained).
  std::shared_ptr<NRElement> parentElement() const { return parent_.lock(); }
  void setParentElement(const std::shared_ptr<NRElement>& element) { parent_ = element; }

  // Whether the unit shows a picture slot (emoticon or image element) rather
  // than text.
  bool isImageUnit() const { return isImageUnit_; }
  void setIsImageUnit(bool isImage) { isImageUnit_ = isImage; }

 private:
  std::string text_;
  std::shared_ptr<pf::gfx::Image> image_;
  pf::gfx::Size size_;
  std::weak_ptr<NRElement> parent_;
  bool isImageUnit_ = false;
};

using NRUnitRef = std::shared_ptr<NRUnit>;

// One line of units.
class NRUnitLine : public pf::core::Object {
 public:
  explicit NRUnitLine(std::int32_t height = 0) : height_(height) {}
  ~NRUnitLine() override;

  const std::vector<NRUnitRef>& unitArray() const { return units_; }
  // Sum of the unit widths, truncated after each addition.
  std::int32_t width() const { return width_; }
  // The table's line height, raised to the height of any taller unit.
  std::int32_t height() const { return height_; }
  void setHeight(std::int32_t height) { height_ = height; }

  // Appends the unit (null is ignored), raises the height to the unit's and
  // adds its width.
  void addUnit(NRUnitRef unit);

 private:
  std::vector<NRUnitRef> units_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

using NRUnitLineRef = std::shared_ptr<NRUnitLine>;

class NRUnitTable : public pf::core::Object {
 public:
  NRUnitTable() = default;
  ~NRUnitTable() override;

  // The font every text unit is measured and drawn in.
  const std::shared_ptr<const pf::gfx::Font>& font() const { return font_; }
  void setFont(std::shared_ptr<const pf::gfx::Font> font) { font_ = std::move(font); }
  // Width available to each line, in points.
  std::int32_t width() const { return width_; }
  void setWidth(std::int32_t width) { width_ = width; }
  // Minimum height of every line.
  std::int32_t lineHeight() const { return lineHeight_; }
  void setLineHeight(std::int32_t lineHeight) { lineHeight_ = lineHeight; }

  // The lines, top to bottom.
  const std::vector<NRUnitLineRef>& unitLineArray() const { return lines_; }
  // The current line: the last line made; null before the first.
  const NRUnitLineRef& defaultLine() const { return defaultLine_; }

  // Makes a line of the table's line height, appends it, makes it current
  // and returns it.
  NRUnitLineRef addNewLine();
  // Adds the unit to the current line, making a line first when there is none.
  void addUnitToDefaultLine(NRUnitRef unit);
  void addUnit(NRUnitRef unit, const NRUnitLineRef& line);
  // Drops the last line (the current line becomes the one before it).
  void removeLastLine();

  // (largest line width, sum of line heights); 0 by 0 without lines. Computed
  // on the first request and kept (computed again only while the kept width
  // is 0).
  pf::gfx::Size getSize();

  // The rectangle of a unit relative to the table's top-left corner; the
  // null rectangle for indices out of range.
  pf::gfx::Rect unitRect(std::size_t lineIndex, std::size_t unitIndex) const;
  // The unit under a point relative to the table's top-left corner; null
  // when the point is on no unit. A unit is hit over the whole height of its
  // line, from its left edge up to (not including) its right edge, so units
  // of zero width are never hit.
  NRUnitRef unitAtPoint(pf::gfx::Point point) const;
  // The element of the unit under the point, or null.
  std::shared_ptr<NRElement> elementAtPoint(pf::gfx::Point point) const;

  // Draws every unit with the table's top-left corner at `origin`: text in
  // the table's font and the colour, pictures scaled into their units. Image
  // units without a picture draw nothing.
  void drawInContext(pf::gfx::BitmapContext& context, pf::gfx::Point origin,
                     pf::gfx::Color textColor) const;

 private:
  std::shared_ptr<const pf::gfx::Font> font_;
  std::int32_t width_ = 0;
  std::int32_t lineHeight_ = 0;
  std::vector<NRUnitLineRef> lines_;
  NRUnitLineRef defaultLine_;
  pf::gfx::Size viewSize_;
};

using NRUnitTableRef = std::shared_ptr<NRUnitTable>;

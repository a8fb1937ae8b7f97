#include "richtext/NRLayOut.h"

#include <string>

#include "TextUnits.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "richtext/NRFaceIconManager.h"
#include "richtext/NRUnitTable.h"

namespace {

using richtext::composedRange;
using richtext::composedSubstring;
using richtext::UnitRange;

pf::gfx::Size truncated(pf::gfx::Size size) {
  return {double(static_cast<std::int64_t>(size.width)), double(static_cast<std::int64_t>(size.height))};
}

double measure(std::u16string_view text, std::size_t length, const pf::gfx::Font& font) {
  return pf::gfx::sizeWithFont(composedSubstring(text, {0, length}), font).width;
}

// Leading units of `text` that fit in `width`: binary search over prefix
// lengths, each prefix widened to whole composed sequences before measuring.
std::size_t fitCount(std::u16string_view text, double width, const pf::gfx::Font& font) {
  const std::size_t n = text.size();
  if (n == 0 || measure(text, n, font) <= width) return n;
  std::size_t lo = 0;
  std::size_t hi = n - 1;
  std::size_t mid = (lo + hi) / 2;
  std::size_t count = 0;
  bool exact = false;
  while (lo < mid) {
    const double w = measure(text, mid + 1, font);
    if (w > width) {
      hi = mid;
    } else if (w == width) {
      exact = true;
      break;
    } else {
      lo = mid;
    }
    mid = (lo + hi) / 2;
  }
  if (exact) {
    count = mid + 1;
  } else {
    count = measure(text, mid + 1, font) <= width ? mid + 1 : mid;
  }
  // The count must not end inside a composed sequence: keep the whole
  // sequence when it still fits, otherwise stop before it.
  if (composedRange(text, {0, count}).end() != count) {
    const std::size_t start = composedRange(text, {count, 1}).location;
    const std::size_t end = composedRange(text, {start, 1}).end();
    count = (end < n && measure(text, end, font) <= width) ? end : start;
  }
  return count;
}

struct LayoutState {
  NRUnitTable& table;
  const pf::gfx::Font& font;
  std::int32_t width;
  std::int32_t x = 0;  // where the next unit starts on the current line
};

NRUnitRef makeUnit(std::string text, const std::shared_ptr<NRElement>& parent,
                   std::shared_ptr<pf::gfx::Image> image, pf::gfx::Size size, bool isImage) {
  auto unit = std::make_shared<NRUnit>();
  unit->setText(std::move(text));
  unit->setParentElement(parent);
  unit->setImage(std::move(image));
  unit->setSize(truncated(size));
  unit->setIsImageUnit(isImage);
  return unit;
}

NRUnitRef makeTextUnit(std::string text, const std::shared_ptr<NRElement>& parent,
                       const pf::gfx::Font& font) {
  const pf::gfx::Size size = pf::gfx::sizeWithFont(text, font);
  return makeUnit(std::move(text), parent, nullptr, size, false);
}

// A text wider than what is left of the line: the part that fits stays on the
// current line (possibly empty), the rest goes on new lines, each filled as
// far as it goes. A line that starts empty always takes at least one
// character, so a width narrower than a character still makes progress.
void splitText(LayoutState& state, const std::shared_ptr<NRElement>& element, std::u16string text) {
  for (;;) {
    std::size_t n = fitCount(text, double(state.width - state.x), state.font);
    if (n == 0 && state.x == 0 && !text.empty()) n = composedRange(text, {0, 1}).end();
    state.table.addUnitToDefaultLine(makeTextUnit(richtext::utf16ToUtf8(text.substr(0, n)), element, state.font));
    state.x = 0;
    text.erase(0, n);
    std::string rest = richtext::utf16ToUtf8(text);
    const double restWidth = pf::gfx::sizeWithFont(rest, state.font).width;
    state.table.addNewLine();
    if (restWidth > state.width) continue;
    state.table.addUnitToDefaultLine(makeTextUnit(std::move(rest), element, state.font));
    state.x = static_cast<std::int32_t>(restWidth);
    return;
  }
}

void layoutText(LayoutState& state, const std::shared_ptr<NRElement>& element) {
  std::string text = element->text().value_or(std::string());
  const pf::gfx::Size size = pf::gfx::sizeWithFont(text, state.font);
  if (state.x + size.width > state.width) {
    splitText(state, element, richtext::utf8ToUtf16(text));
    return;
  }
  state.table.addUnitToDefaultLine(makeUnit(std::move(text), element, nullptr, size, false));
  state.x = static_cast<std::int32_t>(state.x + size.width);
}

void layoutImage(LayoutState& state, const std::shared_ptr<NRElement>& element) {
  const std::string text = element->text().value_or(std::string());
  std::shared_ptr<pf::gfx::Image> image;
  pf::gfx::Size size;
  if (element->type() == NRElementTypeEmoticon) {
    if (auto name = NRFaceIconManager::sharedInstance().getImageNameByKey(text)) image = pf::gfx::imageNamed(*name);
    size = {double(NRLayOut::kEmoticonSide), double(NRLayOut::kEmoticonSide)};
  } else {
    if (!text.empty()) image = pf::gfx::imageNamed(text);
    if (image) size = image->size();
  }
  NRUnitRef unit = makeUnit(text, element, std::move(image), size, true);
  const auto unitWidth = static_cast<std::int32_t>(unit->size().width);
  if (state.x + unitWidth > state.width) {
    state.table.addUnit(unit, state.table.addNewLine());
    state.x = unitWidth;
  } else {
    state.table.addUnitToDefaultLine(unit);
    state.x += unitWidth;
  }
}

bool layoutElements(LayoutState& state, const NRElementList& elements) {
  for (const auto& element : elements) {
    if (!element) continue;
    switch (element->type()) {
      case NRElementTypeText:
      case NRElementTypeLink:
      case NRElementTypeMention:
      case 6:
        layoutText(state, element);
        break;
      case NRElementTypeTopic:
      case NRElementTypeWallTopic:
        if (const auto& children = element->childList()) {
          if (!layoutElements(state, *children)) return false;
        } else {
          layoutText(state, element);
        }
        break;
      case NRElementTypeEmoticon:
      case NRElementTypeImage:
        layoutImage(state, element);
        break;
      default:
        return false;
    }
  }
  return true;
}

// A last line that holds only units of no width (such as the empty piece a
// split can leave) shows nothing and is dropped. A line that starts with such
// a unit but shows more is kept.
void checkTableLastLine(NRUnitTable& table) {
  const auto& lines = table.unitLineArray();
  if (lines.empty()) return;
  const auto& units = lines.back()->unitArray();
  if (units.empty()) return;
  for (const auto& unit : units) {
    if (unit->size().width != 0) return;
  }
  table.removeLastLine();
}

}  // namespace

std::shared_ptr<NRUnitTable> NRLayOut::LayoutElementArray(const std::shared_ptr<NRElementList>& elementArray,
                                                          std::int32_t width, std::int32_t lineHeight,
                                                          const std::shared_ptr<const pf::gfx::Font>& font) {
  if (!elementArray || !font || width <= 0) return nullptr;
  auto table = std::make_shared<NRUnitTable>();
  table->setFont(font);
  table->setWidth(width);
  table->setLineHeight(lineHeight);
  LayoutState state{*table, *font, width};
  if (!layoutElements(state, *elementArray)) return nullptr;
  checkTableLastLine(*table);
  return table;
}

std::shared_ptr<NRUnitTable> NRLayOut::LayoutElementArray(const std::shared_ptr<NRElementList>& elementArray,
                                                          std::int32_t width, std::int32_t lineHeight,
                                                          const std::shared_ptr<const pf::gfx::Font>& font,
                                                          std::string_view /*wallTopic*/) {
  return LayoutElementArray(elementArray, width, lineHeight, font);
}

std::int32_t NRLayOut::textConunt(std::string_view text, double width, const pf::gfx::Font& font) {
  return static_cast<std::int32_t>(fitCount(richtext::utf8ToUtf16(text), width, font));
}

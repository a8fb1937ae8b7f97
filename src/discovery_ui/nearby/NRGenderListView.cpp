/*
 * Three-row table for choosing which nearby users to list: male, female or all. A row is a picture
 * with its localized caption drawn in, in a normal and a highlighted version; the button that
 * carries it takes no touches, so the table's own selection drives everything. The row for the
 * current filter is preselected once while cells are built, and a tap passes the bare row number
 * to the delegate.
 */
#include "discovery_ui/NRGenderListView.h"

#include "app_shell/UIImageText.h"
#include "pf/core/Bundle.h"
#include "pf/core/Unicode.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/TableView.h"
#include "pf/ui/TableViewCell.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;

namespace {

struct Row {
  const char* image;
  const char* highlight;
  const char* key;
};
// The order is a contract with the owner: NRHallAroundUserView turns row 0 into filter 1, row 1
// into filter 2 and row 2 into filter 0. Adding a row also means changing the literal 3 in
// numberOfRowsInSection and cellForRowAtIndexPath.
constexpr Row kRows[] = {
    {"hall_genderlist_male.png", "hall_genderlist_male_H.png", "male"},
    {"hall_genderlist_female.png", "hall_genderlist_female_H.png", "female"},
    {"hall_genderlist_all.png", "hall_genderlist_all_H.png", "str_all"},
};

// Yields null when the picture is missing. The caption is measured in UTF-16 units rather than
// bytes: a common Chinese character takes three bytes in UTF-8 but counts as 1 and starts at x 10,
// while "male" counts as 4 and starts at x 1.
std::shared_ptr<pf::gfx::Image> captioned(const char* name, const std::string& text, pf::gfx::Color colour) {
  auto image = pf::gfx::imageNamed(name);
  if (!image) return nullptr;
  ImageInfo info;
  info.text = text;
  info.textFont = pf::gfx::Font::systemFont(18);
  info.textColor = colour;
  info.charsetSpace = 0;
  info.imageRect = Rect(0, 0, 77, 22);
  // A one-character caption sits further in.
  const bool shortText = pf::core::utf8ToUtf16(text).size() < 2;
  info.textRect = shortText ? Rect(10, -2, 77, 22) : Rect(1, -2, 77, 22);
  return UIImageText::addText(*image, info);
}

}  // namespace

NRGenderListViewDelegate::~NRGenderListViewDelegate() = default;

NRGenderListView::NRGenderListView() : pf::ui::TableViewController(pf::ui::TableViewStyle::Plain) {}

NRGenderListView::~NRGenderListView() = default;

void NRGenderListView::viewDidLoad() {
  pf::ui::TableViewController::viewDidLoad();
  auto table = tableView();
  table->setRowHeight(kRowHeight);
  table->setScrollEnabled(false);
}

long NRGenderListView::numberOfRowsInSection(pf::ui::TableView&, long) { return 3; }

std::optional<double> NRGenderListView::heightForRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath&) {
  return kRowHeight;
}

std::shared_ptr<pf::ui::TableViewCell> NRGenderListView::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                               const pf::ui::IndexPath& indexPath) {
  if (auto reused = table.dequeueReusableCellWithIdentifier("Cell")) return reused;
  auto cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, "Cell");
  const long row = indexPath.row;
  if (row >= 0 && row < 3) {
    const Row& r = kRows[row];
    const std::string text = pf::core::Bundle::mainBundle()->localizedStringForKey(r.key);
    auto button = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
    button->setFrame(Rect(20, 6, 77, 22));
    button->setTag(row);
    button->setBackgroundImage(captioned(r.image, text, pf::gfx::Color::rgba(67 / 255.0, 67 / 255.0, 67 / 255.0, 1)),
                               pf::ui::kControlStateNormal);
    button->setBackgroundImage(captioned(r.highlight, text, pf::gfx::Color::white()), pf::ui::kControlStateHighlighted);
    // The row takes the tap.
    button->setUserInteractionEnabled(false);
    cell->contentView()->addSubview(button);
    // isInit_ limits this to the first match, so cells built later don't bring back the opening
    // choice. The button needs its own highlight because the highlighted picture belongs to it,
    // not to the cell.
    if (!isInit_ && row == selectedIndex_) {
      isInit_ = true;
      cell->setSelected(true);
      cell->setHighlighted(true);
      button->setHighlighted(true);
      table.selectRowAtIndexPath(indexPath, false, pf::ui::TableViewScrollPosition::None);
    }
  }
  return cell;
}

void NRGenderListView::didSelectRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath& indexPath) {
  if (auto d = delegate()) d->genderListViewSelectedNumber(*this, static_cast<std::int32_t>(indexPath.row));
}

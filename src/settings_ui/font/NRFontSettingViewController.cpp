/*
 * Shows a font size page: one preview row above three size rows, with a check mark on the current
 * size. fontSizeLevel_ holds the level on show; it is read from NRConfig each time the page
 * appears, and picking a row changes it and redraws the table. Levels run from 1 to 3 and rows
 * from 0 to 2, so the code converts between them. A separate pair of methods swaps the title of
 * the navigation bar's right button for a spinner and back.
 */
#include "settings_ui/NRFontSettingViewController.h"

#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/NavigationController.h"

using pf::gfx::Rect;

namespace {

using pf::core::localized;
// Indexed by row, so the order must match the levels: row 0 is level 1 and row 2 is level 3.
constexpr const char* kSizeNames[] = {"setting_fontsize_small", "setting_fontsize_middle", "setting_fontsize_big"};

// Falls back to 18 points when there is no config.
double previewSize(std::int64_t level) {
  auto config = NRConfig::sharedInstance();
  return config ? config->previewTextFontSizeAtLevel(level) : 18;
}

// Without a config the middle level, 2, is taken.
std::int64_t storedLevel() {
  auto config = NRConfig::sharedInstance();
  return config ? config->textFontSizeLevel() : 2;
}

}  // namespace

std::shared_ptr<NRFontSettingViewController> NRFontSettingViewController::create() {
  auto page = std::make_shared<NRFontSettingViewController>();
  page->setTitle(localized("setting_fontsize"));
  return page;
}

NRFontSettingViewController::NRFontSettingViewController() = default;

// The table may outlive the page if something else holds it, so its links back are cleared.
NRFontSettingViewController::~NRFontSettingViewController() {
  if (fontSelectionTableView_) {
    fontSelectionTableView_->setDataSource({});
    fontSelectionTableView_->setDelegate({});
  }
}

// The inverse of row + 1 for levels 1 to 3. Any other level, such as 0 or 7, lands on the middle
// row, so one row is checked whatever was stored.
long NRFontSettingViewController::rowForLevel(std::int64_t level) { return level == 1 ? 0 : level == 3 ? 2 : 1; }

void NRFontSettingViewController::viewDidLoad() {
  setTitle(localized("setting_fontsize"));
  // A second load keeps the existing table instead of stacking another one on the view.
  if (fontSelectionTableView_) return;
  fontSelectionTableView_ = std::make_shared<pf::ui::TableView>(view()->bounds(), pf::ui::TableViewStyle::Grouped);
  fontSelectionTableView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  auto self = std::static_pointer_cast<NRFontSettingViewController>(shared_from_this());
  fontSelectionTableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  fontSelectionTableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  view()->addSubview(fontSelectionTableView_);
}

// Needs the table from viewDidLoad. The level is read before the reload, because the cells draw
// from it, and the row is selected afterwards, on the reloaded table.
void NRFontSettingViewController::viewWillAppear(bool) {
  fontSelectionTableView_->setFrame(view()->bounds());
  fontSizeLevel_ = static_cast<std::int32_t>(storedLevel());
  fontSelectionTableView_->reloadData();
  fontSelectionTableView_->selectRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(rowForLevel(fontSizeLevel_), 1),
                                                false, pf::ui::TableViewScrollPosition::None);
}

void NRFontSettingViewController::viewWillDisappear(bool) { hideFontChangeIndicator(); }

long NRFontSettingViewController::numberOfSectionsInTableView(pf::ui::TableView&) { return 2; }

long NRFontSettingViewController::numberOfRowsInSection(pf::ui::TableView&, long section) {
  return section == 0 ? 1 : 3;
}

std::optional<double> NRFontSettingViewController::heightForRowAtIndexPath(pf::ui::TableView&,
                                                                           const pf::ui::IndexPath& indexPath) {
  return indexPath.section == 0 ? 70.0 : 50.0;
}

// Both sections reuse the same cells, so each branch sets alignment, font, interaction and
// accessory anew. Otherwise a size row could come back centred and deaf to taps after serving as
// the preview.
std::shared_ptr<pf::ui::TableViewCell> NRFontSettingViewController::cellForRowAtIndexPath(
    pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier("fontCellId");
  if (!cell) cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, "fontCellId");
  auto label = cell->textLabel();
  if (indexPath.section == 0) {
    label->setText(localized("setting_fontsize_preview"));
    label->setTextAlignment(pf::gfx::TextAlignment::Center);
    // Uses the level on show, not the stored one, so the preview follows a pick at once.
    label->setFont(pf::gfx::Font::fontWithName(kFontFamily, previewSize(fontSizeLevel_)));
    cell->setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
    cell->setUserInteractionEnabled(false);
    cell->setAccessoryView(nullptr);
    return cell;
  }
  // A row outside 0 to 2 is treated as the middle one, which keeps the index into kSizeNames in
  // range.
  const long row = indexPath.row >= 0 && indexPath.row < 3 ? indexPath.row : 1;
  label->setText(localized(kSizeNames[row]));
  label->setTextAlignment(pf::gfx::TextAlignment::Left);
  // Each row is drawn in its own size: row 2 uses the size of level 3.
  label->setFont(pf::gfx::Font::fontWithName(kFontFamily, previewSize(row + 1)));
  cell->setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  cell->setUserInteractionEnabled(true);
  cell->setAccessoryView(row == rowForLevel(fontSizeLevel_)
                             ? std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed(kCheckImage))
                             : nullptr);
  return cell;
}

// Returning no path refuses the selection, so the preview row cannot take it from a size row.
std::optional<pf::ui::IndexPath> NRFontSettingViewController::willSelectRowAtIndexPath(
    pf::ui::TableView&, const pf::ui::IndexPath& indexPath) {
  if (indexPath.section == 0) return std::nullopt;
  return indexPath;
}

void NRFontSettingViewController::didSelectRowAtIndexPath(pf::ui::TableView& tableView,
                                                          const pf::ui::IndexPath& indexPath) {
  if (indexPath.section != 1 || indexPath.row < 0 || indexPath.row > 2) return;
  fontSizeLevel_ = static_cast<std::int32_t>(indexPath.row + 1);
  // The preview takes the new size and the check mark moves to the row.
  tableView.reloadData();
  // Selects the row again after the reload, so the table's selection agrees with the check mark.
  tableView.selectRowAtIndexPath(indexPath, false, pf::ui::TableViewScrollPosition::None);
}

// Takes the mark off the row being left without waiting for a reload; a row with no cell is
// skipped.
void NRFontSettingViewController::didDeselectRowAtIndexPath(pf::ui::TableView& tableView,
                                                            const pf::ui::IndexPath& indexPath) {
  if (auto cell = tableView.cellForRowAtIndexPath(indexPath)) cell->setAccessoryView(nullptr);
}

// The spinner is made once and reused. The button's title is blanked because the spinner is placed
// near it: in a bar 320 by 44 its centre is at (288, 22).
void NRFontSettingViewController::showFontChangeIndicator() {
  if (!fontChangingIndicator_) {
    fontChangingIndicator_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::White);
    fontChangingIndicator_->setHidesWhenStopped(true);
  }
  auto nav = navigationController();
  if (!nav) return;
  auto bar = nav->navigationBar();
  if (auto item = bar->topItem(); item && item->rightBarButtonItem()) item->rightBarButtonItem()->setTitle(std::string());
  bar->addSubview(fontChangingIndicator_);
  fontChangingIndicator_->setCenter({bar->bounds().size.width - 32, bar->bounds().size.height / 2});
  fontChangingIndicator_->startAnimating();
}

// Does nothing if no spinner was ever made, so viewWillDisappear can call it each time. Otherwise
// it restores the save title that showFontChangeIndicator blanked.
void NRFontSettingViewController::hideFontChangeIndicator() {
  if (!fontChangingIndicator_) return;
  fontChangingIndicator_->stopAnimating();
  fontChangingIndicator_->removeFromSuperview();
  if (auto nav = navigationController()) {
    if (auto item = nav->navigationBar()->topItem(); item && item->rightBarButtonItem())
      item->rightBarButtonItem()->setTitle(localized("setting_fontsize_save"));
  }
}

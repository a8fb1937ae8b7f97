/*
 * Shows the stored search words as a table, with the word being typed as an extra first row and a
 * footer button that clears the history. The words live in the logic service: row counts, cells
 * and deletions all read its list, and setting the typed word makes the service rebuild that list.
 * This view does not reload its own table. It posts a notification after a deletion, and the
 * search controller reloads in answer, while selections and drags are posted for the search page
 * to act on.
 */
#include "discovery_ui/NRSearchHistoryDetailView.h"

#include <algorithm>

#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Button.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/Label.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;

namespace {
using nrfacade::facade;
constexpr const char* kCellId = "detail cell id";
constexpr double kDeleteAllInset = 80;
}  // namespace

std::shared_ptr<NRSearchHistoryDetailView> NRSearchHistoryDetailView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRSearchHistoryDetailView>(frame);
  // build() hands out pointers from shared_from_this(), so it has to wait until make_shared has
  // returned.
  view->build();
  return view;
}

NRSearchHistoryDetailView::NRSearchHistoryDetailView(const Rect& frame) : pf::ui::View(frame) {}

NRSearchHistoryDetailView::~NRSearchHistoryDetailView() = default;

void NRSearchHistoryDetailView::build() {
  auto self = std::static_pointer_cast<NRSearchHistoryDetailView>(shared_from_this());
  const Rect b = bounds();
  table_ = std::make_shared<pf::ui::TableView>(b, pf::ui::TableViewStyle::Plain);
  table_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  table_->setBackgroundColor(pf::gfx::Color::clear());
  // The table is owned by this view and therefore gets weak pointers back to it, which avoids an
  // ownership cycle.
  table_->setDelegate(std::weak_ptr<pf::ui::TableViewDelegate>(self));
  table_->setDataSource(std::weak_ptr<pf::ui::TableViewDataSource>(self));
  addSubview(table_);
  footer_ = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, "NRSearchHistoryDetailCell");
  // The button stands 80 points in from either side of the footer (in the
  // 480-point list: the new cell's 320 x 44 from x 80), so that its title is
  // centred under the rows whatever the list's width.
  const Rect fb = footer_->bounds();
  // The new cell's bounds were read before this resize, so the button keeps that height of 44 and
  // does not take the footer's 50.
  footer_->setFrame(Rect(0, 0, b.size.width, 50));
  footer_->setBackgroundColor(pf::gfx::Color::clear());
  deleteAllBtn_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  // The lower limit of 0 matters for widths under 160: at 100 the sum would be 100 - 160 = -60.
  deleteAllBtn_->setFrame(Rect(kDeleteAllInset, fb.origin.y, std::max(0.0, b.size.width - 2 * kDeleteAllInset),
                               fb.size.height));
  deleteAllBtn_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  deleteAllBtn_->setShowsTouchWhenHighlighted(true);
  deleteAllBtn_->setTitle(std::string("清空历史记录"), pf::ui::kControlStateNormal);
  deleteAllBtn_->setTitleColor(pf::gfx::Color::rgba(62 / 255.0, 62 / 255.0, 62 / 255.0, 1), pf::ui::kControlStateNormal);
  deleteAllBtn_->titleLabel()->setFont(pf::gfx::Font::boldSystemFont(18));
  deleteAllBtn_->titleLabel()->setTextAlignment(pf::gfx::TextAlignment::Center);
  std::weak_ptr<NRSearchHistoryDetailView> weak = self;
  deleteAllBtn_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto v = weak.lock()) v->deleteAllHistory();
      },
      pf::ui::kControlEventTouchUpInside);
  // Inside the content view: the cell lays its content view over anything
  // put on the cell itself, which would take the button's touches.
  footer_->contentView()->addSubview(deleteAllBtn_);
  updateFooter();
}

// A missing word and an empty one both mean that nothing is typed. The row methods rely on this
// one test to decide whether row 0 is the typed word, so they have to agree on it.
bool NRSearchHistoryDetailView::typing() const {
  const auto word = facade()->searchHistoryManagerGetWord();
  return word && !word->empty();
}

void NRSearchHistoryDetailView::updateFooter() {
  // With no words to clear, the table gets no footer and the clear button goes with it.
  table_->setTableFooterView(facade()->searchHistoryManagerGetDataSource().empty() ? nullptr : footer_);
}

void NRSearchHistoryDetailView::updateWithWord(const std::optional<std::string>& word) {
  // The word is set first because this changes the shown list, and updateFooter() looks at whether
  // that list is empty.
  facade()->searchHistoryManagerSetWord(word);
  updateFooter();
}

void NRSearchHistoryDetailView::addRecent(const std::shared_ptr<NRSearchHistoryInfo>& info) {
  facade()->searchHistoryManagerAddRecent(info);
}

// Maps a table row to its word. With "ab" typed and the history x, y, row 0 gives "ab", row 1 is
// lowered to index 0 and gives x, row 2 gives y, and row 3 gives nothing. With nothing typed, row
// 0 is x.
std::optional<std::string> NRSearchHistoryDetailView::wordAtRow(long row) const {
  const auto words = facade()->searchHistoryManagerGetDataSource();
  if (typing()) {
    if (row == 0) return facade()->searchHistoryManagerGetWord();
    --row;
  }
  // After the shift, a row below 0 or past the last word has no entry, for instance when the list
  // shrank since the table was last loaded.
  if (row < 0 || static_cast<std::size_t>(row) >= words.size()) return std::nullopt;
  return words[static_cast<std::size_t>(row)];
}

void NRSearchHistoryDetailView::removeWord(const std::string& word) {
  // Deletion goes by word and not by position, so the typed row's shift plays no part in it.
  facade()->deleteSearchHistoryWithWord(word);
  // The shown list is rebuilt from the store for the same typed word.
  facade()->searchHistoryManagerSetWord(facade()->searchHistoryManagerGetWord());
}

void NRSearchHistoryDetailView::deleteSearchHistoryByIndex(long, const std::string& word) {
  // The word the row shows, when it still is a shown history word: a
  // remembered row index may be stale after earlier deletions.
  const auto words = facade()->searchHistoryManagerGetDataSource();
  if (std::find(words.begin(), words.end(), word) == words.end()) return;
  removeWord(word);
  pf::core::NotificationCenter::defaultCenter().post(kCleanNotification);
  updateFooter();
}

void NRSearchHistoryDetailView::deleteAllHistory() {
  facade()->deleteAllSearchHistory();
  // Clearing the store does not touch the shown list, so setting the same typed word again makes
  // the service rebuild it before the table is reloaded.
  facade()->searchHistoryManagerSetWord(facade()->searchHistoryManagerGetWord());
  pf::core::NotificationCenter::defaultCenter().post(kCleanNotification);
  // Nothing is left to clear, so the footer is taken off directly, without asking the service
  // again.
  table_->setTableFooterView(nullptr);
}

long NRSearchHistoryDetailView::numberOfRowsInSection(pf::ui::TableView&, long) {
  const long shown = static_cast<long>(facade()->searchHistoryManagerGetDataSource().size());
  // With nothing typed, rows and words match one to one. A typed word takes row 0 and pushes the
  // words down, which has to stay in step with the shift in wordAtRow().
  if (!typing()) return shown;
  return shown <= kMaxRows ? shown + 1 : kMaxRows;
}

std::shared_ptr<pf::ui::TableViewCell> NRSearchHistoryDetailView::cellForRowAtIndexPath(
    pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<NRSearchHistoryDetailCell>(table.dequeueReusableCellWithIdentifier(kCellId));
  if (!cell) cell = NRSearchHistoryDetailCell::initWithIndexRow(indexPath.row, kCellId);
  // A reused cell carries the index of its former row, so index, delegate and word are all set
  // again, for new and reused cells alike.
  cell->setRowIndex(indexPath.row);
  cell->setDelegate(std::static_pointer_cast<NRSearchHistoryDetailView>(shared_from_this()));
  const bool typedRow = typing() && indexPath.row == 0;
  // A row without a word gets an empty label, since the table needs a cell whatever the list now
  // holds.
  cell->setWord(wordAtRow(indexPath.row).value_or(""), typedRow);
  return cell;
}

bool NRSearchHistoryDetailView::canEditRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath& indexPath) {
  // The typed word is not in the history, so its row cannot be swiped away.
  // editingStyleForRowAtIndexPath() and commitEditingStyle() make the same exception.
  return !(typing() && indexPath.row == 0);
}

pf::ui::TableViewCellEditingStyle NRSearchHistoryDetailView::editingStyleForRowAtIndexPath(
    pf::ui::TableView&, const pf::ui::IndexPath& indexPath) {
  return typing() && indexPath.row == 0 ? pf::ui::TableViewCellEditingStyle::None
                                        : pf::ui::TableViewCellEditingStyle::Delete;
}

void NRSearchHistoryDetailView::commitEditingStyle(pf::ui::TableView&, pf::ui::TableViewCellEditingStyle style,
                                                   const pf::ui::IndexPath& indexPath) {
  if (style != pf::ui::TableViewCellEditingStyle::Delete || (typing() && indexPath.row == 0)) return;
  const auto word = wordAtRow(indexPath.row);
  // The word may have gone between the swipe and this call, and then there is nothing to remove or
  // to announce.
  if (!word) return;
  removeWord(*word);
  pf::core::NotificationCenter::defaultCenter().post(kCleanNotification);
}

void NRSearchHistoryDetailView::didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) {
  std::optional<std::string> word;
  if (auto cell = std::dynamic_pointer_cast<NRSearchHistoryDetailCell>(table.cellForRowAtIndexPath(indexPath))) {
    // The text on the visible cell is preferred, so that the search is for what the user touched
    // even if the list has changed underneath.
    word = cell->searchHistoryTextLabel()->text();
  } else {
    // The table may have no cell for this row, and then the word comes from the list.
    word = wordAtRow(indexPath.row);
  }
  if (!word) return;
  // The word travels as the notification's object. The search page puts it into its text field and
  // starts the search.
  pf::core::NotificationCenter::defaultCenter().post(kDidSelectNotification, pf::core::Value(*word));
}

void NRSearchHistoryDetailView::scrollViewWillBeginDragging(pf::ui::ScrollView&) {
  // The search page hides the keyboard in answer, which uncovers more of the list being dragged.
  pf::core::NotificationCenter::defaultCenter().post(kDidScrollNotification);
}

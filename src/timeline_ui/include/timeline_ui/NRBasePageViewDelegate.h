/*
 * Splits a list page from its data: the page drives scrolling, footers and selection, and calls
 * through this interface whenever it needs content or has an event to pass on. Control runs both
 * ways, since refresh and load-more calls return nothing here and their end reaches the page
 * separately, through refreshDataFinish or getMoreDataFinish. An implementer overrides the
 * operations it supports and sets the matching bits in one mask. The two must stay in step,
 * because an override whose bit is absent is treated as unanswered.
 */
#pragma once
// What a list page view (NRBasePageView) asks of the object that feeds it:
// counts, heights, cache loads, refreshes, load-mores, texts and selection
// state; the page also reports taps and rotations to it. Only the count and
// the height are required (and the two-argument image load when the
// three-argument one is not answered); every other operation is asked only
// when answeredOperations() names it, with the defaults the page documents.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pf::ui {
class TableView;
class TableViewCell;
class View;
struct IndexPath;
// The fixed underlying type lets this enum be returned by value without its definition; it must
// match the type the definition uses.
enum class TableViewCellEditingStyle : int;
}  // namespace pf::ui
class BaseTimelineCell;
class NRBasePageView;
class NRDataMsgRecord;

// The page keeps only a weak_ptr to this object, so something else has to own it for as long as
// the list is in use.
class NRBasePageViewDelegate {
 public:
  enum Operation : std::uint64_t {
    kLoadCacheData = 1ull << 0,
    kLoadCacheDataInitIsMore = 1ull << 1,
    kRefreshData = 1ull << 2,
    kGetMoreData = 1ull << 3,
    kHintForRefreshFinish = 1ull << 4,
    kWillShowNullContentView = 1ull << 5,
    kGetRefreshFailText = 1ull << 6,
    kRefreshLayoutCache = 1ull << 7,
    kDidRotate = 1ull << 8,
    kHeightForHeader = 1ull << 9,
    kViewForHeader = 1ull << 10,
    kEditingStyle = 1ull << 11,
    kLoadImageWithTable = 1ull << 12,
    kItemIdAtIndexPath = 1ull << 13,
    kItemAtIndexPath = 1ull << 14,
    kSelectedItemId = 1ull << 15,
    kClearSelectedItemId = 1ull << 16,
    kRefMsgSelectedRecord = 1ull << 17,
    kClearSelectedRefMsgRecord = 1ull << 18,
    kDidSelectedRefMsg = 1ull << 19,
    kWillSelectRow = 1ull << 20,
    kDidSelectRow = 1ull << 21,
    kDidSelectRowWithTable = 1ull << 22,
    kDidDeselectRow = 1ull << 23,
    kDidDeselectRowWithTable = 1ull << 24,
    // Each operation owns one bit, so a new one takes 1ull << 26; reusing a value would make two
    // operations answer together.
    kCanResponseSeclected = 1ull << 25,
  };
  using Record = std::shared_ptr<NRDataMsgRecord>;

  virtual ~NRBasePageViewDelegate();
  virtual std::uint64_t answeredOperations() const { return 0; }
  // A mask of kRefreshData | kGetMoreData is 4 + 8 = 12: asking for kGetMoreData gives 12 & 8 = 8,
  // true, while kHintForRefreshFinish gives 12 & 16 = 0, false.
  bool answers(Operation operation) const { return (answeredOperations() & operation) != 0; }

  // Required.
  virtual int getDataCountWithTableView(NRBasePageView& page) = 0;
  virtual double getCellHeightWithIndex(unsigned row) = 0;
  virtual void loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned row) {}

  // Optional (see answeredOperations).
  virtual void loadCacheDataWithTableView(NRBasePageView& page) {}
  virtual bool loadCacheDataInitIsMore() { return false; }
  virtual void refreshDataWithTableView(NRBasePageView& page) {}
  virtual void getMoreDataWithTableView(NRBasePageView& page) {}
  virtual std::optional<std::string> hintForRefreshFinish(int count) { return std::nullopt; }
  virtual void willShowNullContentView(NRBasePageView& page, int orientation) {}
  virtual std::optional<std::string> getRefreshFailTextWithTableView(NRBasePageView& page) { return std::nullopt; }
  virtual void refreshLayoutCache() {}
  virtual void didRotateFromInterfaceOrientation(int orientation, pf::ui::TableView& table) {}
  virtual double heightForHeaderInSection(pf::ui::TableView& table, long section) { return 0; }
  virtual std::shared_ptr<pf::ui::View> viewForHeaderInSection(pf::ui::TableView& table, long section) { return nullptr; }
  virtual pf::ui::TableViewCellEditingStyle editingStyleForRowAtIndexPath(pf::ui::TableView& table,
                                                                          const pf::ui::IndexPath& indexPath);
  // Overriding just one overload of this name hides the other in the derived class, which then
  // needs a using declaration, as NRBasePageViewAdapter has. The row selection callbacks share
  // this trap.
  virtual void loadImageByDisplayCell(pf::ui::TableView& table, pf::ui::TableViewCell& cell,
                                      const pf::ui::IndexPath& indexPath) {}
  virtual std::optional<std::string> itemIdAtIndexPath(const pf::ui::IndexPath& indexPath) { return std::nullopt; }
  virtual Record itemAtIndexPath(const pf::ui::IndexPath& indexPath) { return nullptr; }
  virtual std::optional<std::string> selectedItemId() { return std::nullopt; }
  virtual void clearSelectedItemId() {}
  virtual Record refMsgSelectedRecord() { return nullptr; }
  virtual void clearSelectedRefMsgRecord() {}
  virtual void didSelectedRefMsg(const Record& record, const std::shared_ptr<BaseTimelineCell>& cell) {}
  // Has no inline body because building the optional needs the full IndexPath, which is only
  // forward declared here.
  virtual std::optional<pf::ui::IndexPath> willSelectRowAtIndexPath(const pf::ui::IndexPath& indexPath);
  virtual void didSelectRowAtIndexPath(unsigned row) {}
  virtual void didSelectRowAtIndexPath(const pf::ui::IndexPath& indexPath, pf::ui::TableView& table) {}
  virtual void didDeselectRowAtIndexPath(unsigned row) {}
  virtual void didDeselectRowAtIndexPath(const pf::ui::IndexPath& indexPath, pf::ui::TableView& table) {}
  virtual bool canResponseSeclected() { return true; }
};

#pragma once
// A table view: a vertically scrolling list of rows in sections, plain or
// grouped, with section headers and footers (titles or views), a section
// index, a table header and footer view, selection, editing (delete,
// insert, reorder) and batched updates. Only the rows in view exist as
// cells: a row that leaves the view goes to the reuse queue of its cell's
// identifier, and the data source dequeues it for the row that comes in.
// Updates (insert, delete, reload, move of rows and sections) take effect at
// once; their row animations are visual only. A batch whose row counts do
// not add up with the data source's is refused with an error code and the
// table reloads everything instead.
// While the table makes its cells (a cell's making, the data source, the
// delegate, or whatever they notify), a reload, a batch of changes, a new
// geometry or a move of the content does not touch the rows under way: it is
// done once the pass has ended (a batch then as a whole reload).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/ui/IndexPath.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/TableViewCell.h"

namespace pf::ui {

class TableView;

enum class TableViewStyle : int { Plain = 0, Grouped = 1 };
enum class TableViewScrollPosition : int { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewRowAnimation : int { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6 };

enum TableUpdateError : int {
  kTableUpdateOK = 0,
  kTableUpdateInconsistent = 1,  // the data source's counts do not match the changes
  kTableUpdateBadIndex = 2,      // an index path or section outside the table
};

// What the table asks of its data. Not retained.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource();
  virtual long numberOfSectionsInTableView(TableView& tableView) { return 1; }
  virtual long numberOfRowsInSection(TableView& tableView, long section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
  virtual std::optional<std::string> titleForHeaderInSection(TableView& tableView, long section) {
    return std::nullopt;
  }
  virtual std::optional<std::string> titleForFooterInSection(TableView& tableView, long section) {
    return std::nullopt;
  }
  virtual std::vector<std::string> sectionIndexTitlesForTableView(TableView& tableView) { return {}; }
  virtual long sectionForSectionIndexTitle(TableView& tableView, const std::string& title, long index) {
    return index;
  }
  virtual bool canEditRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) { return true; }
  // True when commitEditingStyle is implemented: only then does a swipe
  // across a row offer to delete it.
  virtual bool supportsCommitEditing() const { return false; }
  virtual void commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style, const IndexPath& indexPath) {}
  virtual bool canMoveRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) { return false; }
  virtual void moveRowAtIndexPath(TableView& tableView, const IndexPath& from, const IndexPath& to) {}
};

// What the table tells and asks about its presentation. Not retained.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  // Absent: the table's own heights.
  virtual std::optional<double> heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    return std::nullopt;
  }
  virtual std::optional<double> heightForHeaderInSection(TableView& tableView, long section) { return std::nullopt; }
  virtual std::optional<double> heightForFooterInSection(TableView& tableView, long section) { return std::nullopt; }
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView& tableView, long section) { return nullptr; }
  virtual std::shared_ptr<View> viewForFooterInSection(TableView& tableView, long section) { return nullptr; }
  virtual void willDisplayCell(TableView& tableView, TableViewCell& cell, const IndexPath& indexPath) {}
  virtual void didEndDisplayingCell(TableView& tableView, TableViewCell& cell, const IndexPath& indexPath) {}
  // Another row to select instead, or none to select nothing.
  virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    return indexPath;
  }
  virtual void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
  virtual std::optional<IndexPath> willDeselectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    return indexPath;
  }
  virtual void didDeselectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
  virtual void accessoryButtonTappedForRowWithIndexPath(TableView& tableView, const IndexPath& indexPath) {}
  virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    return TableViewCellEditingStyle::Delete;
  }
  virtual std::string titleForDeleteConfirmationButton(TableView& tableView, const IndexPath& indexPath) {
    return "Delete";
  }
  virtual void willBeginEditingRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
  virtual void didEndEditingRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
  virtual IndexPath targetIndexPathForMoveFromRowAtIndexPath(TableView& tableView, const IndexPath& from,
                                                             const IndexPath& proposed) {
    return proposed;
  }
  virtual long indentationLevelForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) { return 0; }
};

class TableView : public ScrollView {
 public:
  static constexpr double kDefaultRowHeight = 44;
  static constexpr double kPlainHeaderHeight = 22;
  static constexpr double kGroupedTitledHeaderHeight = 46;
  static constexpr double kGroupedSpacing = 10;
  static constexpr double kSectionIndexWidth = 30;

  TableView(const pf::gfx::Rect& frame, TableViewStyle style);
  ~TableView() override;

  TableViewStyle style() const { return style_; }
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double h);
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double h);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double h);
  std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> v);
  std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> v);
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);
  pf::gfx::Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(pf::gfx::Color c) { separatorColor_ = c; }
  long sectionIndexMinimumDisplayRowCount() const { return indexMinimumRows_; }
  void setSectionIndexMinimumDisplayRowCount(long n) { indexMinimumRows_ = n; }

  // Data.
  void reloadData();
  void reloadSectionIndexTitles();
  long numberOfSections();
  long numberOfRowsInSection(long section);

  // Geometry (content coordinates).
  pf::gfx::Rect rectForSection(long section);
  pf::gfx::Rect rectForHeaderInSection(long section);
  pf::gfx::Rect rectForFooterInSection(long section);
  pf::gfx::Rect rectForRowAtIndexPath(const IndexPath& indexPath);
  std::optional<IndexPath> indexPathForRowAtPoint(pf::gfx::Point point);
  std::vector<IndexPath> indexPathsForRowsInRect(const pf::gfx::Rect& rect);
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
  // Only rows in view have cells.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) const;
  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  // The header or footer view shown now for a section (null when none or out of view).
  std::shared_ptr<View> headerViewForSection(long section) const;
  std::shared_ptr<View> footerViewForSection(long section) const;
  void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);
  void scrollToNearestSelectedRow(TableViewScrollPosition position, bool animated);

  // Reuse.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  std::size_t reuseQueueSize(const std::string& identifier) const;

  // Selection. These do not call the delegate (a user's tap does).
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool v) { allowsSelection_ = v; }
  bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool v) { allowsSelectionDuringEditing_ = v; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool v) { allowsMultipleSelection_ = v; }
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const { return selected_; }
  void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

  // Editing.
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated = false);
  // The row showing its delete confirmation button, if any.
  std::optional<IndexPath> rowShowingDeleteConfirmation() const;

  // Updates. Outside a batch each call applies at once; inside
  // beginUpdates/endUpdates the changes apply together at the end (row
  // deletions and reloads by old index paths, insertions by new ones).
  void beginUpdates();
  int endUpdates();
  int insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  int deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  int reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  int insertSections(const std::vector<long>& sections, TableViewRowAnimation animation);
  int deleteSections(const std::vector<long>& sections, TableViewRowAnimation animation);
  int reloadSections(const std::vector<long>& sections, TableViewRowAnimation animation);
  int moveRowAtIndexPath(const IndexPath& from, const IndexPath& to);

  void layoutSubviews() override;
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  bool panShouldReceiveTouch(const Touch& touch) override;
  std::shared_ptr<View> hitTest(pf::gfx::Point point, const Event* event) override;
  void setBackgroundColor(std::optional<pf::gfx::Color> color) override;

 protected:
  void contentOffsetDidChange() override;

 private:
  struct Section {
    long rows = 0;
    double top = 0;  // content y of the header's top
    double header = 0, footer = 0;
    std::vector<double> rowTops;  // relative to the section's top
    std::vector<double> heights;
    double height = 0;
    std::optional<std::string> headerTitle, footerTitle;
  };
  struct Batch;
  // What was asked during a pass, strongest last.
  enum class Deferred : int { None = 0, Tile = 1, Relayout = 2, Reload = 3 };
  static constexpr int kDeferredRounds = 4;
  void ensureLoaded();
  void computeGeometry();
  void relayoutRows();
  void defer(Deferred what);
  void tile();
  void tilePass();
  int applyOrDefer(const Batch& batch);
  void enqueue(const std::shared_ptr<TableViewCell>& cell, const IndexPath& indexPath);
  void configureCell(TableViewCell& cell, const IndexPath& indexPath);
  std::shared_ptr<View> makeHeaderFooter(long section, bool header);
  double rowX() const;
  double rowWidth() const;
  int applyBatch(const Batch& batch);
  int queue(const std::function<void(Batch&)>& add);
  void selectByUser(const IndexPath& indexPath);
  void cellAction(TableViewCell& cell, int what);
  void reorder(TableViewCell& cell, int phase, pf::gfx::Point windowPoint);
  void hideDeleteConfirmation();
  void handleSwipe(pf::gfx::Point windowPoint);
  bool validPath(const IndexPath& p) const;

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = kDefaultRowHeight;
  double sectionHeaderHeight_;
  double sectionFooterHeight_;
  std::shared_ptr<View> tableHeaderView_, tableFooterView_, backgroundView_;
  pf::gfx::Color separatorColor_;
  long indexMinimumRows_ = 0;
  bool loaded_ = false;
  bool tiling_ = false;
  bool finishing_ = false;
  Deferred deferred_ = Deferred::None;
  std::vector<Section> sections_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> cells_;
  std::map<long, std::shared_ptr<View>> headers_, footers_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reuse_;
  std::vector<IndexPath> selected_;
  bool allowsSelection_ = true;
  bool allowsSelectionDuringEditing_ = false;
  bool allowsMultipleSelection_ = false;
  bool editing_ = false;
  std::optional<IndexPath> confirming_;
  std::optional<IndexPath> touchRow_;
  int batchDepth_ = 0;
  std::unique_ptr<Batch> batch_;
  std::shared_ptr<View> indexView_;
  std::vector<std::string> indexTitles_;
  std::shared_ptr<GestureRecognizer> swipe_;
  std::optional<IndexPath> reorderFrom_, reorderTo_;
};

}  // namespace pf::ui

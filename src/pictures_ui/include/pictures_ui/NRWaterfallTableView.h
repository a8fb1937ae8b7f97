#pragma once
// A multi-column list: side-by-side columns, each an independent stack of
// cells of their own heights. Column widths and row heights are read once
// per reload; only the cells that meet the visible area are subviews, and a
// cell that leaves it waits in a reuse pool keyed by its reuse identifier.
// Only the vertical offset is used.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pf/ui/ScrollView.h"
#include "pictures_ui/NRWaterfallViewCell.h"

class NRIndexPath;
class NRWaterfallTableView;

// Every question has a default: 1 column, 0 rows, no cell.
class NRWaterfallTableViewDataDelegate {
 public:
  virtual ~NRWaterfallTableViewDataDelegate() = default;
  virtual int waterfallTableViewNumberOfRowsIncolumn(NRWaterfallTableView& view, int column) { return 0; }
  // Normally a cell from dequeueReusableCellWithIdentifier() or a new one.
  virtual std::shared_ptr<NRWaterfallViewCell> waterfallTableViewCellForRowAtIndexPath(NRWaterfallTableView& view,
                                                                                     const NRIndexPath& path);
  virtual int numberOfColumnsInWaterfallTableView(NRWaterfallTableView& view) { return 1; }
};

// Every report has a default: height 50, width 236, nothing else. Of the
// scroll-view reports did-scroll, will-begin-dragging and did-end-dragging
// are forwarded.
class NRWaterfallTableViewDelegate : public pf::ui::ScrollViewDelegate {
 public:
  static constexpr double kDefaultRowHeight = 50;
  static constexpr double kDefaultColumnWidth = 236;
  virtual double waterfallTableViewHeightForRowAtIndexPath(NRWaterfallTableView& view, const NRIndexPath& path) {
    return kDefaultRowHeight;
  }
  virtual double waterfallTableViewWidthForRowAtInCol(NRWaterfallTableView& view, int column) {
    return kDefaultColumnWidth;
  }
  virtual void waterfallTableViewDidSelectRowAtIndexPath(NRWaterfallTableView& view, const NRIndexPath& path) {}
  virtual void waterfallTableViewWillDisplayCell(NRWaterfallTableView& view, NRWaterfallViewCell& cell,
                                                 const NRIndexPath& path) {}
  virtual void waterfallTableViewWillUndisplayCell(NRWaterfallTableView& view, NRWaterfallViewCell& cell,
                                                   const NRIndexPath& path) {}
};

class NRWaterfallTableView : public pf::ui::ScrollView,
                             public pf::ui::ScrollViewDelegate,
                             public NRWaterfallViewCellDelegate {
 public:
  // Extra content height below the tallest column.
  static constexpr double kBottomMargin = 15;
  enum ScrollPosition { kScrollPositionNone = 0, kScrollPositionTop = 1, kScrollPositionMiddle = 2,
                        kScrollPositionBottom = 3 };

  // The view becomes its own scroll-view delegate.
  static std::shared_ptr<NRWaterfallTableView> create(const pf::gfx::Rect& frame);
  explicit NRWaterfallTableView(const pf::gfx::Rect& frame);
  ~NRWaterfallTableView() override;

  std::shared_ptr<NRWaterfallTableViewDataDelegate> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<NRWaterfallTableViewDataDelegate> d) { dataSource_ = std::move(d); }
  std::shared_ptr<NRWaterfallTableViewDelegate> viewDelegate() const { return viewDelegate_.lock(); }
  void setViewDelegate(std::weak_ptr<NRWaterfallTableViewDelegate> d) { viewDelegate_ = std::move(d); }

  // Rebuilds the geometry and places the cells visible at the current offset.
  void reloadData();
  // The most recently pooled cell of the identifier, or none.
  std::shared_ptr<NRWaterfallViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  // Every placed cell, column 0 first, each column in row order.
  std::vector<std::shared_ptr<NRWaterfallViewCell>> visibleCells() const;
  // The placed cells of one column in row order.
  const std::vector<std::shared_ptr<NRWaterfallViewCell>>& visibleCellsInColumn(int column) const;
  void scrollToRowAtIndexPath(const NRIndexPath& path, int position, bool animated);
  void resetCache();

  // Geometry of the last reload.
  int numberOfColumnsFromCache() const { return static_cast<int>(rowHeightArray_.size()); }
  int numberOfCellInCulumnFromCache(int column) const;
  double widthForRowAtInColFromCache(int column) const;
  double heightForRowAtIndexPathFromCache(const NRIndexPath& path) const;
  double columnHeightFromCache(int column) const;
  // The row rectangle, or the zero rectangle outside the cached rows.
  pf::gfx::Rect cellRectByIndexPath(const NRIndexPath& path) const;
  // The pooled cells of an identifier, oldest first.
  std::vector<std::shared_ptr<NRWaterfallViewCell>> pooledCells(const std::string& identifier) const;

  pf::gfx::Rect getVisibalRect() const;
  bool isVisibaleForCell(const pf::gfx::Rect& rect) const;
  void setNewContentSize(pf::gfx::Size size);

  void waterfallCellSelected(NRWaterfallViewCell& cell) override;
  void scrollViewDidScroll(pf::ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(pf::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(pf::ui::ScrollView& scrollView, bool willDecelerate) override;

 private:
  using CellList = std::vector<std::shared_ptr<NRWaterfallViewCell>>;
  int numberOfColumns();
  int numberOfCellInCulumn(int column);
  double widthForRowAtInCol(int column);
  double heightForRowAtIndexPath(const NRIndexPath& path);
  std::shared_ptr<NRWaterfallViewCell> getCellForRowAtIndexPath(const NRIndexPath& path);
  // Asks for the row's cell and places it in the rectangle at the front (0) or
  // the end (1); false when the row got no cell or its cell is placed already.
  bool placeCell(int column, int row, const pf::gfx::Rect& rect, int position);
  void addSubCell(const std::shared_ptr<NRWaterfallViewCell>& cell);
  void addCellToVisibleCache(const std::shared_ptr<NRWaterfallViewCell>& cell, int position);
  void removeCellFromVisibleCache(std::size_t index, int column);
  void removeAllCellFromVisibleCache(int column);
  void addCellToTrashCache(const std::shared_ptr<NRWaterfallViewCell>& cell);
  void clearAllCache();
  void initCache();
  pf::gfx::Rect getOldVisibelRect(int column) const;
  void srollingWithColumn(int column);
  void refillColumn(int column);
  double columnX(int column) const;

  std::weak_ptr<NRWaterfallTableViewDataDelegate> dataSource_;
  std::weak_ptr<NRWaterfallTableViewDelegate> viewDelegate_;
  std::vector<double> colWidthArray_;
  std::vector<std::vector<double>> rowHeightArray_;
  std::vector<double> colHeightArray_;
  std::vector<CellList> visibleCellViewArray_;
  std::map<std::string, CellList> trashCellViewCache_;
};

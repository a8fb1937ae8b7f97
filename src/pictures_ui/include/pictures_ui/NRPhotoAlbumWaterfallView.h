/*
 * Declares the layer that stands between the waterfall list and the album page. The list sees one
 * object that answers its questions and takes its reports; that object has two narrower interfaces
 * of its own, one that supplies counts, sizes and cells and one that hears of taps, drags,
 * refreshing and loading more. The page implements both and also owns the view, so data comes down
 * from the page and user actions go up to it. The view keeps no records or paging flags itself.
 */
#pragma once
// The photo album's waterfall: a background picture, the album title and
// share count above the content, a pull-to-refresh header and the waterfall
// list itself. The list's questions go to the album's data source (the page);
// pulling far enough asks the delegate to refresh. It can also render the
// visible part of the album into a picture for sharing.

#include <memory>

#include "pictures_ui/NRWaterfallTableView.h"

// Forward declarations are enough here because these types appear only behind references and
// shared pointers; code that calls into them needs their own headers.
class NRIndexPath;
class NRRefreshWaterfallHeaderView;
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui

// Every question has a default: 0 and no cell.
class NRPhotoAlbumWaterfallViewDataSource {
 public:
  virtual ~NRPhotoAlbumWaterfallViewDataSource() = default;
  virtual int numberOfRowsInColumn(int column) { return 0; }
  // Zero is an ordinary answer, not an error: NRPhotoAlbumColumns has no columns before its first
  // reset or rebuild.
  virtual int numberOfColumns() { return 0; }
  virtual double heightForRowAtIndexPath(const NRIndexPath& path) { return 0; }
  // Asked per column, while the height is asked per path: cards in a column share one width, but
  // each may have its own height.
  virtual double widthForRowAtInCol(int column) { return 0; }
  virtual int layoutDataAtIndexPath(const NRIndexPath& path) { return 0; }
  // The result is the base cell type. The page has separate reuse identifiers for picture,
  // load-more and load-failed cells, so a caller must not assume a picture card.
  virtual std::shared_ptr<NRWaterfallViewCell> waterfallTableViewCellForRowAtIndexPath(NRWaterfallTableView& view,
                                                                                     const NRIndexPath& path) {
    return nullptr;
  }
  virtual void waterfallTableViewWillDisplayCell(NRWaterfallTableView& view, NRWaterfallViewCell& cell,
                                                 const NRIndexPath& path) {}
  virtual void waterfallTableViewWillUndisplayCell(NRWaterfallTableView& view, NRWaterfallViewCell& cell,
                                                   const NRIndexPath& path) {}
};

// Every report has a default that does nothing.
class NRPhotoAlbumWaterfallViewDelegate {
 public:
  virtual ~NRPhotoAlbumWaterfallViewDelegate() = default;
  virtual void cellClicked(NRWaterfallTableView& view, const NRIndexPath& path) {}
  virtual void scrollViewWillBeginDragging(pf::ui::ScrollView& scrollView) {}
  virtual void scrollViewDidEndDragging(pf::ui::ScrollView& scrollView, bool willDecelerate) {}
  virtual void loadMoreData() {}
  // Only a report: whether an album is already loading or refreshing is recorded per album in the
  // page's NRPhotoAlbumIdentifyingData.
  virtual void startRefresh() {}
};

class NRPhotoAlbumWaterfallView : public pf::ui::View,
                                  public NRWaterfallTableViewDataDelegate,
                                  public NRWaterfallTableViewDelegate {
 public:
  static constexpr double kHeaderHeight = 78;
  // The sum of the other two heights, 60 + 78 = 138; change one of the three and the others must
  // be checked.
  static constexpr double kRefreshInset = 138;
  static constexpr double kNormalInset = 60;
  static constexpr const char* kBackgroundImage = "pelto_pickd_xiangqing_heng_bg02.png";

  static std::shared_ptr<NRPhotoAlbumWaterfallView> create();
  NRPhotoAlbumWaterfallView();  // use create()
  ~NRPhotoAlbumWaterfallView() override;

  void layoutWithFrame(const pf::gfx::Rect& frame);
  void reloadData();
  void setShareNum(int n);
  void startRefreshForManul(bool animated);
  void stopRefreshForHeader();
  void resetStatusForHeader();
  // The visible album as a picture of the list's width - 15 by its height.
  std::shared_ptr<pf::gfx::Image> snapshot();

  // Yields null once the data source is gone, so test the result and hold it for the length of the
  // call.
  std::shared_ptr<NRPhotoAlbumWaterfallViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<NRPhotoAlbumWaterfallViewDataSource> d) { dataSource_ = std::move(d); }
  std::shared_ptr<NRPhotoAlbumWaterfallViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRPhotoAlbumWaterfallViewDelegate> d) { delegate_ = std::move(d); }
  // This and the getters below return a reference to the view's own member; copy the pointer if it
  // has to outlive the view.
  const std::shared_ptr<NRWaterfallTableView>& waterfallView() const { return waterfallView_; }
  const std::shared_ptr<pf::ui::Label>& titleLable() const { return titleLable_; }
  const std::shared_ptr<pf::ui::Label>& shareNumLable() const { return shareNumLable_; }
  const std::shared_ptr<NRRefreshWaterfallHeaderView>& headerView() const { return headerView_; }

  // The list's data source and delegate.
  int numberOfColumnsInWaterfallTableView(NRWaterfallTableView& view) override;
  // The list passes itself along, but the matching data source question takes just the column.
  int waterfallTableViewNumberOfRowsIncolumn(NRWaterfallTableView& view, int column) override;
  double waterfallTableViewWidthForRowAtInCol(NRWaterfallTableView& view, int column) override;
  double waterfallTableViewHeightForRowAtIndexPath(NRWaterfallTableView& view, const NRIndexPath& path) override;
  std::shared_ptr<NRWaterfallViewCell> waterfallTableViewCellForRowAtIndexPath(NRWaterfallTableView& view,
                                                                             const NRIndexPath& path) override;
  void waterfallTableViewWillDisplayCell(NRWaterfallTableView& view, NRWaterfallViewCell& cell,
                                         const NRIndexPath& path) override;
  void waterfallTableViewWillUndisplayCell(NRWaterfallTableView& view, NRWaterfallViewCell& cell,
                                           const NRIndexPath& path) override;
  // The delegate's counterpart is cellClicked, with the same two arguments.
  void waterfallTableViewDidSelectRowAtIndexPath(NRWaterfallTableView& view, const NRIndexPath& path) override;
  // Unlike the two drag reports below, this one has no counterpart in the album's delegate.
  void scrollViewDidScroll(pf::ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(pf::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(pf::ui::ScrollView& scrollView, bool willDecelerate) override;

 private:
  void setUp();

  std::shared_ptr<pf::ui::ImageView> backgroundView_;
  // The page's constants fit together: three columns of 251 make 753, which is 768 less an inset
  // of 7.5 on either side, the same 15 that snapshot() takes off.
  std::shared_ptr<NRWaterfallTableView> waterfallView_;
  std::shared_ptr<pf::ui::Label> titleLable_;
  std::shared_ptr<pf::ui::Label> shareNumLable_;
  std::shared_ptr<NRRefreshWaterfallHeaderView> headerView_;
  // Weak, as is the delegate: the page holds this view by shared_ptr, so a strong pointer back
  // would form a cycle and neither would be freed.
  std::weak_ptr<NRPhotoAlbumWaterfallViewDataSource> dataSource_;
  std::weak_ptr<NRPhotoAlbumWaterfallViewDelegate> delegate_;
};

/*
 * Wraps the waterfall list in a view with a background, a title, a share count and a
 * pull-to-refresh header. The list's questions about columns, rows, sizes and cells are passed on
 * to the data source, while taps and drags go to the delegate. The labels and the header are
 * subviews of the list placed at negative heights, so they scroll with it and show above the first
 * row. Content inset, content offset and header state together make up the refresh display, and
 * the methods that start or end a refresh change them together. An instance has to come from
 * create(), since the other methods use subviews that setUp() builds.
 */
#include "pictures_ui/NRPhotoAlbumWaterfallView.h"

#include <cstdio>

#include "foundation/NRUtils.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Renderer.h"
#include "pictures_ui/NRIndexPath.h"
#include "pictures_ui/NRRefreshWaterfallHeaderView.h"

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

std::shared_ptr<NRPhotoAlbumWaterfallView> NRPhotoAlbumWaterfallView::create() {
  // Construction takes two steps because setUp() calls shared_from_this(), which works only once a
  // shared_ptr owns the object; called from the constructor it would throw.
  auto view = std::make_shared<NRPhotoAlbumWaterfallView>();
  view->setUp();
  return view;
}

NRPhotoAlbumWaterfallView::NRPhotoAlbumWaterfallView() : pf::ui::View(Rect()) {}

NRPhotoAlbumWaterfallView::~NRPhotoAlbumWaterfallView() = default;

void NRPhotoAlbumWaterfallView::setUp() {
  setClipsToBounds(true);
  auto background = pf::gfx::imageNamed(kBackgroundImage);
  backgroundView_ = std::make_shared<pf::ui::ImageView>(background);
  // If the background image cannot be found, the view gets an empty frame instead of reading a
  // size through a null pointer.
  backgroundView_->setFrame(Rect(Point{0, 0}, background ? background->size() : Size{}));
  addSubview(backgroundView_);

  auto self = std::static_pointer_cast<NRPhotoAlbumWaterfallView>(shared_from_this());
  waterfallView_ = NRWaterfallTableView::create(Rect());
  waterfallView_->setViewDelegate(std::static_pointer_cast<NRWaterfallTableViewDelegate>(self));
  waterfallView_->setDataSource(std::static_pointer_cast<NRWaterfallTableViewDataDelegate>(self));
  waterfallView_->setBackgroundColor(std::nullopt);
  addSubview(waterfallView_);

  // Placed inside the list from y -54 to 6, so nearly all of the title stands above the content
  // and moves with it.
  titleLable_ = std::make_shared<pf::ui::Label>(Rect(140, -54, 475, 60));
  titleLable_->setTextAlignment(pf::gfx::TextAlignment::Center);
  titleLable_->setTextColor(pf::gfx::Color{82 / 255.0, 83 / 255.0, 81 / 255.0, 1});
  titleLable_->setFont(pf::gfx::Font::systemFont(22));
  titleLable_->setLineBreakMode(pf::gfx::LineBreakMode::TruncateMiddle);
  titleLable_->setBackgroundColor(std::nullopt);
  waterfallView_->addSubview(titleLable_);
  waterfallView_->setContentInset(pf::gfx::EdgeInsets{kNormalInset, 0, 0, 0});

  // The header's top edge is at -kRefreshInset, the very offset startRefreshForManul() scrolls to,
  // so the two must change together.
  headerView_ = NRRefreshWaterfallHeaderView::create(Rect(0, -kRefreshInset, 768, kHeaderHeight));
  headerView_->setBackgroundColor(std::nullopt);
  headerView_->setAutoresizingMask(pf::ui::kAutoresizingNone);
  headerView_->setState(NRRefreshWaterfallHeaderView::kStateNormal);
  waterfallView_->addSubview(headerView_);
  auto inset = waterfallView_->contentInset();
  inset.top = -kRefreshInset;
  waterfallView_->setContentInset(inset);

  shareNumLable_ = std::make_shared<pf::ui::Label>(Rect(608, -30, 103, 17));
  shareNumLable_->setTextColor(NRUtils::colorWithRGB(0xB1B1B1));
  shareNumLable_->setFont(pf::gfx::Font::systemFont(15));
  shareNumLable_->setTextAlignment(pf::gfx::TextAlignment::Right);
  shareNumLable_->setBackgroundColor(std::nullopt);
  // The count starts out hidden, and setShareNum() changes only its text, not its visibility.
  shareNumLable_->setHidden(true);
  waterfallView_->addSubview(shareNumLable_);
}

void NRPhotoAlbumWaterfallView::layoutWithFrame(const Rect& frame) {
  setFrame(frame);
  // Leaves a margin of 7.5 on both sides: a frame 768 wide gives a list 753 wide starting at x
  // 7.5.
  waterfallView_->setFrame(Rect(7.5, 0, frame.width() - 15, frame.height()));
}

void NRPhotoAlbumWaterfallView::reloadData() { waterfallView_->reloadData(); }

void NRPhotoAlbumWaterfallView::setShareNum(int n) {
  // Number and localized text are joined without a space, so any gap has to come from the string
  // itself.
  shareNumLable_->setText(std::to_string(n) +
                          pf::core::Bundle::mainBundle()->localizedStringForKey("str_photoAlbum_shareNum"));
}

// Shows the loading header as if the user had pulled the list down. This moves only the display:
// startRefresh() is not called from here, so the caller has to request the data.
void NRPhotoAlbumWaterfallView::startRefreshForManul(bool animated) {
  headerView_->setState(NRRefreshWaterfallHeaderView::kStateLoading);
  auto list = waterfallView_;
  // The horizontal position is kept. The top inset equals the distance scrolled, which lets the
  // list rest with the header in view.
  const Point offset{list->contentOffset().x, -kRefreshInset};
  if (animated) {
    pf::ui::View::animateWithDuration(0.3, [list, offset] {
      list->setContentInset(pf::gfx::EdgeInsets{kRefreshInset, 0, 0, 0});
      list->setContentOffset(offset);
    });
    list->setContentOffset(offset, true);
  } else {
    list->setContentInset(pf::gfx::EdgeInsets{kRefreshInset, 0, 0, 0});
    list->setContentOffset(offset);
    list->setContentOffset(offset, false);
  }
}

// Stamps the header with the current date, then slides the list back to its normal inset. The
// header returns to its normal state only when the animation has ended, so it does not change its
// look while still sliding away.
void NRPhotoAlbumWaterfallView::stopRefreshForHeader() {
  headerView_->setCurrentDate();
  auto list = waterfallView_;
  // The completion runs 0.8 seconds later and holds the header weakly, so it does nothing if the
  // header has gone by then.
  std::weak_ptr<NRRefreshWaterfallHeaderView> header = headerView_;
  pf::ui::View::animateWithDuration(
      0.8,
      [list] {
        auto inset = list->contentInset();
        inset.top = kNormalInset;
        list->setContentInset(inset);
        // The header slides away with the inset unless the user holds the list.
        if (!list->isDragging() && list->contentOffset().y < -kNormalInset)
          list->setContentOffset(Point{list->contentOffset().x, -kNormalInset});
      },
      [header](bool) {
        if (auto h = header.lock()) h->setState(NRRefreshWaterfallHeaderView::kStateNormal);
      });
}

// The immediate counterpart of stopRefreshForHeader(): no animation, no new date, and the scroll
// offset is not set.
void NRPhotoAlbumWaterfallView::resetStatusForHeader() {
  waterfallView_->setContentInset(pf::gfx::EdgeInsets{kNormalInset, 0, 0, 0});
  headerView_->setState(NRRefreshWaterfallHeaderView::kStateNormal);
}

// Draws the visible part of the list into an image. The list is enlarged for the drawing, so its
// frame, content size and offset are saved first and put back afterwards, even when nothing was
// drawn. The result is null if the list is too small to give a picture.
std::shared_ptr<pf::gfx::Image> NRPhotoAlbumWaterfallView::snapshot() {
  auto list = waterfallView_;
  const Rect f = list->frame();
  const Size s = list->contentSize();
  const Point offset = list->contentOffset();
  list->setContentSize(Size{s.width, s.height + kRefreshInset});
  list->setFrame(Rect(f.minX(), 0, f.width(), f.height() + kRefreshInset));
  std::shared_ptr<pf::gfx::Image> picture;
  // The picture is 15 narrower than the list, and the shift of 7.5 below splits that between both
  // sides: a list 753 wide gives 738, starting at content x 7.5. Fractions are cut off.
  const int w = static_cast<int>(f.width() - 15), h = static_cast<int>(f.height());
  if (w > 0 && h > 0) {
    auto context = pf::gfx::BitmapContext::create(w, h);
    // Moves the scrolled position to the top of the picture: at offset 200 the content's row 200
    // is drawn at 0. A list pulled below its top has a negative offset and is drawn from content
    // row 0 instead.
    context->translate(-7.5, offset.y >= 0 ? -offset.y : 0);
    // The list's content in content coordinates: its own layer, then every
    // sublayer where it stands in the content.
    pf::ui::Renderer::drawLayerContent(*context, *list->layer());
    // The loop walks a copy of the sublayer list, so it stays valid even if the layer's own list
    // changes during drawing.
    for (const auto& sub : std::vector<std::shared_ptr<pf::ui::Layer>>(list->layer()->sublayers())) {
      if (sub->isHidden()) continue;
      pf::ui::Renderer::drawLayer(*context, *sub);
    }
    picture = context->snapshot();
  }
  list->setFrame(f);
  list->setContentSize(s);
  // The offset goes back after frame and content size, so it is applied to the original geometry;
  // the reload then lays the cells out for it.
  list->setContentOffset(offset);
  list->reloadData();
  return picture;
}

// ---- the list's questions ----

int NRPhotoAlbumWaterfallView::numberOfColumnsInWaterfallTableView(NRWaterfallTableView&) {
  // The data source is asked for anew on every call. Once it is gone the list is told zero
  // columns, and the methods below likewise answer with zero or a null cell.
  auto d = dataSource();
  return d ? d->numberOfColumns() : 0;
}

int NRPhotoAlbumWaterfallView::waterfallTableViewNumberOfRowsIncolumn(NRWaterfallTableView&, int column) {
  auto d = dataSource();
  return d ? d->numberOfRowsInColumn(column) : 0;
}

double NRPhotoAlbumWaterfallView::waterfallTableViewWidthForRowAtInCol(NRWaterfallTableView&, int column) {
  auto d = dataSource();
  return d ? d->widthForRowAtInCol(column) : 0;
}

double NRPhotoAlbumWaterfallView::waterfallTableViewHeightForRowAtIndexPath(NRWaterfallTableView&,
                                                                           const NRIndexPath& path) {
  auto d = dataSource();
  return d ? d->heightForRowAtIndexPath(path) : 0;
}

std::shared_ptr<NRWaterfallViewCell> NRPhotoAlbumWaterfallView::waterfallTableViewCellForRowAtIndexPath(
    NRWaterfallTableView& view, const NRIndexPath& path) {
  auto d = dataSource();
  return d ? d->waterfallTableViewCellForRowAtIndexPath(view, path) : nullptr;
}

void NRPhotoAlbumWaterfallView::waterfallTableViewWillDisplayCell(NRWaterfallTableView& view, NRWaterfallViewCell& cell,
                                                                  const NRIndexPath& path) {
  if (auto d = dataSource()) d->waterfallTableViewWillDisplayCell(view, cell, path);
}

void NRPhotoAlbumWaterfallView::waterfallTableViewWillUndisplayCell(NRWaterfallTableView& view,
                                                                    NRWaterfallViewCell& cell, const NRIndexPath& path) {
  if (auto d = dataSource()) d->waterfallTableViewWillUndisplayCell(view, cell, path);
}

void NRPhotoAlbumWaterfallView::waterfallTableViewDidSelectRowAtIndexPath(NRWaterfallTableView& view,
                                                                         const NRIndexPath& path) {
  // A tap goes to the delegate, not to the data source that answers the questions above.
  if (auto d = delegate()) d->cellClicked(view, path);
}

void NRPhotoAlbumWaterfallView::scrollViewDidScroll(pf::ui::ScrollView& scrollView) {
  // Only a drag by the user switches the header, so scrolling from code leaves a loading header
  // alone. The null check matters because the list gets its delegate in setUp() before the header
  // exists.
  if (!scrollView.isDragging() || !headerView_) return;
  // The cast cuts toward zero, so an offset of -0.6 counts as 0 and changes nothing. At exactly
  // -kRefreshInset neither branch applies and the header keeps its state.
  const int y = static_cast<int>(scrollView.contentOffset().y);
  if (y > -kRefreshInset && y < 0)
    headerView_->setState(NRRefreshWaterfallHeaderView::kStateNormal);
  else if (y < -kRefreshInset)
    headerView_->setState(NRRefreshWaterfallHeaderView::kStatePulling);
}

void NRPhotoAlbumWaterfallView::scrollViewWillBeginDragging(pf::ui::ScrollView& scrollView) {
  if (auto d = delegate()) d->scrollViewWillBeginDragging(scrollView);
}

void NRPhotoAlbumWaterfallView::scrollViewDidEndDragging(pf::ui::ScrollView& scrollView, bool willDecelerate) {
  // Letting go strictly beyond the refresh inset starts a refresh; stopping exactly at it does
  // not. The header turns to loading before the delegate is called, so a delegate that ends the
  // refresh at once is not overwritten.
  if (scrollView.contentOffset().y < -kRefreshInset && headerView_) {
    headerView_->setState(NRRefreshWaterfallHeaderView::kStateLoading);
    if (auto d = delegate()) d->startRefresh();
  }
  // The end of the drag is reported in either case, and after startRefresh() when both apply.
  if (auto d = delegate()) d->scrollViewDidEndDragging(scrollView, willDecelerate);
}

#pragma once
// What a page that opens the original-picture pager over its waterfall (the
// picture-blog page, the album page) shares: where a card's picture stands on
// the page, the answer to the pager's call for more pictures, and the
// fly-back after the pager closes (the card that shows the closed picture,
// the size the flight ends at, the flight itself). Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pf/gfx/Geometry.h"
#include "pictures_ui/NRIndexPath.h"
#include "pictures_ui/NRWaterfallViewCell.h"

class NRPictureFlowData;
class NRRawImageView;
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class ImageView;
class View;
}  // namespace pf::ui

namespace pictures_ui {

using PictureColumn = std::function<std::vector<std::shared_ptr<NRPictureFlowData>>(int column)>;

// Takes a closed pager off its page; false when none was open.
bool takeOffPager(std::shared_ptr<NRRawImageView>& pager);

// The first card, column by column and row by row, that shows the closed
// picture's address; null when it has none or no card shows it.
std::shared_ptr<NRIndexPath> findPictureCard(const NRPictureFlowData& closed, int columnCount,
                                             const PictureColumn& column);

// The visible card of the given kind at the path; null when it is not shown.
template <class Card>
std::shared_ptr<Card> visibleCardAt(const std::vector<std::shared_ptr<NRWaterfallViewCell>>& cells,
                                    const NRIndexPath& path) {
  for (const auto& cell : cells) {
    auto card = std::dynamic_pointer_cast<Card>(cell);
    if (card && path.compare(card->indexPath().get())) return card;
  }
  return nullptr;
}

// Where a card's picture (`picture`, in the card's list) stands on the page,
// with the given size: the list's origin on the page plus `insetX`, less the
// list's vertical offset.
pf::gfx::Rect cardPictureOnPage(const pf::gfx::Rect& listFrame, double insetX, const pf::gfx::Rect& picture,
                                double offsetY, pf::gfx::Size size);

// The size a flight ends at: the card's picture as shown, but for a clipped
// picture its whole size once the pager had it loaded, else its clipped size.
pf::gfx::Size flyBackSize(const NRPictureFlowData& closed, pf::gfx::Size shown, bool isImageLoadFinish);

// The pager asks for more pictures: nothing while a load runs; the next page
// when the list has more; else the pager (when open) hears at once that
// there is no more.
void answerPagerForMore(bool isLoading, bool hasMore, NRRawImageView* pager, const std::function<void()>& loadNext);

// Puts the picture over `page` at `from` and moves it to `to` in half a
// second under the named animation; `landed` runs when the animation stops
// (unless `owner` is gone by then). Returns the flying view.
std::shared_ptr<pf::ui::ImageView> startFlyBack(pf::ui::View& page, const std::shared_ptr<const pf::gfx::Image>& image,
                                                const pf::gfx::Rect& from, const pf::gfx::Rect& to,
                                                const std::string& animation, std::weak_ptr<const void> owner,
                                                std::function<void()> landed);

}  // namespace pictures_ui

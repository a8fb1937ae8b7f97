/*
 * Carries the original-picture pager's closing back to the card it came from. A page takes the
 * pager off, finds the card with the same address, works out the card's place and the final size,
 * and hands both to the flight, which reports its landing through a callback. No state is kept
 * here: the page owns the pager and the flying view.
 */
#include "common/PicturePagerHost.h"

#include "pf/core/Value.h"
#include "pf/gfx/Image.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/View.h"
#include "pictures_ui/NRPictureFlowData.h"
#include "pictures_ui/NRRawImageView.h"

namespace pictures_ui {

bool takeOffPager(std::shared_ptr<NRRawImageView>& pager) {
  if (!pager) return false;
  pager->removeFromSuperview();
  pager.reset();
  return true;
}

std::shared_ptr<NRIndexPath> findPictureCard(const NRPictureFlowData& closed, int columnCount,
                                             const PictureColumn& column) {
  // Without this check, two empty addresses would compare equal and the load-more card could be
  // taken for the closed picture.
  if (!closed.imageUrl) return nullptr;
  for (int c = 0; c < columnCount; ++c) {
    const auto items = column(c);
    for (std::size_t row = 0; row < items.size(); ++row)
      if (items[row] && items[row]->imageUrl == closed.imageUrl)
        return NRIndexPath::indexPathWithCulume(c, static_cast<int>(row));
  }
  return nullptr;
}

pf::gfx::Rect cardPictureOnPage(const pf::gfx::Rect& listFrame, double insetX, const pf::gfx::Rect& picture,
                                double offsetY, pf::gfx::Size size) {
  // With the list at (0, 44), an inset of 5, the picture at (10, 300) and the list scrolled by
  // 200, the result is (15, 144).
  return pf::gfx::Rect(listFrame.origin.x + insetX + picture.origin.x, listFrame.origin.y + picture.origin.y - offsetY,
                       size.width, size.height);
}

pf::gfx::Size flyBackSize(const NRPictureFlowData& closed, pf::gfx::Size shown, bool isImageLoadFinish) {
  if (!closed.isClipOfImage) return shown;
  return isImageLoadFinish ? closed.imageSizeWithoutClip : closed.imageSize;
}

void answerPagerForMore(bool isLoading, bool hasMore, NRRawImageView* pager, const std::function<void()>& loadNext) {
  if (isLoading) return;
  if (hasMore)
    loadNext();
  else if (pager)
    pager->getMoreFinish(false, 0);
}

std::shared_ptr<pf::ui::ImageView> startFlyBack(pf::ui::View& page, const std::shared_ptr<const pf::gfx::Image>& image,
                                                const pf::gfx::Rect& from, const pf::gfx::Rect& to,
                                                const std::string& animation, std::weak_ptr<const void> owner,
                                                std::function<void()> landed) {
  auto flying = std::make_shared<pf::ui::ImageView>(image);
  // The start frame is set before the animation block opens, so the view appears there at once;
  // only the later frame is animated.
  flying->setFrame(from);
  page.addSubview(flying);
  pf::ui::View::beginAnimations(animation);
  pf::ui::View::setAnimationDuration(0.5);
  pf::ui::View::setAnimationDelegate(owner);
  pf::ui::View::setAnimationDidStopCallback(
      [animation, owner, landed = std::move(landed)](const std::string& id, bool, const pf::core::Value&) {
        // The owner is tested first because `landed` may reach into a page that no longer exists.
        if (id != animation || owner.expired()) return;
        landed();
      });
  flying->setFrame(to);
  pf::ui::View::commitAnimations();
  // Nothing here removes the view after landing; it stays on the page until the caller takes it
  // off.
  return flying;
}

}  // namespace pictures_ui

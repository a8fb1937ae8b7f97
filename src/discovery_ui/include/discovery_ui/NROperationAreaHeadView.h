#pragma once
// The four entries at the top of the operation area (micro-groups, picture
// blog, my surroundings, skins) with their marks: the count of micro-group
// messages that mention the user, a new-channel mark on the picture blog
// and a hot-spot mark on my surroundings. Main thread only.

#include <array>
#include <memory>

#include "discovery_ui/NROperationBannerCell.h"
#include "pf/ui/View.h"

namespace pf::ui {
class ImageView;
}  // namespace pf::ui
class NRUnReadView;
class NROperationAreaRootView;

class NROperationAreaHeadView : public pf::ui::View {
 public:
  enum Entry { kMicroGroup = 0, kPictureBlog = 1, kMyArround = 2, kSkin = 3 };

  static std::shared_ptr<NROperationAreaHeadView> initWithFrame(const pf::gfx::Rect& frame,
                                                                const std::shared_ptr<NROperationAreaRootView>& delegate);
  using pf::ui::View::View;
  ~NROperationAreaHeadView() override;

  void layoutAdjustOrientation(int orientation);
  void setMicroGroupMentionNum(int count);
  static pf::gfx::Point placeOf(int entry, int orientation);

  const std::shared_ptr<NROperationBannerCell>& entry(int which) const { return entries_[static_cast<std::size_t>(which)]; }
  const std::shared_ptr<NRUnReadView>& mentionMark() const { return newTipForMgMention_; }
  const std::shared_ptr<pf::ui::ImageView>& pictureBlogMark() const { return newTipForPictureBlog_; }
  const std::shared_ptr<pf::ui::ImageView>& myArroundMark() const { return newTipForMyArround_; }

 private:
  void build(const std::shared_ptr<NROperationAreaRootView>& delegate);
  void observe();
  void showMark(const std::shared_ptr<pf::ui::View>& mark, int which, bool shown);

  std::array<std::shared_ptr<NROperationBannerCell>, 4> entries_;
  std::shared_ptr<NRUnReadView> newTipForMgMention_;
  std::shared_ptr<pf::ui::ImageView> newTipForPictureBlog_;
  std::shared_ptr<pf::ui::ImageView> newTipForMyArround_;
};

#pragma once
// The counter bar of the own profile page and the section head of each of its
// lists: four buttons with the counts of posts, favourites, followers and
// followed accounts (the active one highlighted), and a badge with the number
// of new followers. Taps go to the delegate (not retained).

#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
class NRStaticProtocol;

class NRProfileStaticView : public pf::ui::View {
 public:
  static constexpr long kPostsTag = 1024;
  static constexpr long kFavoritesTag = 1025;
  static constexpr long kFollowersTag = 1026;
  static constexpr long kFollowedTag = 1027;
  static constexpr double kHeight = 41;

  static std::shared_ptr<NRProfileStaticView> initWithFrame(const pf::gfx::Rect& frame,
                                                            const std::shared_ptr<NRStaticProtocol>& delegate);
  NRProfileStaticView(const pf::gfx::Rect& frame, const std::shared_ptr<NRStaticProtocol>& delegate);
  ~NRProfileStaticView() override;

  // Highlights the button (one of the four) after resetting all of them.
  void activeButton(const pf::ui::Button* button);
  // The label with the tag shows its word and the number ("-" below 0).
  void setStaticNum(long tag, int number);
  void setNewFollower(int count);

  const std::shared_ptr<pf::ui::Button>& broadcastButton() const { return broadcastButton_; }
  const std::shared_ptr<pf::ui::Button>& favoriteButton() const { return favoriteButton_; }
  const std::shared_ptr<pf::ui::Button>& followButton() const { return followButton_; }
  const std::shared_ptr<pf::ui::Button>& listenButton() const { return listenButton_; }
  const std::shared_ptr<pf::ui::ImageView>& newFriendView() const { return newFriendView_; }
  const std::shared_ptr<pf::ui::Label>& newFriendLabel() const { return newFriendLabel_; }
  std::shared_ptr<pf::ui::Label> labelWithTag(long tag) const;

 private:
  void build();

  std::weak_ptr<NRStaticProtocol> delegate_;
  std::shared_ptr<pf::ui::Button> broadcastButton_;
  std::shared_ptr<pf::ui::Button> favoriteButton_;
  std::shared_ptr<pf::ui::Button> followButton_;
  std::shared_ptr<pf::ui::Button> listenButton_;
  std::shared_ptr<pf::ui::ImageView> newFriendView_;
  std::shared_ptr<pf::ui::Label> newFriendLabel_;
};

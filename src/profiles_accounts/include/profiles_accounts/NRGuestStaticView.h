#pragma once
// The counter bar of another user's profile page: posts, followers and
// followed accounts, the active one highlighted; taps go to the delegate (not
// retained). Main thread only.

#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class Label;
}  // namespace pf::ui
class NRStaticProtocol;

class NRGuestStaticView : public pf::ui::View {
 public:
  static constexpr long kPostsTag = 1024;
  static constexpr long kFollowersTag = 1026;
  static constexpr long kFollowedTag = 1027;
  static constexpr double kHeight = 41;

  static std::shared_ptr<NRGuestStaticView> initWithFrame(const pf::gfx::Rect& frame,
                                                          const std::shared_ptr<NRStaticProtocol>& delegate);
  NRGuestStaticView(const pf::gfx::Rect& frame, const std::shared_ptr<NRStaticProtocol>& delegate);  // use initWithFrame

  void activeButton(const pf::ui::Button* button);
  // The label with the tag shows its word and the number ("-" below 0).
  void setStaticNum(long tag, int number);

  const std::shared_ptr<pf::ui::Button>& broadcastButton() const { return broadcastButton_; }
  const std::shared_ptr<pf::ui::Button>& followButton() const { return followButton_; }
  const std::shared_ptr<pf::ui::Button>& listenButton() const { return listenButton_; }
  std::shared_ptr<pf::ui::Label> labelWithTag(long tag) const;

 private:
  void build();

  std::weak_ptr<NRStaticProtocol> delegate_;
  std::shared_ptr<pf::ui::Button> broadcastButton_;
  std::shared_ptr<pf::ui::Button> followButton_;
  std::shared_ptr<pf::ui::Button> listenButton_;
};

#pragma once
// The fixed head of another user's profile page: face, nickname, "@" id, the
// verified badge, the private-message, post-to-user and more buttons, the
// close button and the follow button with the relation image. Taps go to the
// delegate (the page, not retained). A follow request shows a spinner; a
// success flips the record's following flag only while the request's type
// still matches the state. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/View.h"

namespace pf::gfx {
class Image;
}
namespace pf::ui {
class ActivityIndicatorView;
class Button;
class Control;
class ImageView;
class Label;
}  // namespace pf::ui
class NRCombineButton;
class NRDataAccount;
class NRPageHeadProtocol;

class NRPageHeadView : public pf::ui::View {
 public:
  static constexpr double kHeight = 119;

  static std::shared_ptr<NRPageHeadView> initWithFrame(const pf::gfx::Rect& frame,
                                                       const std::shared_ptr<NRPageHeadProtocol>& delegate);
  NRPageHeadView(const pf::gfx::Rect& frame, const std::shared_ptr<NRPageHeadProtocol>& delegate);  // use initWithFrame
  ~NRPageHeadView() override;

  void setAccountId(const std::optional<std::string>& accountId, const std::optional<std::string>& nickName);
  void setAccount(const std::shared_ptr<NRDataAccount>& account);
  const std::shared_ptr<NRDataAccount>& accountInfo() const { return accountInfo_; }
  void setFaceView(const std::shared_ptr<const pf::gfx::Image>& image);
  void hidePrivateMsgButton(bool hide);
  void hideTalkMsgButton(bool hide);
  void followStart();
  // `type` 0 follow, 1 unfollow.
  void followFinish(bool success, int type);
  void updateRelationImage(const std::shared_ptr<NRDataAccount>& account);

  const std::shared_ptr<pf::ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<pf::ui::Label>& accountLabel() const { return accountLabel_; }
  const std::shared_ptr<pf::ui::ImageView>& faceView() const { return faceView_; }
  const std::shared_ptr<pf::ui::ImageView>& vipIconView() const { return vipIconView_; }
  const std::shared_ptr<NRCombineButton>& privateMsgButton() const { return privateMsgButton_; }
  const std::shared_ptr<NRCombineButton>& talkButton() const { return talkButton_; }
  const std::shared_ptr<NRCombineButton>& moreButton() const { return moreButton_; }
  const std::shared_ptr<pf::ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<pf::ui::Button>& followButton() const { return followButton_; }
  const std::shared_ptr<pf::ui::ImageView>& relationImage() const { return relationImage_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& spinner() const { return actIndicator_; }

 private:
  void initTopHead();
  std::shared_ptr<NRCombineButton> functionButton(const std::string& title, const char* image, pf::gfx::Point position,
                                                  void (NRPageHeadProtocol::*action)(pf::ui::Control&));

  std::shared_ptr<NRDataAccount> accountInfo_;
  std::weak_ptr<NRPageHeadProtocol> delegate_;
  std::shared_ptr<pf::ui::Label> nameLabel_;
  std::shared_ptr<pf::ui::Label> accountLabel_;
  std::shared_ptr<pf::ui::Button> faceButton_;
  std::shared_ptr<pf::ui::ImageView> faceView_;
  std::shared_ptr<pf::ui::ImageView> vipIconView_;
  std::shared_ptr<NRCombineButton> privateMsgButton_;
  std::shared_ptr<NRCombineButton> talkButton_;
  std::shared_ptr<NRCombineButton> moreButton_;
  std::shared_ptr<pf::ui::Button> closeButton_;
  std::shared_ptr<pf::ui::Button> followButton_;
  std::shared_ptr<pf::ui::ImageView> relationImage_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> actIndicator_;
};

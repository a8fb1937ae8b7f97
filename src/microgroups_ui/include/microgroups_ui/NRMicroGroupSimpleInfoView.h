#pragma once
// The 67-point card of the selected group between the label wall and the
// group timeline: the head picture in its frame (a lock on private groups),
// the name and the number, and the post button. A tap on the picture or the
// name asks the delegate to open the group's profile page; the post button
// opens the editor for a new post in the group. A head picture that arrives
// for a group no longer shown is dropped. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/View.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
class NRDataWQSmpInf;
class NRMsgItemViewProtocol;

class NRMicroGroupSimpleInfoView : public pf::ui::View {
 public:
  static constexpr double kHeight = 67;
  static constexpr double kHeadSize = 50;
  static constexpr const char* kFrameImage = "pelto_weiqun_group_icon_default.png";
  static constexpr const char* kDefaultHeadImage = "pelto_weiqun_mid_top_qunhead_default.png";
  static constexpr const char* kLockImage = "pelto_weiqun_private_lock.png";
  static constexpr const char* kPostImage = "pelto_weiqun_sendbt_default.png";
  static constexpr const char* kPostPressedImage = "pelto_weiqun_sendbt_pressed.png";

  static std::shared_ptr<NRMicroGroupSimpleInfoView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRMicroGroupSimpleInfoView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRMicroGroupSimpleInfoView() override;

  std::shared_ptr<NRMsgItemViewProtocol> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRMsgItemViewProtocol>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<NRDataWQSmpInf>& groupInfo() const { return groupInfo_; }
  void setGroupInfo(const std::shared_ptr<NRDataWQSmpInf>& info) { groupInfo_ = info; }

  void resetContent();
  void loadContent();
  void loadGroupIcon();
  void groupIconLoadFinish(const pf::core::Notification& notification);
  void setGroupIcon(const std::shared_ptr<const pf::gfx::Image>& image);
  void cancelIconRequest();
  void postMessage();
  void groupClicked();

  // Parts (tests).
  const std::shared_ptr<pf::ui::ImageView>& groupIconBgView() const { return groupIconBgView_; }
  const std::shared_ptr<pf::ui::ImageView>& groupIconView() const { return groupIconView_; }
  const std::shared_ptr<pf::ui::ImageView>& privateIconView() const { return privateIconView_; }
  const std::shared_ptr<pf::ui::Label>& groupNameLabel() const { return groupNameLabel_; }
  const std::shared_ptr<pf::ui::Label>& groupIdLabel() const { return groupIdLabel_; }
  const std::shared_ptr<pf::ui::Button>& groupInfoButton() const { return groupInfoButton_; }
  const std::shared_ptr<pf::ui::Button>& postButton() const { return postButton_; }
  const std::optional<std::string>& groupIconRequestContext() const { return groupIconRequestContext_; }

 private:
  void build();

  std::weak_ptr<NRMsgItemViewProtocol> delegate_;
  std::shared_ptr<NRDataWQSmpInf> groupInfo_;
  std::optional<std::string> groupIconRequestContext_;
  std::shared_ptr<pf::ui::ImageView> groupIconBgView_;
  std::shared_ptr<pf::ui::ImageView> groupIconView_;
  std::shared_ptr<pf::ui::ImageView> privateIconView_;
  std::shared_ptr<pf::ui::Label> groupNameLabel_;
  std::shared_ptr<pf::ui::Label> groupIdLabel_;
  std::shared_ptr<pf::ui::Button> groupInfoButton_;
  std::shared_ptr<pf::ui::Button> postButton_;
};

#pragma once
// The content view of a message row with a face, a name, the message's body,
// the referenced message's body over its background, and the footer pieces.
// The base of every message row content in this library (and of the
// private-message and picture-comment contents elsewhere): subclasses
// replace single piece builders. Main thread only.

#include <memory>

#include "timeline_ui/BaseCellContentView.h"

namespace pf::ui {
class ImageView;
}
class MsgBodyView;
class MsgBodyViewProtocol;

class GuestTimelineCellContentView : public BaseCellContentView {
 public:
  static constexpr const char* kDefaultFaceName = "defaultface.png";
  static constexpr const char* kVipIconName = "icon_authen_user.png";
  static constexpr const char* kRefBgDefaultName = "timeline_refmsg_bg_default.png";
  static constexpr const char* kRefBgPressedName = "timeline_refmsg_bg_pressed.png";

  using BaseCellContentView::BaseCellContentView;
  ~GuestTimelineCellContentView() override;

  std::shared_ptr<MsgBodyViewProtocol> refMsgBtnDelegate() const { return refMsgBtnDelegate_.lock(); }
  void setRefMsgBtnDelegate(const std::shared_ptr<MsgBodyViewProtocol>& d) { refMsgBtnDelegate_ = d; }
  bool isNeedRefMsgClickBtn() const { return isNeedRefMsgClickBtn_; }
  void setIsNeedRefMsgClickBtn(bool need) { isNeedRefMsgClickBtn_ = need; }
  bool refMsgIsSelected() const { return refMsgIsSelected_; }

  void setViewFrame() override;
  virtual void setFaceIconFrame();
  virtual void setVipIconFrame();
  virtual void setNickNameFrame();
  virtual void setMsgContentFrame();
  void setRefMsgBgFrame() override;
  virtual void setRefMsgBgViewWithStatus(bool selected);

  void setFaceIcon(const ImageRef& image) override;
  void setImageThumbnail(const ImageRef& image) override;
  void setVideoThumbnail(const ImageRef& image) override;
  virtual void nickNameAction();

  const std::shared_ptr<pf::ui::ImageView>& faceIconView() const { return faceIconView_; }
  const std::shared_ptr<MsgBodyView>& msgBodyView() const { return msgBodyView_; }
  const std::shared_ptr<MsgBodyView>& refMsgBodyView() const { return refMsgBodyView_; }
  const std::shared_ptr<pf::ui::ImageView>& imageBgView() const { return imageBgView_; }

 protected:
  // The plain nickname label.
  void addNickNameLabel();
  // The kind icon after the name: talks (type 4, 5) and comments (7).
  void addKindIcon();

  std::shared_ptr<pf::ui::ImageView> faceIconView_;
  std::shared_ptr<MsgBodyView> msgBodyView_;
  std::shared_ptr<MsgBodyView> refMsgBodyView_;
  std::shared_ptr<pf::ui::ImageView> imageBgView_;
  std::weak_ptr<MsgBodyViewProtocol> refMsgBtnDelegate_;
  bool isNeedRefMsgClickBtn_ = false;
  bool refMsgIsSelected_ = false;
};

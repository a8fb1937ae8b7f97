#pragma once
// The content of a comment entry: the author's face with the verified
// badge, the nickname line (name, kind tag, time) and the text.

#include <memory>

#include "timeline_ui/GuestTimelineCellContentView.h"

class CTFrameView;
namespace pf::ui {
class ImageView;
}

class NRRawImageCommentContentView : public GuestTimelineCellContentView {
 public:
  void setViewFrame() override;
  void setFaceIconFrame() override;
  void setNickNameFrame() override;
  void setMsgContentFrame() override;
  void faceIconClicked();
  void drawRect(pf::gfx::BitmapContext&, const pf::gfx::Rect&) override {}
  const std::shared_ptr<CTFrameView>& nicknameView() const { return nicknameView_; }
  const std::shared_ptr<pf::ui::ImageView>& vipBadge() const { return vipBadge_; }

 private:
  std::shared_ptr<CTFrameView> nicknameView_;
  std::shared_ptr<pf::ui::ImageView> vipBadge_;
};
